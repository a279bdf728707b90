"""Turns the results of bench/run.py into bench/RESULTS.md (standard library only)."""

import json
import sys
from pathlib import Path

PY, NATIVE, SED = "qelm bump (Python)", "qelm bump (native)", "sed -i"
KEY_BENCHMARKS = ("key_down", "key_space", "key_all_none")
MB = 1_000_000


def num(value):
    """Three significant digits, never in exponent form."""
    if value >= 100:
        return f"{value:.0f}"
    return f"{value:.3g}" if value >= 0.01 else f"{value:.4f}"


def ms(seconds):
    return num(seconds * 1000)


def spread(s):
    return f"{ms(s['min'])}–{ms(s['max'])}"


def timed(s):
    return f"{ms(s['median'])} ({spread(s)})"


def ratio(a, b):
    return a["median"] / b["median"]


def mib(n):
    return f"{n / 2**20:.0f}"


def matches(every):
    return f"every {every}th line" if every else "one"


def table(head, rows):
    lines = ["| " + " | ".join(head) + " |", "|" + "---|" * len(head)]
    lines += ["| " + " | ".join(str(c) for c in row) + " |" for row in rows]
    return "\n".join(lines) + "\n"


def verdict(ok):
    return "met" if ok else "**missed**"


def startup_section(r):
    s = r["startup"]
    floor, true = s["python -c pass"], s["/bin/true"]
    rows = [[f"`{name}`", ms(v["median"]), spread(v), ms(v["cpu_median"]), f"{ratio(v, floor):.2f}×",
             f"{ratio(v, true):.1f}×", mib(v["maxrss"])] for name, v in s.items()]
    return "## Start-up\n\nA project with one listed file; each command once per turn, " \
           f"{floor['runs']} turns after 3 warm-up turns.\n\n" + table(
        ["command", "median ms", "min–max ms", "CPU ms (median)", "vs `python -c pass`", "vs `/bin/true`",
         "peak RSS MiB"], rows)


def many_files_section(r):
    m = r["many_files"]
    sed = m[SED]
    rows = [[f"`{name}`", ms(v["median"]), spread(v), ms(v["cpu_median"]), f"{ratio(v, sed):.2f}×",
             mib(v["maxrss"])] for name, v in m.items()]
    return "## 2,000 files\n\n2,000 small files, each holding the version once, listed in " \
           "`qelm.toml` (no git actions, hooks disabled): `qelm bump --yes patch` against one " \
           "`sed -i` process over the same files. The files are written afresh before every " \
           "run. The native command is left out here: it shares the whole core with " \
           "the Python one and differs only in start-up (see above).\n\n" + table(["command", "median ms", "min–max ms", "CPU ms (median)", "vs `sed -i`",
                             "peak RSS MiB"], rows)


def large_files_section(r):
    cases = r["large_files"]
    one = {c["size"]: c["results"] for c in cases if not c["every"]}
    rows = []
    for c in cases:
        v = c["results"]
        density = "–" if not c["every"] else \
            f"{ratio(v[PY], one[c['size']][PY]):.2f}× / {ratio(v[NATIVE], one[c['size']][NATIVE]):.2f}×"
        rows.append([f"{c['size'] // MB} MB", matches(c["every"]), timed(v[PY]), timed(v[NATIVE]),
                     timed(v[SED]), f"{ratio(v[PY], v[SED]):.2f}×", f"{ratio(v[NATIVE], v[SED]):.2f}×",
                     density, f"{ms(v[PY]['cpu_median'])} / {ms(v[SED]['cpu_median'])}"])
    return "## One large file\n\nOne file of lines of 73 bytes holding the version on " \
           "the middle line only, or on every 100th line; `qelm bump --yes patch` against " \
           "`sed -i` making the same replacement. The file is copied back from a pristine " \
           "copy (and `sync` run) before every run; the results were checked to be the same " \
           "file byte for byte. Times in ms, median (min–max).\n\n" + table(
        ["size", "matches", "qelm (Python)", "qelm (native)", "`sed -i`", "Python / sed",
         "native / sed", "every 100th / one (Python / native)", "CPU ms: Python / sed"], rows) + \
        "\n![time against file size](large_files.png)\n"


def memory_limits(r):
    """Each large-file case's peak and its limit: three times the file plus
    the baseline of an idle run (the interpreter for the Python command, an
    idle `qelm current` for the native one)."""
    base_py = r["startup"]["python -c pass"]["maxrss"]
    base_native = r["startup"]["qelm current (native)"]["maxrss"]
    for c in r["large_files"]:
        v = c["results"]
        yield c, v[PY]["maxrss"], 3 * c["size"] + base_py, v[NATIVE]["maxrss"], 3 * c["size"] + base_native


def memory_section(r):
    rows = [[f"{c['size'] // MB} MB", matches(c["every"]), mib(py), mib(py_limit), mib(nat), mib(nat_limit),
             mib(c["results"][SED]["maxrss"])] for c, py, py_limit, nat, nat_limit in memory_limits(r)]
    m = r["many_files"]
    rows.append(["2,000 files", "one each", mib(m[PY]["maxrss"]), "–", "–", "–", mib(m[SED]["maxrss"])])
    return "## Peak memory\n\nPeak resident set of the process (`ru_maxrss` from `wait4`), " \
           "largest of the runs, in MiB. Limit: three times the file plus the baseline " \
           f"(`python -c pass`: {mib(r['startup']['python -c pass']['maxrss'])} MiB for the Python " \
           f"command, an idle native `qelm current`: " \
           f"{mib(r['startup']['qelm current (native)']['maxrss'])} MiB for the native one).\n\n" + table(
        ["file", "matches", "qelm (Python)", "limit", "qelm (native)", "limit", "`sed -i`"], rows)


