"""Turns the results of bench/run.py into bench/RESULTS.md (standard library only).
Every count and setting named in the text comes from the results file."""

import json
import statistics
import sys
from pathlib import Path

PY, NATIVE, TBUMP, BMV, SED = ("qelm (Python)", "qelm (native)", "tbump", "bump-my-version",
                               "sed -i")
STATIC = "qelm (native, static musl)"
PEERS = (TBUMP, BMV)
DIRTY_FLOOR = "sed -i + fdatasync each"
DIRTY_PY_FLOOR = "Python + fdatasync each"
DIRTY_SYNCFS = "sed -i + syncfs"
# Each qelm command against the floor of its kind in that case.
DIRTY_FLOORS = {PY: DIRTY_PY_FLOOR, NATIVE: DIRTY_FLOOR}
KEY_BENCHMARKS = ("key_down", "key_space", "key_all_none")
MB = 1_000_000


def num(value):
    """Three significant digits, never in exponent form."""
    if value >= 100:
        return f"{value:.0f}"
    return f"{value:.3g}" if value >= 0.01 else f"{value:.4f}"


def ms(seconds):
    return num(seconds * 1000)


def stopped(s):
    return "stopped" in s


def timed(s):
    if "not_run" in s:
        return f"> {s['stopped'] * 1000:,} (not run: {s['not_run']})"
    if stopped(s):
        return f"> {s['stopped'] * 1000:,} (stopped)"
    return f"{ms(s['median'])} ({ms(s['min'])}–{ms(s['max'])})"


def median(s):
    return ms(s["median"]) if not stopped(s) else f"> {s['stopped'] * 1000:,}"


def ratio(a, b):
    """a / b by medians; a stopped run gives a lower bound."""
    if stopped(b):
        return "–"
    if stopped(a):
        return f"> {a['stopped'] / b['median']:.0f}×"
    r = a["median"] / b["median"]
    return f"{r:.2f}×" if r < 10 else f"{r:.0f}×"


def value(a, b):
    return a["median"] / b["median"]


def paired(a, b):
    """The median of a's time over b's in the same turn: the two ran one
    after the other, so a load that comes and goes weighs on both alike."""
    pairs = list(zip(a.get("times", []), b.get("times", [])))
    if not pairs:
        return value(a, b)
    return statistics.median(x / y for x, y in pairs)


def both_ratios(a, b):
    return f"{paired(a, b):.2f}× (by medians: {value(a, b):.2f}×)"


def mib(n):
    if n is None:
        return "–"
    return f"{n / 2**20:.0f}" if n >= 2**20 * 10 else f"{n / 2**20:.1f}"


def runs_note(s):
    return f"{s['runs']} run" + ("s" if s["runs"] != 1 else "")


def table(head, rows):
    lines = ["| " + " | ".join(head) + " |", "|" + "---|" * len(head)]
    lines += ["| " + " | ".join(str(c) for c in row) + " |" for row in rows]
    return "\n".join(lines) + "\n"


def verdict(ok):
    return "met" if ok else "**missed**"


def size_name(size):
    return f"{size // MB} MB"


def files_case(r, count):
    return next((c["results"] for c in r["many_files"] if c["count"] == count), None)


def detail(results, reference=PY):
    """One row per command: median (min–max), CPU, peak memory, ratio."""
    ref = results[reference]
    return [[f"`{name}`", timed(v), runs_note(v),
             ms(v["cpu_median"]) if not stopped(v) else "–", mib(v["maxrss"]), ratio(v, ref)]
            for name, v in results.items()]


DETAIL_HEAD = ["command", "ms: median (min–max)", "runs", "CPU ms (median)", "peak RSS MiB",
               "vs qelm (Python)"]


