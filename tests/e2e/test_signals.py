"""Runs that meet signals, each other and the system's limits, through both commands.

Ctrl+C and job control while the review screen is up are in test_review_pty.py.
"""

import array
import fcntl
import os
import pathlib
import resource
import shutil
import signal
import subprocess
import sys
import termios
import time

import pytest

from conftest import clean_env, preload_env, run_python
from test_bump import BUMPED, applied, config, git_lines, head, outcome, repo, shown  # noqa: F401

F_GETPIPE_SZ = 1032  # fcntl's, from Linux
DEADLINE = 20  # seconds to wait for a run to reach a point; never a fixed sleep
SHIMS = pathlib.Path(__file__).with_name("shims")

NOTHING_WRITTEN = b"Interrupted before writing anything\n"
PART_WRITTEN = (b"Interrupted while writing: only the files shown as updated were written; "
                b"no git step ran\n")
ALL_WRITTEN = b"Interrupted after writing every file: no step was started after those shown above\n"


def build_preload(tmp_path_factory, source):
    library = tmp_path_factory.mktemp("shim") / source.with_suffix(".so").name
    subprocess.run(["cc", "-shared", "-fPIC", "-O2", "-o", str(library), str(source), "-ldl"],
                   check=True)
    return library


@pytest.fixture(scope="session")
def slow_fsync(tmp_path_factory):
    """The LD_PRELOAD shim of shims/slow_fsync.c, built once."""
    return build_preload(tmp_path_factory, SHIMS / "slow_fsync.c")


class HeldDisk:
    """A gate for the shim: while it is closed, every flush waits."""

    def __init__(self, library, directory):
        self.mark = directory / "flush-reached"
        self.gate = directory / "flush-gate"
        self.gate.touch()
        self.env = preload_env(library, QELM_FSYNC_MARK=str(self.mark),
                               QELM_FSYNC_GATE=str(self.gate))

    def wait_for_flush(self, proc):
        wait_for_file(self.mark, proc)

    def open(self):
        self.gate.unlink()


def wait_for_file(path, proc):
    deadline = time.monotonic() + DEADLINE
    while not path.exists():
        if proc.poll() is not None or time.monotonic() > deadline:
            pytest.fail(f"{path.name} never appeared")
        time.sleep(0.02)


@pytest.fixture
def start():
    """start(qelm, *args, cwd, env): qelm in a process group of its own, as a
    shell starts a job. A job still running when the test ends is killed."""
    jobs = []

    def start_job(qelm, *args, cwd, env=None):
        proc = subprocess.Popen(qelm.argv + list(args), cwd=cwd, env=clean_env(env),
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, start_new_session=True)
        jobs.append(proc)
        return proc

    yield start_job
    for proc in jobs:
        if proc.poll() is None:
            os.killpg(proc.pid, signal.SIGKILL)
        proc.communicate()


def finish(proc):
    out, err = proc.communicate(timeout=60)
    return proc.returncode, out, err


def ctrl_c(proc):
    """What the terminal does on Ctrl+C: SIGINT to the whole foreground job."""
    os.killpg(proc.pid, signal.SIGINT)


def listing(project):
    return sorted(os.listdir(project.path))


# ---------------------------------------------------------------------------
# Two bumps at once


def test_second_bump_while_one_runs_is_refused(qelm, repo, tmp_path_factory, slow_fsync, start):
    repo.write("qelm.toml", config("VERSION", "qelm.toml", git=""))
    repo.commit_all()
    disk = HeldDisk(slow_fsync, tmp_path_factory.mktemp("disk"))
    first = start(qelm, "bump", "--yes", cwd=repo.path, env=disk.env)
    disk.wait_for_flush(first)

    second = qelm("bump", "--yes", cwd=repo.path)
    root = os.path.realpath(repo.path)
    assert outcome(second) == (1, b"", f"Error: another qelm bump is running in {root}\n".encode())

    disk.open()
    assert finish(first) == (0, applied(("VERSION", 1), ("qelm.toml", 1)) + git_lines(
        "add --all", f"commit -m {BUMPED}", "tag -a 1.0.1 -m Release 1.0.1"), b"")
    # Bumped once, by the first run alone; no lock file and no stray file.
    assert repo.read("VERSION") == "1.0.1\n"
    assert repo.read("qelm.toml") == config("VERSION", "qelm.toml", git="", current="1.0.1")
    assert listing(repo) == [".git", "VERSION", "qelm.toml"]
    assert repo.git("log", "--format=%s") == f"{BUMPED}\ninitial\n"
    # Once the first has ended, the next bump runs.
    assert qelm("bump", "--yes", cwd=repo.path).returncode == 0
    assert repo.read("VERSION") == "1.0.2\n"


