#!/usr/bin/env python3
"""Replays the recorded faults of tests/planted/*.toml (`make planted`).

Each entry names a file, the exact text to replace, its replacement and the
tests that must fail with it. In a scratch copy of the work tree
(build/planted/tree, kept from run to run so that every rebuild is
incremental) each entry in turn is planted, only the targets its tests need
are rebuilt, exactly its tests are run, and the file is put back. The module
is reinstalled into the copy's own .venv only for end-to-end tests that may
run it (those not limited to the native command) and only when the sources
it is built from differ from those of the module installed there.

An entry is caught when at least one of its tests fails; it survived when
all pass; it is stale when its text is not found exactly once; it is broken
when the fault does not build or a test cannot run (no test matches its
filter, a crash of the runner), or, with --baseline, when a test fails
without the fault. An entry with `build_fails = true` is one whose test is
the build itself (two headers that must compile together): it is caught when
its unit tests no longer build. The run fails unless every entry is caught.
The table (entry, outcome, the tests that caught it, seconds) is printed and
written to build/planted/summary.json.
"""

import argparse
import fcntl
import hashlib
import json
import os
import pathlib
import shlex
import shutil
import subprocess
import sys
import time
import tomllib

ROOT = pathlib.Path(__file__).resolve().parents[1]
FAULTS = ROOT / "tests" / "planted"
OUT = ROOT / "build" / "planted"
TREE = OUT / "tree"
BUILD = TREE / "build" / "native"
VENV = TREE / ".venv"
LOGS = OUT / "logs"
NOBODY = 65534
TEST_TIMEOUT = 1800
# What the module is built from: a change here needs the module reinstalled.
MODULE_SOURCES = ("src", "python", "cmake", "CMakeLists.txt", "pyproject.toml")
PIP_BUILD = ["-Cbuild-dir=build/native", "-Ccmake.build-type=Release",
             "-Ccmake.define.QELM_TESTS=ON", "-Ccmake.define.QELM_NATIVE=ON"]


# ---------------------------------------------------------------- entries

class EntryError(Exception):
    pass


def area_of(file):
    """The folder an entry belongs to: src/<folder>, else the top folder."""
    parts = pathlib.PurePosixPath(file).parts
    return parts[1] if parts[0] == "src" and len(parts) > 2 else parts[0]


def load_entries(directory=FAULTS):
    entries = []
    for path in sorted(directory.glob("*.toml")):
        with path.open("rb") as f:
            faults = tomllib.load(f).get("fault", [])
        for number, fault in enumerate(faults, 1):
            entries.append(checked_entry(fault, f"{path.stem}:{number}", path))
    return entries


def checked_entry(fault, name, path):
    where = f"{path.name}, fault {name.rsplit(':', 1)[1]}"
    for key in ("rule", "file", "find", "replace"):
        if not isinstance(fault.get(key), str):
            raise EntryError(f"{where}: `{key}` must be a string")
    for key in ("unit", "e2e", "check"):
        value = fault.setdefault(key, [])
        if not isinstance(value, list) or not all(isinstance(v, str) for v in value):
            raise EntryError(f"{where}: `{key}` must be a list of strings")
    if not (fault["unit"] or fault["e2e"] or fault["check"]):
        raise EntryError(f"{where}: no test named (`unit`, `e2e` or `check`)")
    if not fault["find"]:
        raise EntryError(f"{where}: `find` is empty")
    for spec in fault["unit"]:
        if not spec.startswith("unit_") or ":" not in spec:
            raise EntryError(f"{where}: unit test `{spec}` is not `unit_<folder>:<filter>`")
    if fault.get("user", "root") not in ("root", "nobody"):
        raise EntryError(f"{where}: `user` is \"nobody\" or left out")
    fault["env"] = {k: str(v) for k, v in fault.get("env", {}).items()}
    fault["name"] = name
    fault["area"] = area_of(fault["file"])
    return fault


def selected(entries, area, entry):
    chosen = [e for e in entries if not area or e["area"] == area]
    if any(e["name"] == entry for e in chosen):
        return [e for e in chosen if e["name"] == entry]
    if entry:
        chosen = [e for e in chosen
                  if entry in e["name"] or entry in e["file"] or entry in e["rule"]]
    return chosen


# ---------------------------------------------------------------- the scratch tree