def review_section(r):
    rows = []
    for name, v in r["review"].items():
        bench, count = name.split("/")
        unit = v["median"]["unit"]
        rows.append([f"`{bench}`", f"{int(count):,}", num(v['median']['cpu']),
                     num(v['stddev']['cpu']), num(v['median']['real']), unit])
    return "## Review screen\n\nGoogle Benchmark (bench/review_bench.cpp) on a 120×40 screen, 5 repetitions; Debian's build of the library warns that it was built without optimisation, which touches only its own timing loop. `draw_frame`: " \
           "one frame drawn and diffed against the same frame already sent. `key_down`, " \
           "`key_space`: one key press from its bytes to the terminal output (decode, act, draw, " \
           "diff). `key_all_none`: `a` and `n` in turn, the key whose work grows with the number " \
           "of changes. `handle_key_down`, `handle_key_all_none`: the key handling alone, without drawing.\n\n" + table(
        ["benchmark", "changes", "CPU median", "CPU std. dev.", "wall median", "unit"], rows)


def targets_section(r):
    s = r["startup"]
    rows = []
    startup = ratio(s["qelm current (Python)"], s["python -c pass"])
    rows.append(["start-up: Python `qelm current` ≤ 1.3× `python -c pass`", f"{startup:.2f}×",
                 verdict(startup <= 1.3)])
    native = s["qelm current (native)"]["median"]
    rows.append(["start-up: native `qelm current` < 3 ms", f"{ms(native)} ms", verdict(native < 0.003)])
    m = r["many_files"]
    rows.append(["2,000 files: ratio to `sed -i` (reported, no target)",
                 f"{ratio(m[PY], m[SED]):.2f}×", "–"])
    worst = max(r["large_files"], key=lambda c: ratio(c["results"][PY], c["results"][SED]))
    w = ratio(worst["results"][PY], worst["results"][SED])
    rows.append(["one large file: qelm ≤ 2× `sed -i` (worst case)",
                 f"{w:.2f}× ({worst['size'] // MB} MB, {matches(worst['every'])})", verdict(w <= 2)])
    one = {c["size"]: c["results"][PY] for c in r["large_files"] if not c["every"]}
    dense = [(c["size"], ratio(c["results"][PY], one[c["size"]])) for c in r["large_files"] if c["every"]]
    size, d = max(dense, key=lambda x: x[1])
    rows.append(["one large file: every 100th line ≤ 1.5× one match (worst size)",
                 f"{d:.2f}× ({size // MB} MB)", verdict(d <= 1.5)])
    limits = list(memory_limits(r))
    worst_mem = max(max(py / py_limit, nat / nat_limit) for _, py, py_limit, nat, nat_limit in limits)
    rows.append(["memory: peak ≤ 3× the file + baseline (highest share of the limit)",
                 f"{worst_mem:.0%} of the limit", verdict(worst_mem <= 1)])
    keys = {name: v["median"]["cpu"] * {"us": 1e-6, "ms": 1e-3, "ns": 1e-9}[v["median"]["unit"]]
            for name, v in r["review"].items() if name.split("/")[0] in KEY_BENCHMARKS
            and name.endswith("/100000")}
    slowest = max(keys, key=keys.get)
    rows.append(["review screen: one key press with 100,000 changes < 1 ms CPU (slowest key)",
                 f"{keys[slowest] * 1e3:.2f} ms (`{slowest}`)", verdict(keys[slowest] < 1e-3)])
    return "## Targets\n\n" + table(["target", "measured", ""], rows)


def render(r):
    m = r["machine"]
    head = (
        "# qelm benchmarks\n\n"
        "Written by `make bench` (bench/run.sh); regenerate rather than edit.\n\n"
        f"Machine: {m['cpu']}, {m['cores']} cores, {m['memory_gib']} GiB, Linux {m['kernel']}; "
        f"{m['python']}; {m['compiler']} (native command: {m['build_type']}; Python module: "
        f"as `make build` builds it); {m['sed']}; {m['date']}. Load average (1 min) when the run "
        f"started: {r['load_before']:.1f}, when it ended: {r['load_after']:.1f}; the disk is a "
        "virtual one shared with other work, so the times of file writes vary from run to "
        "run.\n\n"
        "Times are wall-clock, from starting the process until it has been reaped, with "
        "standard output sent to /dev/null; each command is started by a small C launcher "
        "(bench/measure.c) that also reads its CPU time and peak memory from `wait4`. Shown: "
        f"the median of {r['runs']} runs after one warm-up "
        "run unless said otherwise, with the spread as min–max. The commands compared in one "
        "table were measured in the same go, taking turns run by run.\n\n"
        "No other version tool is measured: this project does not install or run existing "
        "tools that do what qelm does. Floors stand in for them instead: starting the Python "
        "interpreter (`python -c pass`) and `/bin/true` for start-up, and `sed -i` making the "
        "same replacement for the file rewrites.\n\n"
        "qelm writes each file through a temporary file that is flushed to disk (`fsync`) and "
        "renamed over the original; `sed -i` also renames a temporary file but does not flush "
        "it, so part of any gap is that flush.\n\n"
    )
    sections = [targets_section, startup_section, many_files_section, large_files_section,
                memory_section, review_section]
    return head + "\n".join(f(r) for f in sections)


def main():
    results = json.loads(Path(sys.argv[1]).read_text())
    Path(sys.argv[2]).write_text(render(results))


if __name__ == "__main__":
    main()
