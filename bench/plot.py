"""Draws bench/large_files.png from the results of bench/run.py: time against
file count (left) and against file size (right) for qelm, the peers and
sed -i. A run stopped at its limit is drawn as an upward triangle at the
limit. Runs in bench/.venv, which has matplotlib."""

import json
import sys
from pathlib import Path

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

SERIES = [  # (command, colour, line style, marker)
    ("qelm (Python)", "tab:blue", "-", "o"),
    ("qelm (native)", "tab:green", "-.", "s"),
    ("tbump", "tab:orange", ":", "D"),
    ("bump-my-version", "tab:red", ":", "v"),
    ("sed -i", "tab:gray", "--", "x"),
]


def draw(ax, cases, x_of, key):
    for name, colour, style, marker in SERIES:
        done = [(x_of(c), c[key][name]) for c in cases
                if name in c[key] and "not_run" not in c[key][name]]
        finished = sorted((x, r) for x, r in done if "stopped" not in r)
        if finished:
            xs = [x for x, _ in finished]
            ys = [r["median"] for _, r in finished]
            low = [r["median"] - r["min"] for _, r in finished]
            high = [r["max"] - r["median"] for _, r in finished]
            ax.errorbar(xs, ys, yerr=[low, high], color=colour, linestyle=style, marker=marker,
                        capsize=3, label=name)
        for x, r in done:
            if "stopped" in r:
                ax.plot([x], [r["stopped"]], marker="^", color=colour, linestyle="none",
                        markersize=9, label=f"{name} (stopped at {r['stopped']} s)")
    ax.set_xscale("log")
    ax.set_yscale("log")
    ax.grid(alpha=0.3, which="both")
    ax.legend(fontsize=7)


def main():
    results = json.loads(Path(sys.argv[1]).read_text())
    fig, (left, right) = plt.subplots(1, 2, figsize=(12, 5), dpi=110)
    draw(left, results["many_files"], lambda c: c["count"], "results")
    left.set_xlabel("files (one match each)")
    left.set_ylabel("time (s), median with min–max")
    left.set_title("Many small files")
    draw(right, results["large_files"], lambda c: c["size"] / 1e6, "results")
    right.set_xlabel("file size (MB), a match every 100th line")
    right.set_title("One large file")
    fig.tight_layout()
    fig.savefig(sys.argv[2])


if __name__ == "__main__":
    main()