@pytest.fixture(scope="session")
def held_lock(tmp_path_factory):
    """The LD_PRELOAD shim of shims/held_lock.c, built once."""
    return build_preload(tmp_path_factory, SHIMS / "held_lock.c")


def test_bump_that_waited_for_another_bumps_from_the_version_it_left(qelm, repo, tmp_path_factory,
                                                                    held_lock, start):
    # The second bump has read 1.0.0 and is about to lock when the first one
    # runs whole and leaves 1.0.1 in the configuration: under the lock the
    # second reads the configuration again and bumps 1.0.1 -> 1.0.2.
    repo.write("qelm.toml", config("VERSION", "qelm.toml", git=""))
    repo.commit_all()
    gates = tmp_path_factory.mktemp("lock")
    mark, gate = gates / "lock-reached", gates / "lock-gate"
    gate.touch()
    second = start(qelm, "bump", "--yes", cwd=repo.path,
                   env=preload_env(held_lock, QELM_LOCK_MARK=str(mark), QELM_LOCK_GATE=str(gate)))
    wait_for_file(mark, second)
    assert qelm("bump", "--yes", cwd=repo.path).returncode == 0
    assert repo.read("VERSION") == "1.0.1\n"

    gate.unlink()
    again = "Bump version from 1.0.1 to 1.0.2"
    assert finish(second) == (0, applied(("VERSION", 1), ("qelm.toml", 1)) + git_lines(
        "add --all", f"commit -m {again}", "tag -a 1.0.2 -m Release 1.0.2"), b"")
    assert repo.read("VERSION") == "1.0.2\n"
    assert repo.read("qelm.toml") == config("VERSION", "qelm.toml", git="", current="1.0.2")
    assert repo.git("log", "--format=%s") == f"{again}\n{BUMPED}\ninitial\n"


# ---------------------------------------------------------------------------
# Ctrl+C


def test_ctrl_c_while_writing_stops_between_files(qelm, repo, tmp_path_factory, slow_fsync,
                                                  start):
    names = ["a.txt", "b.txt", "c.txt"]
    for name in names:
        repo.write(name, f"{name} 1.0.0\n")
    repo.write("qelm.toml", config(*names, git=""))
    repo.commit_all()
    initial = head(repo)
    disk = HeldDisk(slow_fsync, tmp_path_factory.mktemp("disk"))
    proc = start(qelm, "bump", "--yes", cwd=repo.path, env=disk.env)
    disk.wait_for_flush(proc)
    ctrl_c(proc)
    disk.open()
    status, out, err = finish(proc)

    # Every file old or new, never anything between; the output names exactly
    # the new ones; nothing stray is left and git never ran.
    new = [name for name in names if repo.read(name) == f"{name} 1.0.1\n"]
    assert all(repo.read(name) == f"{name} 1.0.0\n" for name in names if name not in new)
    assert status == 130
    assert out == applied(*[(name, 1) for name in new], count=3)
    assert err == (ALL_WRITTEN if len(new) == len(names) else PART_WRITTEN)
    assert listing(repo) == [".git", "VERSION", *names, "qelm.toml"]
    assert head(repo) == initial