def summary_section(r):
    s = r["startup"]
    rows = [["start-up (`current`)", *(median(s[n]) for n in (PY, NATIVE, TBUMP, BMV)),
             f"{median(s['python -c pass'])} (`python -c pass`), {median(s['/bin/true'])} "
             "(`/bin/true`)", ratio(s[TBUMP], s[PY]), ratio(s[BMV], s[PY])]]
    many = files_case(r, 2000)
    rows.append(["2,000 files", *(median(many[n]) for n in (PY, NATIVE, TBUMP, BMV)),
                 f"{median(many[SED])} (`sed -i`)", ratio(many[TBUMP], many[PY]),
                 ratio(many[BMV], many[PY])])
    for c in r["large_files"]:
        v = c["results"]
        rows.append([f"{size_name(c['size'])}, a match every 100th line",
                     *(median(v[n]) for n in (PY, NATIVE, TBUMP, BMV)), f"{median(v[SED])} (`sed -i`)",
                     ratio(v[TBUMP], v[PY]), ratio(v[BMV], v[PY])])
    g = r["git"]
    rows.append(["small project, commit and tag", *(median(g[n]) for n in (PY, NATIVE, TBUMP, BMV)),
                 "–", ratio(g[TBUMP], g[PY]), ratio(g[BMV], g[PY])])
    return ("## qelm against the peers and the floors\n\nMedian wall time in ms; a peer's "
            f"large-file run still going after {r['settings']['peer_limit']} s was stopped "
            "and counts as a lower bound. Ratios are the peer's median over qelm's "
            "(Python command). Details, spreads and memory are in the sections below.\n\n"
            + table(["case", "qelm (Python)", "qelm (native)", "tbump", "bump-my-version",
                     "floor", "tbump / qelm", "bump-my-version / qelm"], rows))


def baselines(r):
    """The idle baseline of each qelm command: the peak of its bump of a file
    of one line (the bump's code and buffers, no data), the largest of the
    runs; `qelm current` in results that lack it."""
    base = {}
    for name in (PY, NATIVE):
        idle = [c["results"][f"{name}, one line"]["maxrss"] for c in r["context"]
                if f"{name}, one line" in c["results"]]
        base[name] = max(idle) if idle else r["startup"][name]["maxrss"]
    return base


def memory_cases(r):
    """(case, command, peak, limit) for every run whose peak has a limit:
    three times the file plus the idle baseline of the same command."""
    base = baselines(r)
    for c in r["large_files"]:
        for name in (PY, NATIVE):
            for suffix in ("", ", one match"):
                v = c["results"][name + suffix]
                yield (f"{size_name(c['size'])}{suffix or ', every 100th line'}", name,
                       v["maxrss"], 3 * c["size"] + base[name])
    for c in r["context"]:
        for context in c["contexts"]:
            for name in (PY, NATIVE):
                v = c["results"][f"{name}, context-lines {context}"]
                yield (f"{c['matches']:,} matching lines, context-lines {context}", name,
                       v["maxrss"], 3 * c["size"] + base[name])


