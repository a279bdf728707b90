"""Draws bench/large_files.png, time against file size for qelm and sed -i,
from the results of bench/run.py. Runs in bench/.venv, which has matplotlib."""

import json
import sys
from pathlib import Path

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

SERIES = [  # (command, colour, line style)
    ("qelm bump (Python)", "tab:blue", "-"),
    ("qelm bump (native)", "tab:green", "-."),
    ("sed -i", "tab:gray", "--"),
]


def main():
    results = json.loads(Path(sys.argv[1]).read_text())
    cases = results["large_files"]
    fig, ax = plt.subplots(figsize=(8, 5), dpi=110)
    for every, marker in ((0, "o"), (100, "s")):
        chosen = sorted((c for c in cases if c["every"] == every), key=lambda c: c["size"])
        sizes = [c["size"] / 1e6 for c in chosen]
        for name, colour, style in SERIES:
            runs = [c["results"][name] for c in chosen]
            median = [r["median"] for r in runs]
            low = [r["median"] - r["min"] for r in runs]
            high = [r["max"] - r["median"] for r in runs]
            label = f"{name}, " + (f"match every {every}th line" if every else "one match")
            ax.errorbar(sizes, median, yerr=[low, high], color=colour, linestyle=style,
                        marker=marker, markerfacecolor="white" if every else colour,
                        capsize=3, label=label)
    ax.set_xlabel("file size (MB)")
    ax.set_ylabel("time (s), median with min–max")
    ax.set_title("One large file: qelm bump --yes against sed -i")
    ax.set_xlim(left=0)
    ax.set_ylim(bottom=0)
    ax.grid(alpha=0.3)
    ax.legend(fontsize=8)
    fig.tight_layout()
    fig.savefig(sys.argv[2])


if __name__ == "__main__":
    main()