def ctrl_c_while_flushing(proc, disk):
    """Ctrl+C once `proc` waits on the held disk, then the disk let go; the
    job's (status, out, err). A job still running after a failure is killed."""
    try:
        disk.wait_for_flush(proc)
        ctrl_c(proc)
        disk.open()
        return finish(proc)
    finally:
        if proc.poll() is None:
            os.killpg(proc.pid, signal.SIGKILL)


def open_file_limit(count):
    def limit():
        resource.setrlimit(resource.RLIMIT_NOFILE, (count, count))
    return limit


def test_ctrl_c_after_one_file_is_written_stops_before_the_next(
        qelm, project, tmp_path_factory, slow_fsync):
    # Thirty files, and few descriptors, so that a writer which batches its
    # files makes several batches. The disk is held from the first flush that
    # comes after the first file was replaced, whatever the batch size.
    names = [f"f{i:02}.txt" for i in range(30)]
    for name in names:
        project.write(name, f"{name} 1.0.0\n")
    project.write("qelm.toml", config(*names))
    disk = HeldDisk(slow_fsync, tmp_path_factory.mktemp("disk"))
    disk.env.update(QELM_FSYNC_REPLACED=str(project / names[0]),
                    QELM_FSYNC_INODE=str(os.stat(project / names[0]).st_ino))
    proc = subprocess.Popen(qelm.argv + ["bump", "--yes"], cwd=project.path,
                            env=clean_env(disk.env), stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            start_new_session=True, preexec_fn=open_file_limit(40))
    status, out, err = ctrl_c_while_flushing(proc, disk)

    # Some written, not all: the shown ones exactly, each whole.
    new = [name for name in names if project.read(name) == f"{name} 1.0.1\n"]
    assert all(project.read(name) == f"{name} 1.0.0\n" for name in names if name not in new)
    assert (status, err) == (130, PART_WRITTEN)
    assert names[0] in new and len(new) < len(names)
    assert out == applied(*[(name, 1) for name in new], count=30)
    assert listing(project) == sorted(names + ["qelm.toml"])


def pipe_is_full(fd):
    waiting = array.array("i", [0])
    fcntl.ioctl(fd, termios.FIONREAD, waiting)
    return waiting[0] >= fcntl.fcntl(fd, F_GETPIPE_SZ)


def test_one_ctrl_c_ends_output_blocked_on_a_full_pipe(qelm, project):
    project.write("qelm.toml", config(*[f"f{i}.txt" for i in range(20000)]))
    read_end, write_end = os.pipe()  # blocking, and nobody reads it
    try:
        proc = subprocess.Popen(qelm.argv + ["config"], cwd=project.path, env=clean_env(),
                                stdin=subprocess.DEVNULL, stdout=write_end,
                                stderr=subprocess.PIPE, start_new_session=True)
        os.close(write_end)
        deadline = time.monotonic() + DEADLINE
        while not pipe_is_full(read_end):
            assert proc.poll() is None and time.monotonic() < deadline, "the pipe never filled"
            time.sleep(0.02)
        ctrl_c(proc)
        try:
            status = proc.wait(timeout=DEADLINE)
        except subprocess.TimeoutExpired:
            os.killpg(proc.pid, signal.SIGKILL)
            pytest.fail("still blocked after one Ctrl+C")
        assert (status, proc.stderr.read()) == (130, b"")
        proc.stderr.close()
    finally:
        os.close(read_end)


RUNNING_WHEN_INTERRUPTED = [
    # The checks before writing (the repository, the tag), git commit
    # (captured), then no tag.
    ("git", "commit", "", git_lines("add --all", f"commit -m {BUMPED}"),
     "rev-parse\nrev-parse\nadd\ncommit\n"),
    # The check before writing (its probe answers for the whole bump), the
    # hooks (on the terminal), then no second run and no git command.
    ("pre-commit", "run", 'run-pre-commit = "enabled"', b"Running pre-commit hooks...\n",
     "--version\nrun\n"),
]


@pytest.mark.parametrize("program, waits_in, git, shown_steps, started", RUNNING_WHEN_INTERRUPTED,
                         ids=[case[0] for case in RUNNING_WHEN_INTERRUPTED])