def targets_section(r):
    s = r["startup"]
    rows = []
    startup = value(s[PY], s["python -c pass"])
    rows.append(["start-up: Python `qelm current` ≤ 1.08× `python -c pass`", f"{startup:.2f}×",
                 verdict(startup <= 1.08)])
    native = value(s[NATIVE], s["/bin/true"])
    rows.append(["start-up: native `qelm current` ≤ 1.5× `/bin/true`", f"{native:.2f}×",
                 verdict(native <= 1.5)])
    if STATIC in s:
        static = value(s[STATIC], s["/bin/true"])
        rows.append(["start-up: static musl `qelm current` ≤ 0.5× `/bin/true`", f"{static:.2f}×",
                     verdict(static <= 0.5)])
        musl = max(value(c["results"][STATIC], c["results"][NATIVE]) for c in r["large_files"])
        rows.append(["one large file: static musl build ≤ 1.15× the glibc build (worst size)",
                     f"{musl:.2f}×", verdict(musl <= 1.15)])

    many = files_case(r, 2000)
    worst = max((PY, NATIVE), key=lambda n: paired(many[n], many[SED]))
    w = paired(many[worst], many[SED])
    rows.append(["2,000 files: qelm ≤ 1.2× `sed -i` (slower of the two commands; median of "
                 "the ratios within each turn)",
                 f"{both_ratios(many[worst], many[SED])} ({worst})", verdict(w <= 1.2)])
    peers = [many[p] for p in PEERS if not stopped(many[p])]
    if peers:
        fastest = min(p["median"] for p in peers)
        speedup = fastest / many[worst]["median"]
        rows.append(["2,000 files: qelm at least 2× faster than the faster peer (slower qelm)",
                     f"{speedup:.2f}×", verdict(speedup >= 2)])
    d = r.get("dirty_disk")
    if d:
        res = d["results"]
        worst = max(DIRTY_FLOORS, key=lambda n: paired(res[n], res[DIRTY_FLOORS[n]]))
        w = paired(res[worst], res[DIRTY_FLOORS[worst]])
        rows.append(["small bump with another program's data unwritten: qelm ≤ the same edits "
                     "flushed one file at a time by a program of its kind (each command against "
                     "its floor, the worse shown; median of the ratios within each turn)",
                     f"{both_ratios(res[worst], res[DIRTY_FLOORS[worst]])} ({worst})",
                     verdict(w <= 1)])
    ten, hundred = files_case(r, 10_000), files_case(r, 100_000)
    if ten and hundred:
        growth = value(hundred[PY], ten[PY])
        rows.append(["100,000 files ≤ 12× 10,000 files (Python)", f"{growth:.2f}×",
                     verdict(growth <= 12)])
        near = value(hundred[PY], hundred[SED])
        rows.append(["100,000 files ≤ 1.5× `sed -i` (Python)", f"{near:.2f}×", verdict(near <= 1.5)])

    large = [(c, n, suffix) for c in r["large_files"] for n in (PY, NATIVE)
             for suffix in ("", ", one match")]
    c, n, suffix = max(large, key=lambda x: value(x[0]["results"][x[1] + x[2]],
                                                  x[0]["results"][SED + x[2]]))
    w = value(c["results"][n + suffix], c["results"][SED + suffix])
    rows.append(["one large file: qelm ≤ 2× `sed -i` (worst case, both commands)",
                 f"{w:.2f}× ({size_name(c['size'])}{suffix or ', every 100th line'}, {n})",
                 verdict(w <= 2)])
    c, n = max(((c, n) for c in r["large_files"] for n in (PY, NATIVE)),
               key=lambda x: value(x[0]["results"][x[1]], x[0]["results"][x[1] + ", one match"]))
    d = value(c["results"][n], c["results"][n + ", one match"])
    rows.append(["one large file: every 100th line ≤ 1.5× one match (worst case, both commands)",
                 f"{d:.2f}× ({size_name(c['size'])}, {n})", verdict(d <= 1.5)])

    case, name, peak, limit = max(memory_cases(r), key=lambda x: x[2] / x[3])
    rows.append(["memory: peak ≤ 3× the file + baseline (highest share of the limit, both commands)",
                 f"{peak / limit:.0%} of the limit ({case}, {name})", verdict(peak <= limit)])

    review = r["review"]["rows"]
    keys = {name: v["median"]["cpu"] * {"us": 1e-6, "ms": 1e-3, "ns": 1e-9}[v["median"]["unit"]]
            for name, v in review.items() if name.split("/")[0] in KEY_BENCHMARKS
            and name.endswith("/100000")}
    slowest = max(keys, key=keys.get)
    rows.append(["review screen: one key press with 100,000 changes < 1 ms CPU (slowest key)",
                 f"{keys[slowest] * 1e3:.2f} ms (`{slowest}`)", verdict(keys[slowest] < 1e-3)])
    return "## Targets\n\n" + table(["target", "measured", ""], rows)


def startup_section(r):
    s = r["startup"]
    return ("## Start-up\n\nA project with one listed file, each tool printing its current "
            f"version (`qelm current`, `tbump current-version`, `bump-my-version show "
            f"current_version`); each command once per turn, {s[PY]['runs']} turns after "
            f"{r['shapes']['startup_warmups']} warm-up turns; the peers, each about a hundred "
            f"times slower than the floors, only in the first {s[TBUMP]['runs']} turns.\n\n"
            + table(DETAIL_HEAD, detail(s)))


