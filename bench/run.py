"""Measures qelm against other version tools (`bump-my-version`, `tbump`) and
floors (`python -c pass`, `/bin/true`, `sed -i`): start-up, many files, large
files, a small project with commit and tag, scale cases and peak memory, and
the review screen. Results go to a JSON file that bench/report.py turns into
bench/RESULTS.md.

Standard library only; run by bench/run.sh with the project's .venv. Every
comparison is measured in one go, its commands taking turns run by run, so a
machine that slows down mid-way slows every side alike. After every run the
command's files are checked against the expected result.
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
from dataclasses import dataclass, field
from pathlib import Path
from typing import Callable, Optional

ROOT = Path(__file__).resolve().parent.parent
OLD, NEW = "1.2.3", "1.2.4"
SED_SCRIPT = "s/1\\.2\\.3/1.2.4/g"
MB = 1_000_000
MEASURE = None  # bench_measure in the build directory, set by main()
STARTUP_WARMUPS = 3
TOOLS = {}  # name -> executable, set by main()

PY, NATIVE, TBUMP, BMV, SED = ("qelm (Python)", "qelm (native)", "tbump", "bump-my-version",
                               "sed -i")
# The fully static musl command (make cross-x86_64-linux-musl), when built.
STATIC = "qelm (native, static musl)"


@dataclass
class Sample:
    seconds: float
    cpu_seconds: float
    maxrss_bytes: int
    stopped: bool = False


@dataclass
class Command:
    name: str
    argv: list
    cwd: Path
    reset: Optional[Callable] = None  # puts the inputs back before each run
    check: Optional[Callable] = None  # raises SystemExit when the result is wrong
    limit: int = 0  # seconds before a run is stopped (0: none)
    warm_up: bool = True  # False for runs too slow to repeat
    runs: int = 0  # at most this many measured runs (0: as many as the others)
    samples: list = field(default_factory=list)


def spawn(command, stderr_path):
    """Runs a command through bench_measure, with standard output discarded;
    its time, CPU time and peak resident memory. A failure (status or any
    standard error) stops the whole run."""
    line = subprocess.run([str(MEASURE), str(stderr_path), str(command.limit), *command.argv],
                          cwd=command.cwd, check=True, capture_output=True, text=True).stdout
    seconds, cpu, peak, code = line.split()
    errors = Path(stderr_path).read_text(errors="replace")
    if code == "stopped":
        return Sample(float(seconds), float(cpu), int(peak), stopped=True)
    if code == "127":
        sys.exit(f"bench: could not start {command.argv[0]}")
    if code != "0":
        sys.exit(f"bench: {' '.join(command.argv[:4])} failed in {command.cwd} "
                 f"(status {code}):\n{errors[-2000:]}")
    return Sample(float(seconds), float(cpu), int(peak))


def measure(commands, runs, warmups, scratch):
    """Each command `warmups` times, then `runs` times (or its own smaller
    number), taking turns (each turn starting with the next command, so none
    always runs first). The inputs are reset before and the result checked
    after every run. A command stopped at its limit is not run again."""
    stderr_path = scratch / "stderr.txt"
    for turn in range(warmups + runs):
        first = turn % len(commands)
        for command in commands[first:] + commands[:first]:
            if command.samples and command.samples[-1].stopped:
                continue
            if turn < warmups and not command.warm_up:
                continue
            if command.runs and len(command.samples) >= command.runs:
                continue
            if command.reset:
                command.reset()
            sample = spawn(command, stderr_path)
            if not sample.stopped and command.check:
                command.check()
            if turn >= warmups or sample.stopped:
                command.samples.append(sample)
    return {c.name: summary(c) for c in commands}


def summary(command):
    samples = command.samples
    if samples and samples[-1].stopped:
        return {"stopped": command.limit, "runs": len(samples),
                "maxrss": max(s.maxrss_bytes for s in samples)}
    times = sorted(s.seconds for s in samples)
    return {
        "times": [s.seconds for s in samples],  # in run order: the i-th of each took turn i
        "median": statistics.median(times),
        "min": times[0],
        "max": times[-1],
        "cpu_median": statistics.median(s.cpu_seconds for s in samples),
        "maxrss": max(s.maxrss_bytes for s in samples),
        "runs": len(times),
    }


# --- configurations: the same work for every tool ---------------------------


def qelm_config(files, actions=(), context=None):
    lines = [f'current-version = "{OLD}"']
    if context is not None:
        lines.append(f"context-lines = {context}")
    lines += ["[git]", "actions = [" + ", ".join(f'"{a}"' for a in actions) + "]",
              'run-pre-commit = "disabled"', 'commit-template = "Release {new-version}"',
              'tag-template = "v{new-version}"']
    for name in files:
        lines += ["[[file]]", f'src = "{name}"']
    return "qelm.toml", "\n".join(lines) + "\n"


def tbump_config(files):
    lines = ["[version]", f'current = "{OLD}"',
             "regex = '''(?P<major>\\d+)\\.(?P<minor>\\d+)\\.(?P<patch>\\d+)'''",
             "[git]", 'message_template = "Release {new_version}"',
             'tag_template = "v{new_version}"']
    for name in files:
        lines += ["[[file]]", f'src = "{name}"']
    return "tbump.toml", "\n".join(lines) + "\n"


def bmv_config(files, git=False):
    flag = "true" if git else "false"
    lines = ["[tool.bumpversion]", f'current_version = "{OLD}"', f"commit = {flag}",
             f"tag = {flag}", f"allow_dirty = {'false' if git else 'true'}",
             'tag_name = "v{new_version}"', 'message = "Release {new_version}"']
    for name in files:
        lines += ["[[tool.bumpversion.files]]", f'filename = "{name}"']
    return ".bumpversion.toml", "\n".join(lines) + "\n"


def tool_commands(files, git=False):
    """(name, argv, configuration) per tool, each doing the same edits; every
    tool also records the new version in its own configuration file (qelm by
    listing qelm.toml among its files)."""
    qelm_actions = ("commit", "tag") if git else ()
    qelm = qelm_config([*files, "qelm.toml"], qelm_actions)
    tbump_git = ["--no-push"] if git else ["--only-patch"]
    return [
        (PY, [str(TOOLS[PY]), "bump", "--yes", "patch"], qelm),
        (NATIVE, [str(TOOLS[NATIVE]), "bump", "--yes", "patch"], qelm),
        (TBUMP, [str(TOOLS[TBUMP]), "--non-interactive", *tbump_git, NEW], tbump_config(files)),
        (BMV, [str(TOOLS[BMV]), "bump", "patch"], bmv_config(files, git)),
    ] + ([(STATIC, [str(TOOLS[STATIC]), "bump", "--yes", "patch"], qelm)] if STATIC in TOOLS else [])


# --- synthetic files ----------------------------------------------------------


def small_file_text(i):
    return f"# module {i}\n\n__version__ = \"{OLD}\"\n\ndef answer():\n    return {i}\n"


FILLER = "row {:04d} lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do\n"
MATCH = f'version = "{OLD}" lorem ipsum dolor sit amet, consectetur adipiscing elit\n'


def write_large_file(path, size, every):
    """About `size` bytes in blocks of 100 lines of 73 bytes; the version on one
    line in the middle (every=0) or on the last line of every block
    (every=100)."""
    filler = "".join(FILLER.format(i) for i in range(100)).encode()
    with_match = filler[: -len(FILLER.format(99))] + MATCH.encode()
    blocks = size // len(filler)
    with open(path, "wb") as out:
        for i in range(blocks):
            out.write(with_match if every or i == blocks // 2 else filler)


def matching_line(i):
    return f'version = "{OLD}"  # {i:06d}\n'  # 28 bytes


def digest_bumped(path):
    """The digest the file must have after the bump (every OLD made NEW)."""
    h = hashlib.blake2b()
    with open(path, "rb") as f:
        for line in f:
            h.update(line.replace(OLD.encode(), NEW.encode()))
    return h.hexdigest()


def digest(path):
    h = hashlib.blake2b()
    with open(path, "rb") as f:
        while block := f.read(1 << 22):
            h.update(block)
    return h.hexdigest()


def git(cwd, *args):
    return subprocess.run(["git", *args], cwd=cwd, check=True, capture_output=True,
                          text=True).stdout


# --- the cases ----------------------------------------------------------------


def peer_project(scratch, case, name, config, files_writer):
    """A project directory for one tool: its files and its configuration,
    both put back before every run."""
    project = scratch / case / re.sub(r"\W+", "-", name)
    project.mkdir(parents=True)
    config_name, config_text = config

    def reset():
        files_writer(project)
        (project / config_name).write_text(config_text)
        os.sync()  # no write-back of the fresh files left to slow the next command
    return project, reset, config_name


def config_check(project, config_name, name):
    text = (project / config_name).read_text()
    if f'"{NEW}"' not in text or f'"{OLD}"' in text:
        sys.exit(f"bench: {name} did not record {NEW} in {config_name}")


def bench_startup(scratch, runs, peer_runs):
    project = scratch / "startup"
    project.mkdir()
    for config in (qelm_config(["version.txt"]), tbump_config(["version.txt"]),
                   bmv_config(["version.txt"])):
        (project / config[0]).write_text(config[1])
    (project / "version.txt").write_text(OLD + "\n")
    argv = {PY: [str(TOOLS[PY]), "current"], NATIVE: [str(TOOLS[NATIVE]), "current"],
            TBUMP: [str(TOOLS[TBUMP]), "current-version"],
            BMV: [str(TOOLS[BMV]), "show", "current_version"],
            "python -c pass": [str(ROOT / ".venv/bin/python"), "-c", "pass"],
            "/bin/true": ["/bin/true"]}
    if STATIC in TOOLS:
        argv[STATIC] = [str(TOOLS[STATIC]), "current"]
    return measure([Command(n, a, project, runs=peer_runs if n in (TBUMP, BMV) else 0)
                    for n, a in argv.items()], runs, STARTUP_WARMUPS, scratch)


def bench_many_files(scratch, runs, warmups, count, tools, limit, peer_runs=0):
    """`count` small files each holding the version once; every tool in
    `tools` and sed -i, each in its own copy of the project (the peers at
    most `peer_runs` times)."""
    names = [f"f{i}" for i in range(count)]
    expected = [small_file_text(i).replace(OLD, NEW) for i in range(count)]

    def write_files(project):
        for i, name in enumerate(names):
            (project / name).write_text(small_file_text(i))

    def checker(project, name, config_name=None):
        def check():
            for n, want in zip(names, expected):
                if (project / n).read_text() != want:
                    sys.exit(f"bench: {name} left {n} other than expected")
            if config_name:
                config_check(project, config_name, name)
        return check

    case = f"many-{count}"
    commands = []
    for name, argv, config in tool_commands(names):
        if name not in tools:
            continue
        project, reset, config_name = peer_project(scratch, case, name, config, write_files)
        peer = name in (TBUMP, BMV)
        commands.append(Command(name, argv, project, reset, checker(project, name, config_name),
                                limit if peer else 0, warm_up=not peer,
                                runs=peer_runs if peer else 0))
    project, reset, _ = peer_project(scratch, case, SED, ("unused", ""), write_files)
    commands.append(Command(SED, ["/usr/bin/sed", "-i", SED_SCRIPT, *names], project, reset,
                            checker(project, SED)))
    result = measure(commands, runs, warmups, scratch)
    shutil.rmtree(scratch / case)
    return {"count": count, "warmups": warmups, "results": result}


def bench_large_file(scratch, runs, size, limit, not_run=()):
    """One file with a match every 100th line for every tool; qelm and sed -i
    also on a file of the same size holding the version once, measured in the
    same go so the ratio between the two compares runs that took turns. The
    peers in `not_run` (stopped at their limit on a smaller file) are not run:
    they would take longer still."""
    case = f"large-{size}"
    pristine = {every: scratch / f"pristine-{every}.txt" for every in (0, 100)}
    for every, path in pristine.items():
        write_large_file(path, size, every)
    expected = {every: digest_bumped(path) for every, path in pristine.items()}

    def copier(every):
        return lambda project: shutil.copyfile(pristine[every], project / "big.txt")

    def checker(project, name, every, config_name=None):
        def check():
            if digest(project / "big.txt") != expected[every]:
                sys.exit(f"bench: {name} rewrote big.txt other than expected")
            if config_name:
                config_check(project, config_name, name)
        return check

    commands = []
    for every in (100, 0):
        suffix = "" if every else ", one match"
        for name, argv, config in tool_commands(["big.txt"]):
            if (not every and name not in (PY, NATIVE, STATIC)) or name in not_run:
                continue
            project, reset, config_name = peer_project(scratch, case, name + suffix, config,
                                                       copier(every))
            peer = name in (TBUMP, BMV)
            commands.append(Command(name + suffix, argv, project, reset,
                                    checker(project, name, every, config_name),
                                    limit if peer else 0, warm_up=not peer))
        project, reset, _ = peer_project(scratch, case, SED + suffix, ("unused", ""), copier(every))
        commands.append(Command(SED + suffix, ["/usr/bin/sed", "-i", SED_SCRIPT, "big.txt"],
                                project, reset, checker(project, SED, every)))
    result = measure(commands, runs, 1, scratch)
    for name, smaller in not_run.items():
        result[name] = {"stopped": limit, "runs": 0, "maxrss": None,
                        "not_run": f"stopped on the {smaller // MB} MB file"}
    shutil.rmtree(scratch / case)
    for path in pristine.values():
        path.unlink()
    return {"size": size, "results": result}


GIT_FILES = {"version.txt": f"{OLD}\n", "src/pkg/__init__.py": f'__version__ = "{OLD}"\n',
             "README.md": f"# demo\n\nInstall version {OLD}.\n"}


def bench_git_project(scratch, runs, limit):
    """A small git repository (three files, one commit); each tool edits the
    files, commits and tags, with no push."""
    files = GIT_FILES
    commands = []
    for name, argv, config in tool_commands(list(files), git=True):
        template = scratch / "git-templates" / re.sub(r"\W+", "-", name)
        for path, text in [*files.items(), config]:
            (template / path).parent.mkdir(parents=True, exist_ok=True)
            (template / path).write_text(text)
        git(template, "init", "-q", "-b", "main")
        git(template, "config", "user.name", "bench")
        git(template, "config", "user.email", "bench@example.invalid")
        git(template, "config", "commit.gpgsign", "false")
        git(template, "add", "-A")
        git(template, "commit", "-q", "-m", "initial")
        project = scratch / "git" / template.name

        def reset(template=template, project=project):
            shutil.rmtree(project, ignore_errors=True)
            shutil.copytree(template, project, symlinks=True)

        def check(project=project, name=name, config_name=config[0]):
            for path, text in files.items():
                if (project / path).read_text() != text.replace(OLD, NEW):
                    sys.exit(f"bench: {name} left {path} other than expected")
            config_check(project, config_name, name)
            if git(project, "status", "--porcelain"):
                sys.exit(f"bench: {name} left changes uncommitted")
            if git(project, "log", "-1", "--format=%s").strip() != f"Release {NEW}":
                sys.exit(f"bench: {name} did not commit 'Release {NEW}'")
            if git(project, "tag", "--list").split() != [f"v{NEW}"]:
                sys.exit(f"bench: {name} did not tag v{NEW}")

        commands.append(Command(name, argv, project, reset, check,
                                limit if name in (TBUMP, BMV) else 0))
    (scratch / "git").mkdir()
    result = measure(commands, runs, 1, scratch)
    shutil.rmtree(scratch / "git")
    return result


DIRTY_BYTES = 500 * MB
DIRTY_FLOOR = "sed -i + fdatasync each"
DIRTY_PY_FLOOR = "Python + fdatasync each"
DIRTY_SYNCFS = "sed -i + syncfs"


def bench_dirty_disk(scratch, runs, dirty_bytes=DIRTY_BYTES):
    """A small bump (six files and the configuration) while another program's
    data waits unwritten on the same file system: before every run,
    `dirty_bytes` are written to a new file there and left unflushed. Each
    qelm command has a floor of its kind that makes the same edits and
    flushes the files one by one: the Python command a Python program (the
    same interpreter), the native one `sed -i` and `sync --data`. A third
    command flushes the whole file system instead (`sync -f`, a syncfs): the
    cost the case is there to catch."""
    names = [f"m{i}.py" for i in range(6)]
    edited = [*names, "qelm.toml"]
    expected = [small_file_text(i).replace(OLD, NEW) for i in range(6)]
    block = os.urandom(1 << 20)

    def write_files(project):
        for i, name in enumerate(names):
            (project / name).write_text(small_file_text(i))

    def dirtied(reset):
        def put_back():
            # A new file each time: one truncated and written again is put
            # to disk by ext4 as it is closed, and would be no longer waiting.
            # Removed first, its data is dropped rather than flushed by reset.
            other = scratch / "other-program.bin"
            other.unlink(missing_ok=True)
            reset()
            with open(other, "wb") as out:
                for _ in range(dirty_bytes // len(block)):
                    out.write(block)
        return put_back

    def checker(project, name):
        def check():
            for n, want in zip(names, expected):
                if (project / n).read_text() != want:
                    sys.exit(f"bench: {name} left {n} other than expected")
        return check

    case = "dirty-disk"
    sed = f"/usr/bin/sed -i '{SED_SCRIPT}' {' '.join(edited)}"
    python = str(ROOT / ".venv/bin/python")
    one_by_one = ("import os, sys\n"
                  "for name in sys.argv[1:]:\n"
                  "    with open(name) as f:\n"
                  f"        text = f.read().replace('{OLD}', '{NEW}')\n"
                  "    with open(name + '.new', 'w') as f:\n"
                  "        f.write(text)\n"
                  "        f.flush()\n"
                  "        os.fdatasync(f.fileno())\n"
                  "    os.replace(name + '.new', name)\n")
    others = [  # name, argv, runs (the syncfs writes all the other data: a few)
        (DIRTY_PY_FLOOR, [python, "-c", one_by_one, *edited], 0),
        (DIRTY_FLOOR, ["/bin/sh", "-c", f"{sed} && /usr/bin/sync --data {' '.join(edited)}"], 0),
        (DIRTY_SYNCFS, ["/bin/sh", "-c", f"{sed} && /usr/bin/sync --file-system m0.py"], 5),
    ]
    commands = []
    for name, argv, config in tool_commands(names)[:2]:
        project, reset, _ = peer_project(scratch, case, name, config, write_files)
        commands.append(Command(name, argv, project, dirtied(reset), checker(project, name)))
    for name, argv, most in others:
        project, reset, _ = peer_project(scratch, case, name, qelm_config(edited), write_files)
        commands.append(Command(name, argv, project, dirtied(reset), checker(project, name),
                                runs=most))
    result = measure(commands, runs, 1, scratch)
    shutil.rmtree(scratch / case)
    (scratch / "other-program.bin").unlink(missing_ok=True)
    os.sync()
    return {"dirty_bytes": dirty_bytes, "files": len(edited), "results": result}


def bench_context(scratch, runs, matches, contexts):
    """One file of `matches` lines of 28 bytes, every one holding the version,
    bumped with each `context-lines` setting by both qelm commands (and sed -i
    as the floor)."""
    case = f"context-{matches}"
    pristine = scratch / f"pristine-{matches}.txt"
    with open(pristine, "w") as out:
        for i in range(matches):
            out.write(matching_line(i))
    expected = digest_bumped(pristine)

    def copy(project):
        shutil.copyfile(pristine, project / "big.txt")

    def checker(project, name):
        def check():
            if digest(project / "big.txt") != expected:
                sys.exit(f"bench: {name} rewrote big.txt other than expected")
        return check

    commands = []
    for context in contexts:
        for name in (PY, NATIVE):
            label = f"{name}, context-lines {context}"
            project, reset, _ = peer_project(scratch, case, label,
                                             qelm_config(["big.txt"], context=context), copy)
            commands.append(Command(label, [str(TOOLS[name]), "bump", "--yes", "patch"], project,
                                    reset, checker(project, label)))
    # The idle baseline of the memory limit: the same bump of a file of one
    # line, which loads the bump's code and buffers but no data.
    for name in (PY, NATIVE):
        label = f"{name}, one line"
        project, reset, _ = peer_project(
            scratch, case, label, qelm_config(["big.txt"]),
            lambda project: (project / "big.txt").write_text(matching_line(0)))
        commands.append(Command(label, [str(TOOLS[name]), "bump", "--yes", "patch"], project,
                                reset))
    project, reset, _ = peer_project(scratch, case, SED, ("unused", ""), copy)
    commands.append(Command(SED, ["/usr/bin/sed", "-i", SED_SCRIPT, "big.txt"], project, reset,
                            checker(project, SED)))
    result = measure(commands, runs, 1, scratch)
    size = pristine.stat().st_size
    shutil.rmtree(scratch / case)
    pristine.unlink()
    return {"matches": matches, "size": size, "contexts": list(contexts), "results": result}


def bench_review(review_bench, scratch, repetitions):
    out = scratch / "review.json"
    subprocess.run(
        [str(review_bench), f"--benchmark_repetitions={repetitions}", "--benchmark_min_time=0.2",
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
    return {"repetitions": repetitions, "rows": rows}


# --- the machine and the artefacts ----------------------------------------------


def first_line(argv):
    try:
        return subprocess.run(argv, capture_output=True, text=True).stdout.splitlines()[0]
    except (OSError, IndexError):
        return "unknown"


def commit():
    """The commit measured, and whether the source differed from it."""
    head = first_line(["git", "-C", str(ROOT), "rev-parse", "--short=12", "HEAD"])
    dirty = subprocess.run(["git", "-C", str(ROOT), "status", "--porcelain", "--untracked-files=no",
                            "--", ".", ":!bench/RESULTS.md", ":!bench/large_files.png"],
                           capture_output=True, text=True).stdout.strip()
    return {"id": head, "dirty": bool(dirty)}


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
        "tbump": first_line([str(TOOLS[TBUMP]), "--version"]),
        "bump-my-version": first_line([str(TOOLS[BMV]), "--version"]),
        "kernel": platform.release(),
        "date": datetime.datetime.now().astimezone().strftime("%Y-%m-%d %H:%M %Z"),
    }


def artefacts(build):
    """Sizes in bytes: the native command as measured here, the Python module
    in .venv, and any wheel and sdist in dist/."""
    sizes = {"native command": (build / "qelm").stat().st_size}
    for module in sorted((ROOT / ".venv/lib").glob("python3*/site-packages/_qelm*.so")):
        sizes["Python module " + module.name] = module.stat().st_size
    for wheel in sorted((ROOT / "dist").glob("*.whl")):
        sizes["wheel " + wheel.name] = wheel.stat().st_size
    for sdist in sorted((ROOT / "dist").glob("*.tar.gz")):
        sizes["sdist " + sdist.name] = sdist.stat().st_size
    return sizes


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build", type=Path, default=ROOT / "build/bench-release")
    parser.add_argument("--quick", action="store_true",
                        help="fewer runs, 10 MB only, no 1,000,000 lines")
    parser.add_argument("--scale", action="store_true",
                        help="also 10,000 and 100,000 files (about an hour on a loaded 2-core "
                             "machine)")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--flush-runs", type=int, default=11,
                        help="runs of qelm and sed -i on 2,000 files (the peers: --runs)")
    parser.add_argument("--dirty-runs", type=int, default=21,
                        help="runs of the small bump with another program's data unwritten "
                             "(a noisy case, hence more)")
    parser.add_argument("--peer-runs", type=int, default=3,
                        help="runs of the peers on 2,000 files, each several seconds")
    parser.add_argument("--startup-runs", type=int, default=200)
    parser.add_argument("--startup-peer-runs", type=int, default=20,
                        help="start-up runs of the peers, each 100 times the floor's time")
    parser.add_argument("--scale-runs", type=int, default=3)
    parser.add_argument("--peer-limit", type=int, default=60,
                        help="seconds after which a peer's large-file run is stopped")
    parser.add_argument("--out", type=Path, default=None, help="results JSON (default: in --build)")
    parser.add_argument("--static", type=Path, default=ROOT / "build/cross/x86_64-linux-musl/qelm",
                        help="the static musl command, measured beside the others if present")
    args = parser.parse_args()
    if args.quick:
        args.runs, args.startup_runs, args.scale_runs, args.peer_limit = 2, 5, 1, 20
        args.flush_runs, args.startup_peer_runs, args.peer_runs, args.dirty_runs = 3, 5, 2, 3
    build = args.build.resolve()
    global MEASURE
    MEASURE = build / "bench/bench_measure"
    TOOLS.update({PY: ROOT / ".venv/bin/qelm", NATIVE: build / "qelm",
                  TBUMP: ROOT / "bench/.venv/bin/tbump", BMV: ROOT / "bench/.venv/bin/bump-my-version"})
    if os.access(args.static, os.X_OK):
        TOOLS[STATIC] = args.static.resolve()
    for tool in (*TOOLS.values(), MEASURE, build / "bench/review_bench"):
        if not os.access(tool, os.X_OK):
            sys.exit(f"bench: {tool} is missing; run `make bench`")

    sizes = [10] if args.quick else [10, 100]
    scale = [10_000, 100_000] if args.scale else []
    big = [20_000] if args.quick else [20_000, 1_000_000]
    results = {"machine": machine(build), "commit": commit(), "artefacts": artefacts(build),
               "settings": {"runs": args.runs, "startup_runs": args.startup_runs,
                            "startup_peer_runs": args.startup_peer_runs,
                            "peer_runs": args.peer_runs,
                            "flush_runs": args.flush_runs, "dirty_runs": args.dirty_runs,
                            "scale_runs": args.scale_runs, "peer_limit": args.peer_limit,
                            "quick": args.quick, "scale": args.scale},
               "shapes": {"large_line_bytes": len(MATCH), "large_every": 100,
                          "matching_line_bytes": len(matching_line(0)),
                          "git_files": len(GIT_FILES), "startup_warmups": STARTUP_WARMUPS},
               "load_before": os.getloadavg(), "steps": []}
    scratch = Path(tempfile.mkdtemp(prefix="qelm-bench-"))
    began = time.monotonic()
    steps = results["steps"]

    def step(text):
        """Starts the next step; the time each took goes into the results."""
        now = time.monotonic()
        if steps:
            steps[-1][1] = round(now - steps[-1][1], 1)
        if text:
            steps.append([text, now])
            print(f"bench: {text}", flush=True)
    try:
        step("start-up")
        results["startup"] = bench_startup(scratch, args.startup_runs, args.startup_peer_runs)
        step("2,000 files")
        results["many_files"] = [bench_many_files(scratch, args.flush_runs, 1, 2000,
                                                  (PY, NATIVE, TBUMP, BMV), args.peer_limit,
                                                  peer_runs=args.peer_runs)]
        for count in scale:
            step(f"{count:,} files")
            results["many_files"].append(bench_many_files(scratch, args.scale_runs, 0, count, (PY,), 0))
        results["large_files"] = []
        not_run = {}  # peer -> the size it was stopped on
        for size in sizes:
            step(f"{size} MB file")
            case = bench_large_file(scratch, args.runs, size * MB, args.peer_limit, not_run)
            results["large_files"].append(case)
            not_run.update({peer: size * MB for peer in (TBUMP, BMV)
                            if peer not in not_run and "stopped" in case["results"][peer]})
        step("small bump with another program's data unwritten")
        results["dirty_disk"] = bench_dirty_disk(scratch, args.dirty_runs,
                                                 200 * MB if args.quick else DIRTY_BYTES)
        step("small project with commit and tag")
        results["git"] = bench_git_project(scratch, args.runs, args.peer_limit)
        results["context"] = []
        for matches in big:
            # The memory goal holds at any context-lines: none, the default, all.
            contexts = (3, 1000, 5000) if matches <= 20_000 else (0, 3, 1_000_000)
            step(f"{matches:,} matching lines")
            results["context"].append(bench_context(scratch, args.scale_runs, matches, contexts))
        step("review screen")
        results["review"] = bench_review(build / "bench/review_bench", scratch,
                                         2 if args.quick else 5)
        step(None)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)

    results["seconds"] = round(time.monotonic() - began)
    results["load_after"] = os.getloadavg()
    out = args.out or build / "results.json"
    out.write_text(json.dumps(results, indent=1))
    step(f"results in {out}")


if __name__ == "__main__":
    main()