def test_ctrl_c_reaches_a_running_program_which_is_waited_for(
        qelm, repo, tmp_path_factory, start, program, waits_in, git, shown_steps, started):
    work = tmp_path_factory.mktemp("bin")
    log, mark = work / "log", work / "started"
    # `program waits_in` runs until it is interrupted; otherwise git is the
    # real one and pre-commit answers --version.
    script = (f'echo "$1" >> {log}\n'
              f'if [ "$1" = {waits_in} ]; then\n'
              f"  trap 'echo interrupted >> {log}; exit 130' INT\n"
              f"  touch {mark}\n"
              f"  while :; do sleep 0.05; done\n"
              f"fi\n"
              + (f'exec {shutil.which("git")} "$@"\n' if program == "git" else "exit 0\n"))
    (work / program).write_text("#!/bin/sh\n" + script)
    (work / program).chmod(0o755)
    repo.write("qelm.toml", config("VERSION", git=git))
    repo.write(".git/hooks/pre-commit", "#!/bin/sh\n")
    repo.commit_all()
    initial = head(repo)
    proc = start(qelm, "bump", "--yes", cwd=repo.path,
                 env={"PATH": f"{work}:{os.environ.get('PATH', '/usr/bin:/bin')}"})
    wait_for_file(mark, proc)
    ctrl_c(proc)
    assert finish(proc) == (130, applied(("VERSION", 1)) + shown_steps, ALL_WRITTEN)
    # It got the interrupt itself and ended; nothing was started after it.
    assert log.read_text() == started + "interrupted\n"
    assert repo.read("VERSION") == "1.0.1\n"
    assert head(repo) == initial
    assert repo.git("tag") == ""


# ---------------------------------------------------------------------------
# Limits of the system


def file_size_limit():
    # No SIGXFSZ ignored here: the command itself must not die of it.
    resource.setrlimit(resource.RLIMIT_FSIZE, (4096, 4096))


def test_file_size_limit_is_a_write_error_not_a_signal(qelm, project):
    project.write("qelm.toml", config("big.txt"))
    text = "v 1.0.0\n" + "x" * 9000 + "\n"
    project.write("big.txt", text)
    result = subprocess.run(qelm.argv + ["bump", "--yes"], cwd=project.path, env=clean_env(),
                            stdin=subprocess.DEVNULL, capture_output=True, timeout=60,
                            preexec_fn=file_size_limit)
    assert outcome(result) == (
        1, applied(count=1), f"Error: Failed to write {shown('big.txt')}: File too large\n".encode())
    assert project.read("big.txt") == text
    assert listing(project) == ["big.txt", "qelm.toml"]


def memory_limit():
    resource.setrlimit(resource.RLIMIT_AS, (2 << 30, 2 << 30))


TERABYTE = 1 << 40


def sparse(path, head_text, size):
    with open(path, "wb") as f:
        f.write(head_text)
        f.truncate(size)


def run_limited(qelm, *args, cwd):
    return subprocess.run(qelm.argv + list(args), cwd=cwd, env=clean_env(),
                          stdin=subprocess.DEVNULL, capture_output=True, timeout=60,
                          preexec_fn=memory_limit)


# "large_file" in the names: AddressSanitizer cannot run under a memory limit.
def test_large_file_too_large_to_hold_fails_to_read(qelm, project):
    project.write("qelm.toml", config("VERSION", "big.txt"))
    project.write("VERSION", "1.0.0\n")
    sparse(project / "big.txt", b"v 1.0.0\n", TERABYTE)
    try:
        result = run_limited(qelm, "bump", "--yes", cwd=project.path)
        root = os.path.realpath(project.path)
        assert outcome(result) == (
            1, b"", f"Error: Failed to read {root}/big.txt: Cannot allocate memory\n".encode())
        assert project.read("VERSION") == "1.0.0\n"
    finally:
        (project / "big.txt").unlink()