def static_section(r):
    """The static musl command beside the glibc one: start-up against
    `/bin/true` and against the dynamic command, and each large-file bump
    against the glibc build's, from runs that took turns."""
    s = r["startup"]
    if STATIC not in s:
        return ""
    rows = [["start-up (`current`)", timed(s[STATIC]), ms(s[STATIC]["cpu_median"]),
             timed(s[NATIVE]), f"{value(s[STATIC], s['/bin/true']):.2f}× `/bin/true`, "
             f"{value(s[STATIC], s[NATIVE]):.2f}× the glibc command"]]
    for c in r["large_files"]:
        v = c["results"]
        for suffix in ("", ", one match"):
            if STATIC + suffix not in v:
                continue
            rows.append([f"{size_name(c['size'])}{suffix or ', a match every 100th line'}",
                         timed(v[STATIC + suffix]), ms(v[STATIC + suffix]["cpu_median"]),
                         timed(v[NATIVE + suffix]),
                         f"{value(v[STATIC + suffix], v[NATIVE + suffix]):.2f}× the glibc command"])
    return ("## The static musl command\n\nThe fully static x86-64 musl command (`make "
            "cross-x86_64-linux-musl`: Zig's C library and libc++, no dynamic loader) beside the "
            "glibc command built by the system compiler, which is what the table above calls "
            "`qelm (native)`: the faster of the glibc builds, so the ratio bounds what the "
            "C library and the runtime cost. Each row's commands were measured in the same go, "
            "taking turns. Times in ms.\n\n"
            + table(["case", "static musl: median (min–max)", "its CPU", "glibc: median (min–max)",
                     "ratio"], rows))


def many_files_section(r):
    out = ["## Many files\n\nSmall files each holding the version once, listed in each tool's "
           "configuration (no git, hooks disabled); each tool also records the new version in "
           "its own configuration file (qelm lists qelm.toml among its files). `sed -i` is one "
           "process over the same files. Every tool works in its own copy of the project, "
           "written afresh (and `sync` run) before every run; after every run its files are "
           "compared with the expected text.\n"]
    for c in r["many_files"]:
        warm = f"{c['warmups']} warm-up run" + ("s" if c["warmups"] != 1 else "")
        peers = ("; the peers, several seconds a run, without warm-up and fewer runs"
                 if any(p in c["results"] for p in PEERS) and c["warmups"] else "")
        out.append(f"\n### {c['count']:,} files ({warm} each{peers})\n\n"
                   + table(DETAIL_HEAD, detail(c["results"])))
    if not r["settings"].get("scale"):
        out.append("\n10,000 and 100,000 files: not measured in this run (`bench/run.sh "
                   "--scale` adds them; on this machine they take the better part of an "
                   "hour).\n")
    ten, hundred = files_case(r, 10_000), files_case(r, 100_000)
    if ten and hundred:
        out.append(f"\n100,000 files against 10,000: {value(hundred[PY], ten[PY]):.2f}× the time "
                   f"for 10× the files (Python command); `sed -i`: "
                   f"{value(hundred[SED], ten[SED]):.2f}×.\n")
    return "".join(out)


def large_files_section(r):
    sh = r["shapes"]
    out = ["## One large file\n\nLines of "
           f"{sh['large_line_bytes']} bytes holding the version on every {sh['large_every']}th line, "
           "bumped by every tool, and a file of the same size holding it on its middle line "
           "only, bumped by both qelm commands and `sed -i`; all of them measured in one go, "
           "taking turns. Each run starts from a fresh copy of a pristine file (and `sync`); "
           "after every run the file's digest is compared with the expected one. The peers "
           f"get no warm-up and are stopped after {r['settings']['peer_limit']} s.\n"]
    for c in r["large_files"]:
        out.append(f"\n### {size_name(c['size'])}\n\n" + table(DETAIL_HEAD, detail(c["results"])))
    return "".join(out) + "\n![time against file count and file size](large_files.png)\n"


