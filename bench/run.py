"""Measures qelm's start-up, a bump over many files and over one large file,
its peak memory and the review screen, and writes bench/RESULTS.md.

Standard library only; run by bench/run.sh with the project's .venv. Every
comparison is measured in one go, its commands taking turns run by run, so a
machine that slows down mid-way slows every side alike.
"""

import argparse
import datetime
import hashlib
import json
import os
import platform
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from dataclasses import dataclass
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
OLD, NEW = "1.2.3", "1.2.4"
SED_SCRIPT = "s/1\\.2\\.3/1.2.4/g"
MB = 1_000_000
MEASURE = None  # bench_measure in the build directory, set by main()


@dataclass
class Sample:
    seconds: float
    cpu_seconds: float
    maxrss_bytes: int


@dataclass
class Command:
    name: str
    argv: list


def spawn(argv, cwd, stderr_path):
    """Runs argv in cwd through bench_measure, with standard output
    discarded; its time, CPU time and peak resident memory. A failure (status
    or any standard error) stops the whole run."""
    line = subprocess.run([str(MEASURE), str(stderr_path), *argv], cwd=cwd, check=True,
                          capture_output=True, text=True).stdout
    seconds, cpu, peak, code = line.split()
    errors = Path(stderr_path).read_text(errors="replace")
    if code == "127":
        sys.exit(f"bench: could not start {argv[0]}")
    if code != "0" or errors:
        sys.exit(f"bench: {' '.join(argv)} failed in {cwd} (status {code}):\n{errors}")
    return Sample(float(seconds), float(cpu), int(peak))


def measure(commands, cwd, runs, warmups, reset, scratch, check=None):
    """Each command `warmups` times, then `runs` times, taking turns (each
    turn starting with the next command, so none always runs first); `reset`
    puts the inputs back before every run. `check(name)` runs after each
    command's first warm-up."""
    samples = {c.name: [] for c in commands}
    stderr_path = scratch / "stderr.txt"
    for turn in range(warmups + runs):
        first = turn % len(commands)
        for command in commands[first:] + commands[:first]:
            if reset:
                reset()
            sample = spawn(command.argv, cwd, stderr_path)
            if turn >= warmups:
                samples[command.name].append(sample)
            elif turn == 0 and check:
                check(command.name)
    return samples


def summary(samples):
    times = sorted(s.seconds for s in samples)
    quartiles = statistics.quantiles(times, n=4, method="inclusive")
    return {
        "median": statistics.median(times),
        "min": times[0],
        "max": times[-1],
        "q1": quartiles[0],
        "q3": quartiles[2],
        "cpu_median": statistics.median(s.cpu_seconds for s in samples),
        "maxrss": max(s.maxrss_bytes for s in samples),
        "runs": len(times),
    }


def summaries(samples):
    return {name: summary(runs) for name, runs in samples.items()}


# --- synthetic projects -----------------------------------------------------


def write_config(project, files):
    lines = [f'current-version = "{OLD}"', "[git]", "actions = []", 'run-pre-commit = "disabled"']
    for name in files:
        lines += ["[[file]]", f'src = "{name}"']
    (project / "qelm.toml").write_text("\n".join(lines) + "\n")


def small_file_text(i):
    return f"# module {i}\n\n__version__ = \"{OLD}\"\n\ndef answer():\n    return {i}\n"


def write_small_files(project, names):
    for i, name in enumerate(names):
        (project / name).write_text(small_file_text(i))


FILLER = "row {:04d} lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do\n"
MATCH = f'version = "{OLD}" lorem ipsum dolor sit amet, consectetur adipiscing elit\n'