def tree_files():
    listed = subprocess.run(
        ["git", "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
        cwd=ROOT, capture_output=True, check=True).stdout
    return [name for name in listed.decode().split("\0")
            if name and (ROOT / name).is_file() and not (ROOT / name).is_symlink()]


def sync_tree():
    """Brings the scratch tree to the work tree's files (tracked and new).
    A file is copied only when its content differs, so that what did not
    change keeps its time and is not rebuilt."""
    names = tree_files()
    wanted = set(names)
    changed = 0
    for name in names:
        source, target = ROOT / name, TREE / name
        data = source.read_bytes()
        if target.is_file() and target.read_bytes() == data:
            continue
        target.parent.mkdir(parents=True, exist_ok=True)
        target.write_bytes(data)
        shutil.copymode(source, target)
        changed += 1
    for path in TREE.rglob("*"):
        relative = path.relative_to(TREE).as_posix()
        if relative.split("/")[0] in ("build", ".venv") or not path.is_file():
            continue
        if relative not in wanted:
            path.unlink()
            changed += 1
    return changed


def borrowed_venv():
    """The tree's own .venv: its site-packages hold the module built from the
    tree; every other package is the work tree's .venv's, through a path
    file, and ziglang through a link (scripts/check_seams.sh looks for it)."""
    base = subprocess.run([str(ROOT / ".venv" / "bin" / "python"), "-c",
                           "import sys; print(sys._base_executable)"],
                          capture_output=True, text=True, check=True).stdout.strip()
    if not (VENV / "bin" / "python").exists():
        subprocess.run([base, "-m", "venv", "--without-pip", str(VENV)], check=True)
    borrowed = purelib(ROOT / ".venv")
    own = purelib(VENV)
    (own / "borrowed_tools.pth").write_text(f"{borrowed}\n")
    zig = own / "ziglang"
    if (borrowed / "ziglang").exists() and not zig.exists():
        zig.symlink_to(borrowed / "ziglang")
    # The tools' commands (pre-commit, which the hooks' tests find beside
    # the interpreter) are the work tree's; `qelm` is the tree's own, and
    # pip, which would install into the work tree's .venv, is left out.
    for command in (ROOT / ".venv" / "bin").iterdir():
        own_command = VENV / "bin" / command.name
        if command.is_file() and command.name != "qelm" and not command.name.startswith("pip") \
                and not own_command.exists() and not own_command.is_symlink():
            own_command.symlink_to(command)
    (VENV / ".tools-installed").touch()  # set-up has nothing to install


def purelib(venv):
    return pathlib.Path(subprocess.run(
        [str(venv / "bin" / "python"), "-c", "import sysconfig; print(sysconfig.get_path('purelib'))"],
        capture_output=True, text=True, check=True).stdout.strip())


def module_sources_hash():
    digest = hashlib.sha256()
    for top in MODULE_SOURCES:
        path = TREE / top
        files = sorted(path.rglob("*")) if path.is_dir() else [path]
        for file in files:
            if file.is_file():
                digest.update(file.relative_to(TREE).as_posix().encode() + b"\0")
                digest.update(file.read_bytes())
    return digest.hexdigest()


# ---------------------------------------------------------------- running

class Runner:
    def __init__(self, jobs, log):
        self.jobs = jobs
        self.log = log
        self.env = dict(os.environ, CMAKE_BUILD_PARALLEL_LEVEL=str(jobs))
        self.module_stamp = OUT / "module.stamp"

    def run(self, argv, cwd, env=None, timeout=None):
        """Runs `argv`, its output into the log; returns its status."""
        self.log.write(f"\n$ {shlex.join(argv)}\n")
        self.log.flush()
        try:
            return subprocess.run(argv, cwd=cwd, env=env or self.env, stdout=self.log,
                                  stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                                  timeout=timeout).returncode
        except subprocess.TimeoutExpired:
            self.log.write(f"\n(stopped after {timeout} s)\n")
            return None

    def install_module(self):
        """pip builds the whole tree the first time, then only the module,
        into the tree's .venv, when its sources differ from those of the
        module there."""
        wanted = module_sources_hash()
        first = not (BUILD / "build.ninja").exists()
        if not first and self.module_stamp.exists() and self.module_stamp.read_text() == wanted:
            return True
        argv = [str(VENV / "bin" / "python"), "-m", "pip", "install", "-q", "--no-build-isolation",
                *PIP_BUILD, *([] if first else ["-Cbuild.targets=_qelm"]), "."]
        if self.run(argv, TREE) != 0:
            self.module_stamp.unlink(missing_ok=True)
            return False
        self.module_stamp.write_text(wanted)
        return True

    def build(self, targets):
        return not targets or self.run(["ninja", "-C", str(BUILD), "-j", str(self.jobs),
                                        *sorted(targets)], TREE) == 0


def needs_module(entry):
    """End-to-end tests not limited to the native command may run the module."""
    return any("native" not in spec for spec in entry["e2e"])


def as_user(entry, argv, env, scratch):
    """`argv` as the user the entry names: root's own run, or nobody's with
    a clean environment and a temporary directory of its own. (An end-to-end
    entry as nobody needs the tree's interpreter where nobody can read it;
    scripts/unprivileged.sh shows how to get round a closed directory.)"""
    if entry.get("user") != "nobody" or os.geteuid() != 0:
        return argv, env
    kept = {k: env[k] for k in ("QELM_NATIVE", *entry["env"]) if k in env}
    kept.update(PATH="/usr/local/bin:/usr/bin:/bin", HOME="/nonexistent", LANG="C.UTF-8", TMPDIR=str(scratch),
                PYTHONDONTWRITEBYTECODE="1")
    return (["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups", "--",
             "env", "-i", *[f"{k}={v}" for k, v in kept.items()], *argv], env)


def test_commands(entry):
    """(the spec as written, argv, cwd, kind) for each test the entry names."""
    python = str(VENV / "bin" / "python")
    for spec in entry["unit"]:
        binary, _, pattern = spec.partition(":")
        yield spec, [str(BUILD / binary), f"--gtest_filter={pattern}"], BUILD, "unit"
    for spec in entry["e2e"]:
        yield spec, [python, "-m", "pytest", "-q", "-p", "no:cacheprovider", *shlex.split(spec)], TREE, "e2e"
    for spec in entry["check"]:
        yield spec, ["bash", "-c", spec], TREE, "check"


def ran_no_test(kind, status, log_text):
    if kind == "unit":
        return status == 0 and "Running 0 tests" in log_text
    return kind == "e2e" and status == 5


def where_stale(entry, root):
    """Why `entry` cannot be planted in the tree at `root`, or None: its text
    must be found exactly once in its file."""
    path = root / entry["file"]
    count = path.read_text().count(entry["find"]) if path.is_file() else 0
    return None if count == 1 else f"the text to replace is found {count} times in {entry['file']}"


def replay(entry, runner, log_path, baseline=False):
    """Plants `entry`, builds, runs its tests, restores. Returns the record.
    With `baseline`, the tests first run without the fault and must pass."""
    record = {"entry": entry["name"], "file": entry["file"], "rule": entry["rule"],
              "caught_by": [], "passed": [], "problems": []}
    if why := where_stale(entry, TREE):
        record["outcome"] = "stale"
        record["problems"].append(why)
        return record
    target = TREE / entry["file"]
    original = target.read_text()
    if baseline:
        clean = {"caught_by": [], "passed": [], "problems": []}
        run_tests(entry, runner, clean, log_path)
        record["problems"] += clean["problems"] + [f"{spec}: fails without the fault"
                                                   for spec in clean["caught_by"]]
        if record["problems"]:
            record["outcome"] = "broken"
            return record
    target.write_text(original.replace(entry["find"], entry["replace"]))
    try:
        run_tests(entry, runner, record, log_path)
    finally:
        target.write_text(original)
    if record["problems"]:
        record["outcome"] = "broken"
    else:
        record["outcome"] = "caught" if record["caught_by"] else "survived"
    return record


def run_tests(entry, runner, record, log_path):
    targets = {spec.partition(":")[0] for spec in entry["unit"]}
    if entry["e2e"]:
        targets.add("qelm")
    if not runner.build(targets):
        if entry.get("build_fails") and entry["unit"]:
            # The test is the build: the fault must stop the unit tests compiling.
            record["caught_by"].append("the build of " + ", ".join(sorted(targets)))
        else:
            record["problems"].append("the planted fault does not build")
        return
    if needs_module(entry) and not runner.install_module():
        record["problems"].append("the module does not build or install")
        return
    env = dict(runner.env, QELM_NATIVE=str(BUILD / "qelm"), **entry["env"])
    scratch = OUT / "tmp"
    shutil.rmtree(scratch, ignore_errors=True)
    scratch.mkdir(parents=True)
    if entry.get("user") == "nobody" and os.geteuid() == 0:
        os.chown(scratch, NOBODY, NOBODY)
    for spec, argv, cwd, kind in test_commands(entry):
        argv, run_env = as_user(entry, argv, env, scratch)
        start = log_path.stat().st_size
        status = runner.run(argv, cwd, run_env, TEST_TIMEOUT)
        with log_path.open(errors="replace") as f:
            f.seek(start)
            text = f.read()
        if status is None:
            record["problems"].append(f"{spec}: did not end within {TEST_TIMEOUT} s")
        elif ran_no_test(kind, status, text):
            record["problems"].append(f"{spec}: no test matches")
        elif kind == "e2e" and status not in (0, 1):
            record["problems"].append(f"{spec}: pytest ended with status {status}")
        elif status == 0:
            record["passed"].append(spec)
        else:
            record["caught_by"].append(spec)


# ---------------------------------------------------------------- report

def table(records):
    lines = ["| entry | file | outcome | caught by | seconds |", "|---|---|---|---|---|"]
    for r in records:
        by = (", ".join(r["caught_by"]) or "; ".join(r["problems"]) or "nothing").replace("|", "\\|")
        lines.append(f"| {r['entry']} | {r['file']} | {r['outcome']} | {by} | {r['seconds']:.0f} |")
    counts = {}
    for r in records:
        counts[r["outcome"]] = counts.get(r["outcome"], 0) + 1
    lines.append("")
    lines.append(", ".join(f"{n} {outcome}" for outcome, n in sorted(counts.items()))
                 + f"; {sum(r['seconds'] for r in records):.0f} s in all")
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--area", default="", help="only the entries of this folder (src/<area>)")
    parser.add_argument("--entry", default="", help="only entries whose name, file or rule holds this")
    parser.add_argument("--jobs", type=int, default=os.cpu_count())
    parser.add_argument("--baseline", action="store_true",
                        help="run each entry's tests without its fault first: they must pass")
    parser.add_argument("--list", action="store_true", help="list the entries chosen and stop")
    args = parser.parse_args()
    try:
        entries = selected(load_entries(), args.area, args.entry)
    except (EntryError, tomllib.TOMLDecodeError) as e:
        print(f"planted: {e}", file=sys.stderr)
        return 2
    if not entries:
        print("planted: no entry chosen", file=sys.stderr)
        return 2
    if args.list:
        for e in entries:
            print(f"{e['name']}\t{e['file']}\t{e['rule']}")
        return 0

    LOGS.mkdir(parents=True, exist_ok=True)
    lock = (OUT / "lock").open("w")
    try:
        fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
    except BlockingIOError:
        print("planted: another replay is running in build/planted", file=sys.stderr)
        return 1
    setup_log = LOGS / "setup.log"
    with setup_log.open("w") as log:
        runner = Runner(args.jobs, log)
        changed = sync_tree()
        borrowed_venv()
        print(f"planted: scratch tree {TREE.relative_to(ROOT)} ({changed} files brought up to date); "
              f"building what it lacks (log: {setup_log.relative_to(ROOT)})", flush=True)
        if not (BUILD / "build.ninja").exists() and not runner.install_module():
            print(f"planted: the scratch tree does not build; see {setup_log}", file=sys.stderr)
            return 1

    records = []
    for number, entry in enumerate(entries, 1):
        log_path = LOGS / f"{entry['name'].replace(':', '-')}.log"
        began = time.monotonic()
        with log_path.open("w") as log:
            log.write(f"{entry['name']}: {entry['rule']}\n{entry['file']}\n")
            record = replay(entry, Runner(args.jobs, log), log_path, args.baseline)
        record["seconds"] = round(time.monotonic() - began, 1)
        record["log"] = str(log_path.relative_to(ROOT))
        records.append(record)
        detail = ", ".join(record["caught_by"]) or "; ".join(record["problems"]) or \
            f"every test passed (log: {record['log']})"
        print(f"planted: [{number}/{len(entries)}] {entry['name']} {record['outcome']} "
              f"in {record['seconds']:.0f} s: {detail}", flush=True)
        (OUT / "summary.json").write_text(json.dumps(records, indent=2) + "\n")

    print()
    print(table(records))
    return 0 if all(r["outcome"] == "caught" for r in records) else 1


if __name__ == "__main__":
    sys.exit(main())