def test_large_file_configuration_too_large_to_hold_is_passed_over(qelm, project):
    sparse(project / "qelm.toml", b'current-version = "1.0.0"\n#', TERABYTE)
    project.write("pyproject.toml", '[project]\nversion = "2.0.0"\n[tool.qelm]\n')
    try:
        assert outcome(run_limited(qelm, "current", cwd=project.path)) == (0, b"2.0.0\n", b"")
        (project / "pyproject.toml").unlink()
        assert outcome(run_limited(qelm, "bump", cwd=project.path)) == (
            1, b"", b"No config found\n")
    finally:
        (project / "qelm.toml").unlink()


def test_path_holding_a_nul_is_not_found(qelm, project):
    project.write("qelm.toml", config("a.txt\\u0000junk"))
    project.write("a.txt", "1.0.0\n")
    result = qelm("bump", "--yes", cwd=project.path)
    error = "Error: File not found: " + shown("a.txt\ufffdjunk") + "\n"
    assert outcome(result) == (1, b"", error.encode())
    assert project.read("a.txt") == "1.0.0\n"


def test_non_blocking_standard_output_with_a_slow_reader(qelm, project):
    project.write("qelm.toml", config(*[f"f{i}.txt" for i in range(20000)]))
    expected = qelm("config", cwd=project.path).stdout
    assert len(expected) > 100_000  # far more than a pipe holds
    read_end, write_end = os.pipe()
    os.set_blocking(write_end, False)  # shared with qelm: the flag is the pipe's
    try:
        proc = subprocess.Popen(qelm.argv + ["config"], cwd=project.path, env=clean_env(),
                                stdin=subprocess.DEVNULL, stdout=write_end, stderr=subprocess.PIPE)
    finally:
        os.close(write_end)
    received = bytearray()
    with os.fdopen(read_end, "rb", buffering=0) as reader:
        while chunk := reader.read(4096):
            received += chunk
            time.sleep(0.002)
    assert (proc.wait(timeout=60), proc.stderr.read()) == (0, b"")
    proc.stderr.close()
    assert bytes(received) == expected


# ---------------------------------------------------------------------------
# A Python host


def test_host_ignoring_sigchld_still_sees_outside_programs_succeed(repo):
    repo.write("qelm.toml", config("VERSION", git=""))
    # git waits for a hook of its own: it needs SIGCHLD back at its default too.
    repo.write(".git/hooks/commit-msg", "#!/bin/sh\nexit 0\n")
    (repo / ".git/hooks/commit-msg").chmod(0o755)
    repo.commit_all()
    host = ("import signal, sys\n"
            "signal.signal(signal.SIGCHLD, signal.SIG_IGN)\n"
            "from qelm import cli\n"
            "status = cli(['qelm', 'bump', '--yes'])\n"
            "assert signal.getsignal(signal.SIGCHLD) == signal.SIG_IGN\n"
            "sys.exit(status)\n")
    result = run_python(host, repo.path)
    assert outcome(result) == (0, applied(("VERSION", 1)) + git_lines(
        "add --all", f"commit -m {BUMPED}", "tag -a 1.0.1 -m Release 1.0.1"), b"")
    assert head(repo).endswith(BUMPED)
    assert repo.git("tag") == "1.0.1\n"


def test_host_gets_its_own_interrupt_handler_back(project):
    project.write("qelm.toml", config())
    host = ("import signal, sys\n"
            "before = signal.getsignal(signal.SIGINT)\n"
            "from qelm import cli\n"
            "cli(['qelm', 'current'])\n"
            "assert signal.getsignal(signal.SIGINT) is before\n"
            "try:\n"
            "    signal.raise_signal(signal.SIGINT)\n"
            "except KeyboardInterrupt:\n"
            "    sys.exit(7)\n")
    result = run_python(host, project.path)
    assert outcome(result) == (7, b"1.0.0\n", b"")


def start_host(code, cwd, env=None):
    """A Python host running `code` in a process group of its own."""
    return subprocess.Popen([sys.executable, "-c", code], cwd=cwd, env=clean_env(env),
                            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, start_new_session=True)