def git_section(r):
    return ("## Small project with commit and tag\n\nA git repository with "
            f"{r['shapes']['git_files']} files holding "
            "the version and one commit; each tool edits them, records the new version in its "
            "configuration, commits with the message \"Release 1.2.4\" and tags v1.2.4 (no "
            "push). The repository is copied back from a template before every run; after "
            "every run the files, a clean work tree, the commit message and the tag are "
            "checked.\n\n" + table(DETAIL_HEAD, detail(r["git"])))


def dirty_disk_section(r):
    d = r.get("dirty_disk")
    if not d:
        return ""
    res = d["results"]
    floor_of = {**DIRTY_FLOORS, DIRTY_SYNCFS: DIRTY_FLOOR}
    rows = [row[:-1] + [ratio(v, res[floor_of[name]]) if name in floor_of else "–"]
            for row, (name, v) in zip(detail(res), res.items())]
    return ("## A small bump with another program's data unwritten\n\n"
            f"{d['files']} small files; before every run, {d['dirty_bytes'] // 1_000_000:,} MB "
            "are written to a new file on the same file system and left unflushed, as a build "
            "or a download leaves them. Each qelm command is measured against a floor of its "
            f"kind that makes the same edits and flushes the files one by one: `{DIRTY_PY_FLOOR}` "
            "(the same Python interpreter writes each file beside itself, flushes it with "
            f"`os.fdatasync` and renames it over the old one) and `{DIRTY_FLOOR}` (`sed -i`, then "
            f"`sync --data`). `{DIRTY_SYNCFS}` makes the same edits and flushes the whole file "
            "system (`sync --file-system`), which waits for the other program's data: the cost "
            "this case is there to catch. qelm flushes only its own files: two journal commits "
            "on ext4, one for the new contents before their renames and one for the directory "
            "after them.\n\n"
            + table(DETAIL_HEAD[:-1] + ["vs its floor"], rows))


def context_section(r):
    base = baselines(r)
    rows = []
    for c in r["context"]:
        for context in c["contexts"]:
            for name in (PY, NATIVE):
                v = c["results"][f"{name}, context-lines {context}"]
                limit = 3 * c["size"] + base[name]
                rows.append([f"{c['matches']:,}", f"{c['size'] / MB:.2f} MB", context, name,
                             timed(v), mib(v["maxrss"]), mib(limit), verdict(v["maxrss"] <= limit)])
        v = c["results"][SED]
        rows.append([f"{c['matches']:,}", f"{c['size'] / MB:.2f} MB", "–", SED, timed(v),
                     mib(v["maxrss"]), "–", "–"])
        for name in (PY, NATIVE):
            if v := c["results"].get(f"{name}, one line"):
                rows.append(["1", "one line", "–", name, timed(v), mib(v["maxrss"]), "–",
                             "idle baseline"])
    return ("## Many matches and context\n\nOne file of "
            f"{r['shapes']['matching_line_bytes']}-byte lines, every line holding the "
            "version, bumped with `--yes` under each `context-lines` setting. Limit: three "
            "times the file plus the idle baseline (the peak of the same command bumping a "
            "file of one line, measured in the same go: the bump's code and buffers without "
            "data). Times in ms.\n\n"
            + table(["matches", "file", "context-lines", "command", "ms: median (min–max)",
                     "peak RSS MiB", "limit MiB", ""], rows))


def memory_section(r):
    base = baselines(r)
    rows = [[case, name, mib(peak), mib(limit), f"{peak / limit:.0%}"]
            for case, name, peak, limit in memory_cases(r)]
    return ("## Peak memory\n\nPeak resident set of the process (`ru_maxrss` from `wait4`), "
            "largest of the runs, in MiB, against three times the file plus the idle "
            f"baseline (a bump of a file of one line: {mib(base[PY])} MiB for the Python "
            f"command, {mib(base[NATIVE])} MiB for the native one; `qelm current` peaks at "
            f"{mib(r['startup'][PY]['maxrss'])} and {mib(r['startup'][NATIVE]['maxrss'])} "
            "MiB).\n\n"
            + table(["case", "command", "peak", "limit", "share"], rows))