def write_large_file(path, size, every):
    """About `size` bytes in blocks of 100 lines of 73 bytes; the version on one
    line in the middle (every=0) or on the last line of every block
    (every=100)."""
    assert every in (0, 100)
    filler = "".join(FILLER.format(i) for i in range(100)).encode()
    with_match = filler[: -len(FILLER.format(99))] + MATCH.encode()
    blocks = size // len(filler)
    with open(path, "wb") as out:
        for i in range(blocks):
            out.write(with_match if every or i == blocks // 2 else filler)


def digest(path):
    h = hashlib.blake2b()
    with open(path, "rb") as f:
        while block := f.read(1 << 22):
            h.update(block)
    return h.hexdigest()


# --- the cases --------------------------------------------------------------


def bench_startup(qelm, native, scratch, runs):
    project = scratch / "startup"
    project.mkdir()
    write_config(project, ["version.txt"])
    (project / "version.txt").write_text(OLD + "\n")
    commands = [
        Command("qelm current (Python)", [str(qelm), "current"]),
        Command("python -c pass", [str(ROOT / ".venv/bin/python"), "-c", "pass"]),
        Command("qelm current (native)", [str(native), "current"]),
        Command("/bin/true", ["/bin/true"]),
    ]
    return summaries(measure(commands, project, runs, 3, None, scratch))


def bench_many_files(qelm, scratch, runs, count=2000):
    project = scratch / "many"
    project.mkdir()
    names = [f"f{i:04d}.txt" for i in range(1, count + 1)]
    write_config(project, names)

    def reset():
        write_small_files(project, names)
        os.sync()  # no write-back of the fresh files left to slow the next command
    expected = "".join(small_file_text(i).replace(OLD, NEW) for i in range(count))

    def check(name):
        got = "".join((project / n).read_text() for n in names)
        if got != expected:
            sys.exit(f"bench: {name} left the {count} files other than sed -i would")

    commands = [
        Command("qelm bump (Python)", [str(qelm), "bump", "--yes", "patch"]),
        Command("sed -i", ["/usr/bin/sed", "-i", SED_SCRIPT, *names]),
    ]
    return summaries(measure(commands, project, runs, 1, reset, scratch, check))


def bench_large_file(qelm, native, scratch, runs, size, every):
    project = scratch / f"large-{size}-{every}"
    project.mkdir()
    write_config(project, ["big.txt"])
    pristine = scratch / "pristine.txt"
    write_large_file(pristine, size, every)
    target = project / "big.txt"

    def reset():
        shutil.copyfile(pristine, target)
        os.sync()  # no write-back of the copy left to slow the next command

    wanted = {}

    def check(name):
        wanted[name] = digest(target)
        if len(set(wanted.values())) > 1:
            sys.exit(f"bench: {name} rewrote {target.name} other than the others did")

    commands = [
        Command("qelm bump (Python)", [str(qelm), "bump", "--yes", "patch"]),
        Command("qelm bump (native)", [str(native), "bump", "--yes", "patch"]),
        Command("sed -i", ["/usr/bin/sed", "-i", SED_SCRIPT, "big.txt"]),
    ]
    result = summaries(measure(commands, project, runs, 1, reset, scratch, check))
    shutil.rmtree(project)
    pristine.unlink()
    return {"size": size, "every": every, "results": result}


def bench_review(review_bench, scratch):
    out = scratch / "review.json"
    subprocess.run(
        [str(review_bench), "--benchmark_repetitions=5", "--benchmark_min_time=0.2",
         "--benchmark_report_aggregates_only=true",
         f"--benchmark_out={out}", "--benchmark_out_format=json"],
        cwd=scratch, check=True, capture_output=True)
    data = json.loads(out.read_text())
    rows = {}
    for b in data["benchmarks"]:
        name, aggregate = b["run_name"], b.get("aggregate_name")
        if aggregate in ("median", "stddev"):
            rows.setdefault(name, {})[aggregate] = {"cpu": b["cpu_time"], "real": b["real_time"],
                                                    "unit": b["time_unit"]}
    return rows


# --- the machine ------------------------------------------------------------


def first_line(argv):
    try:
        return subprocess.run(argv, capture_output=True, text=True).stdout.splitlines()[0]
    except (OSError, IndexError):
        return "unknown"


def machine(build):
    cpu = "unknown"
    for line in Path("/proc/cpuinfo").read_text().splitlines():
        if line.startswith("model name"):
            cpu = line.split(":", 1)[1].strip()
            break
    compiler = "unknown"
    cache = (build / "CMakeCache.txt").read_text()
    if m := re.search(r"^CMAKE_CXX_COMPILER:\w+=(.+)$", cache, re.M):
        compiler = first_line([m.group(1), "--version"])
    build_type = re.search(r"^CMAKE_BUILD_TYPE:\w+=(.*)$", cache, re.M).group(1)
    return {
        "cpu": cpu,
        "cores": os.cpu_count(),
        "memory_gib": round(os.sysconf("SC_PAGE_SIZE") * os.sysconf("SC_PHYS_PAGES") / 2**30),
        "python": first_line([str(ROOT / ".venv/bin/python"), "--version"]),
        "compiler": compiler,
        "build_type": build_type,
        "sed": "GNU sed " + first_line(["/usr/bin/sed", "--version"]).split()[-1],
        "kernel": platform.release(),
        "date": datetime.datetime.now().astimezone().strftime("%Y-%m-%d %H:%M %Z"),
    }


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build", type=Path, default=ROOT / "build/bench-release")
    parser.add_argument("--sizes", default="10,100,200", help="large-file sizes in MB")
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--startup-runs", type=int, default=30)
    parser.add_argument("--out", type=Path, default=None, help="results JSON (default: in --build)")
    parser.add_argument("--qelm", type=Path, default=ROOT / ".venv/bin/qelm", help="the Python command")
    args = parser.parse_args()
    build = args.build.resolve()
    qelm = args.qelm.resolve()
    native = build / "qelm"
    global MEASURE
    MEASURE = build / "bench/bench_measure"
    for tool in (qelm, native, MEASURE, build / "bench/review_bench"):
        if not os.access(tool, os.X_OK):
            sys.exit(f"bench: {tool} is missing; run `make bench`")

    results = {"machine": machine(build), "runs": args.runs, "load_before": os.getloadavg()[0]}
    scratch = Path(tempfile.mkdtemp(prefix="qelm-bench-"))
    try:
        step = lambda text: print(f"bench: {text}", flush=True)  # noqa: E731
        step("start-up")
        results["startup"] = bench_startup(qelm, native, scratch, args.startup_runs)
        step("2,000 files")
        results["many_files"] = bench_many_files(qelm, scratch, args.runs)
        results["large_files"] = []
        for size in (int(s) for s in args.sizes.split(",")):
            for every in (0, 100):
                step(f"{size} MB file, " + (f"a match every {every}th line" if every else "one match"))
                results["large_files"].append(
                    bench_large_file(qelm, native, scratch, args.runs, size * MB, every))
        step("review screen")
        results["review"] = bench_review(build / "bench/review_bench", scratch)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)

    results["load_after"] = os.getloadavg()[0]
    out = args.out or build / "results.json"
    out.write_text(json.dumps(results, indent=1))
    step(f"results in {out}")


if __name__ == "__main__":
    main()