def test_ctrl_c_reaches_a_host_loop_as_keyboard_interrupt(repo, tmp_path_factory, slow_fsync):
    repo.write("qelm.toml", config("VERSION", git=""))
    repo.commit_all()
    initial = head(repo)
    disk = HeldDisk(slow_fsync, tmp_path_factory.mktemp("disk"))
    # A host that bumps for ever, until Ctrl+C.
    host = ("import signal, sys\n"
            "from qelm import cli\n"
            "runs = 0\n"
            "try:\n"
            "    while True:\n"
            "        runs += 1\n"
            "        cli(['qelm', 'bump', '--yes'])\n"
            "except KeyboardInterrupt:\n"
            "    assert signal.getsignal(signal.SIGINT) is signal.default_int_handler\n"
            "    sys.exit(10 + runs)\n")
    proc = start_host(host, repo.path, disk.env)
    status, out, err = ctrl_c_while_flushing(proc, disk)
    # Stopped in the first run, with the one line; no traceback.
    assert (status, out, err) == (11, applied(("VERSION", 1)), ALL_WRITTEN)
    assert head(repo) == initial


def test_a_hosts_own_interrupt_handler_runs_once_after_the_call(project, tmp_path_factory,
                                                                slow_fsync):
    project.write("qelm.toml", config("VERSION"))
    project.write("VERSION", "1.0.0\n")
    disk = HeldDisk(slow_fsync, tmp_path_factory.mktemp("disk"))
    host = ("import signal, sys\n"
            "from qelm import cli\n"
            "seen = []\n"
            "def handler(signum, frame):\n"
            "    seen.append(signum)\n"
            "signal.signal(signal.SIGINT, handler)\n"
            "status = cli(['qelm', 'bump', '--yes'])\n"
            "assert signal.getsignal(signal.SIGINT) is handler\n"
            "sys.exit(f'{status} {seen}')\n")
    proc = start_host(host, project.path, disk.env)
    status, out, err = ctrl_c_while_flushing(proc, disk)
    assert (status, out, err) == (1, applied(("VERSION", 1)), ALL_WRITTEN + b"130 [2]\n")


# A thread of the host cannot run Python code while `cli` holds the
# interpreter; what it would send, a SIGINT to the host process alone (not to
# its group), is sent here by the hooks themselves, from outside the process.
def test_a_sigint_to_the_host_alone_during_the_hooks_stops_the_git_steps(repo, tmp_path_factory):
    work = tmp_path_factory.mktemp("bin")
    log = work / "log"
    # The hook runner is qelm's child: $PPID is the host. It goes on to the
    # end after the interrupt, which only the host got.
    (work / "pre-commit").write_text(
        "#!/bin/sh\n"
        '[ "$1" = run ] || exit 0\n'
        "kill -INT $PPID\n"
        f"echo hooks ran to the end >> {log}\n")
    (work / "pre-commit").chmod(0o755)
    repo.write("qelm.toml", config("VERSION", git='run-pre-commit = "enabled"'))
    repo.write(".git/hooks/pre-commit", "#!/bin/sh\n")
    repo.commit_all()
    initial = head(repo)
    host = ("import sys\n"
            "from qelm import cli\n"
            "try:\n"
            "    cli(['qelm', 'bump', '--yes'])\n"
            "except KeyboardInterrupt:\n"
            "    sys.exit(5)\n")
    proc = start_host(host, repo.path,
                      {"PATH": f"{work}:{os.environ.get('PATH', '/usr/bin:/bin')}"})
    status, out, err = finish(proc)
    assert (status, out, err) == (5, applied(("VERSION", 1)) + b"Running pre-commit hooks...\n"
                                  b"pre-commit hooks passed.\n", ALL_WRITTEN)
    assert log.read_text() == "hooks ran to the end\n"
    assert repo.read("VERSION") == "1.0.1\n"
    assert head(repo) == initial