def artefacts_section(r):
    rows = [[name, f"{size / 2**20:.2f} MiB", f"{size:,}"] for name, size in r["artefacts"].items()]
    return ("## Artefacts\n\nSizes on disk as built for this run (no wheel is listed when "
            "dist/ holds none).\n\n" + table(["artefact", "size", "bytes"], rows))


def review_section(r):
    rows = []
    for name, v in r["review"]["rows"].items():
        bench, count = name.split("/")
        unit = v["median"]["unit"]
        rows.append([f"`{bench}`", f"{int(count):,}", num(v['median']['cpu']),
                     num(v['stddev']['cpu']), num(v['median']['real']), unit])
    return ("## Review screen\n\nGoogle Benchmark (bench/review_bench.cpp) on a 120×40 screen, "
            f"{r['review']['repetitions']} repetitions. `draw_frame`: one frame drawn and "
            "diffed against the same frame already sent. `key_down`, `key_space`: one key press "
            "from its bytes to the terminal output (decode, act, draw, diff). `key_all_none`: "
            "`a` and `n` in turn, the key whose work grows with the number of changes. "
            "`handle_key_down`, `handle_key_all_none`: the key handling alone, without "
            "drawing.\n\n" + table(["benchmark", "changes", "CPU median", "CPU std. dev.",
                                    "wall median", "unit"], rows))


def loads(values):
    return ", ".join(f"{v:.1f}" for v in values)


def render(r):
    m, c, st = r["machine"], r["commit"], r["settings"]
    source = f"commit `{c['id']}`" + (" with uncommitted changes" if c["dirty"] else "")
    head = (
        "# qelm benchmarks\n\n"
        f"Measured on {source}, written by `make bench` (bench/run.sh"
        + (" --quick" if st["quick"] else "") + "); regenerate rather than edit.\n\n"
        f"Machine: {m['cpu']}, {m['cores']} cores, {m['memory_gib']} GiB, Linux {m['kernel']}; "
        f"{m['python']}; {m['compiler']} (native command: {m['build_type']}; Python module: "
        f"as `make build` builds it); {m['sed']}; {m['tbump']}; {m['bump-my-version']}; "
        f"{m['date']}. Load average (1, 5 and 15 min) when the run started: "
        f"{loads(r['load_before'])}; when it ended: {loads(r['load_after'])} (the machine "
        "is shared with other builds). The whole run took "
        f"{r['seconds'] // 60} min {r['seconds'] % 60} s: "
        + ", ".join(f"{name} {seconds:.0f} s" for name, seconds in r["steps"]) + ".\n\n"
        "Times are wall-clock, from starting the process until it has been reaped, with "
        "standard output sent to /dev/null; each command is started by a small C launcher "
        "(bench/measure.c) that also reads its CPU time and peak memory from `wait4`. Shown: "
        f"the median of {st['runs']} runs after one warm-up run ({st['flush_runs']} for "
        f"qelm and `sed -i` on 2,000 files; "
        + (f"{st['dirty_runs']} for the small bump with another program's data unwritten; "
           if "dirty_runs" in st else "")
        + f"{st['startup_runs']} after "
        f"{r['shapes']['startup_warmups']} "
        f"warm-up turns for start-up; {st['scale_runs']} for the many-matches cases"
        + (f", and {st['scale_runs']} without warm-up for 10,000 files and more"
           if st.get("scale") else "") + "), with the spread as "
        "min–max, unless a table says otherwise. The commands of "
        "one table were measured in the same go, taking turns run by run.\n\n"
        "Peers: `tbump` and `bump-my-version`, installed from PyPI into bench/.venv, each "
        "configured to make the same edits in the same files. Floors: starting the Python "
        "interpreter (`python -c pass`) and `/bin/true` for start-up, and `sed -i` making the "
        "same replacement for the file rewrites.\n\n"
    )
    sections = [summary_section, targets_section, startup_section, static_section,
                many_files_section, large_files_section, dirty_disk_section, git_section,
                context_section, memory_section, artefacts_section, review_section]
    return head + "\n".join(f(r) for f in sections)


def main():
    results = json.loads(Path(sys.argv[1]).read_text())
    Path(sys.argv[2]).write_text(render(results))


if __name__ == "__main__":
    main()
