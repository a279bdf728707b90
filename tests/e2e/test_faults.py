"""Faults and bad input through both commands: nothing is lost, nothing hangs.

Covered elsewhere: a write failing part-way, a listed directory, a listed
link and invalid UTF-8 in a listed file (test_bump.py); SIGTERM and SIGHUP
while the review screen is up (test_review_pty.py).
"""

import os
import resource
import shutil
import signal
import stat
import subprocess
import tempfile
import time

import pytest

from conftest import clean_env
from test_bump import BUMPED, applied, config, git_lines, head, outcome, repo, shown  # noqa: F401


def run(qelm, *args, cwd, env=None, **options):
    """Like qelm(...), with subprocess options such as preexec_fn or stdout."""
    options.setdefault("stdout", subprocess.PIPE)
    return subprocess.run(qelm.argv + list(args), cwd=cwd, env=clean_env(env),
                          stdin=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=60,
                          **options)


def small_files_only():
    # Writes past 4 KiB fail with EFBIG; SIGXFSZ would kill instead, and an
    # ignored signal stays ignored across exec.
    signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
    resource.setrlimit(resource.RLIMIT_FSIZE, (4096, 4096))


def test_write_failing_through_a_link_keeps_target_and_link(qelm, project):
    project.write("qelm.toml", config("link.txt"))
    text = "v 1.0.0\n" + "x" * 9000 + "\n"
    project.write("real/t.txt", text)
    (project / "link.txt").symlink_to("real/t.txt")
    result = run(qelm, "bump", "--yes", cwd=project.path, preexec_fn=small_files_only)
    assert outcome(result) == (
        1, applied(count=1), f"Error: Failed to write {shown('link.txt')}: File too large\n".encode())
    assert project.read("real/t.txt") == text
    assert os.readlink(project / "link.txt") == "real/t.txt"
    # The temporary file sat beside the target and is gone.
    assert sorted(os.listdir(project.path)) == ["link.txt", "qelm.toml", "real"]
    assert os.listdir(project / "real") == ["t.txt"]


def make_dangling_link(path):
    path.symlink_to("nowhere")


def make_link_loop(path):
    path.symlink_to(path.name)


def make_fifo(path):
    os.mkfifo(path)


def make_device_link(path):
    path.symlink_to("/dev/null")


@pytest.mark.parametrize(
    "make, error",
    [
        (make_dangling_link, "File not found: " + shown("target")),
        (make_link_loop, "File not found: " + shown("target")),
        # Read without waiting for a writer.
        (make_fifo, "Failed to read {root}/target: Not a regular file"),
        (make_device_link, "Failed to read {root}/target: Not a regular file"),
    ],
    ids=["dangling_link", "link_loop", "fifo", "device"],
)
def test_listed_file_that_cannot_hold_text(qelm, project, make, error):
    project.write("qelm.toml", config("VERSION", "target"))
    project.write("VERSION", "1.0.0\n")
    make(project / "target")
    result = run(qelm, "bump", "--yes", cwd=project.path)
    root = os.path.realpath(project.path)
    assert outcome(result) == (1, b"", f"Error: {error.format(root=root)}\n".encode())
    assert project.read("VERSION") == "1.0.0\n"
    mode = os.lstat(project / "target").st_mode
    assert stat.S_ISFIFO(mode) if make is make_fifo else stat.S_ISLNK(mode)


def test_nul_bytes_in_a_listed_file_stay(qelm, project):
    project.write("qelm.toml", config("data.bin"))
    project.write("data.bin", b"\x00head\x00\nv 1.0.0\x00tail\r\n\x00")
    result = run(qelm, "bump", "--yes", cwd=project.path)
    assert outcome(result) == (0, applied(("data.bin", 2)), b"")
    assert (project / "data.bin").read_bytes() == b"\x00head\x00\nv 1.0.1\x00tail\n\x00"


PYPROJECT = b'[project]\nversion = "2.0.0"\n[tool.qelm]\n'
CARGO = b'[package]\nversion = "3.0.0"\n[package.metadata.qelm]\n'


@pytest.mark.parametrize(
    "files, current",
    [
        # An unusable source is passed over for the next one.
        ({"qelm.toml": b'current-version = "1.0.0"\n# caf\xe9\n', "pyproject.toml": PYPROJECT},
         b"2.0.0\n"),
        ({"qelm.toml": b'current-version = "1.0.0\x00"\n', "pyproject.toml": PYPROJECT},
         b"2.0.0\n"),
        ({"qelm.toml": b'current-version = "1.0.0"\n\x00 = 1\n', "pyproject.toml": PYPROJECT},
         b"2.0.0\n"),
        ({"package.json": b'{"version": "1.0.0\xff", "qelm": {}}', "Cargo.toml": CARGO},
         b"3.0.0\n"),
        ({"package.json": b'{"version": "1.0.0\x00", "qelm": {}}', "Cargo.toml": CARGO},
         b"3.0.0\n"),
        # Escaped, a NUL is just a character of the text; printed, it shows
        # as U+FFFD like any control character.
        ({"package.json": b'{"version": "1.0.0\\u0000", "qelm": {}}'}, b"1.0.0\xef\xbf\xbd\n"),
        ({"qelm.toml": b'current-version = "1.0.0\\u0000"\n'}, b"1.0.0\xef\xbf\xbd\n"),
    ],
    ids=["toml_invalid_utf8", "toml_nul_in_string", "toml_nul_key", "json_invalid_utf8",
         "json_nul_in_string", "json_escaped_nul", "toml_escaped_nul"],
)
def test_nul_and_invalid_utf8_in_configuration(qelm, project, files, current):
    for name, text in files.items():
        project.write(name, text)
    assert outcome(run(qelm, "current", cwd=project.path)) == (0, current, b"")


def test_escaped_nul_shows_escaped_in_config(qelm, project):
    project.write("qelm.toml", 'current-version = "1.0.0\\u0000"\n[[file]]\nsrc = "a\\u0001"\n')
    result = run(qelm, "config", cwd=project.path)
    assert result.returncode == 0
    lines = result.stdout.splitlines()
    assert lines[0] == b'current-version = "1.0.0\\u0000"'
    assert lines[-2] == b'src = "a\\u0001"'


LARGE = 300 * 1024 * 1024


def wait_with_usage(proc, timeout):
    """The exit status and resource usage of `proc` alone, or a kill after `timeout` seconds."""
    deadline = time.monotonic() + timeout
    while True:
        pid, status, usage = os.wait4(proc.pid, os.WNOHANG)
        if pid:
            proc.returncode = os.waitstatus_to_exitcode(status)
            return usage
        if time.monotonic() > deadline:
            proc.kill()
            pytest.fail("still running after %d s" % timeout)
        time.sleep(0.05)


@pytest.fixture
def large_file(project):
    """A file of LARGE bytes in one line, holding 1.0.0 at both ends; removed afterwards."""
    path = project / "big.txt"
    with open(path, "wb") as f:
        f.write(b"v 1.0.0 ")
        f.write(b"x" * LARGE)
        f.write(b" 1.0.0")
    yield path
    path.unlink()


def test_large_file_in_one_line(qelm, project, large_file):
    """Rewritten in seconds, in a few copies' worth of memory."""
    project.write("qelm.toml", config("big.txt"))
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        proc = subprocess.Popen(qelm.argv + ["bump", "--yes"], cwd=project.path,
                                env=clean_env(), stdin=subprocess.DEVNULL, stdout=out, stderr=err)
        usage = wait_with_usage(proc, timeout=120)
        out.seek(0)
        err.seek(0)
        assert (proc.returncode, out.read(), err.read()) == (0, applied(("big.txt", 1)), b"")
    assert usage.ru_maxrss * 1024 < 5 * LARGE
    assert os.path.getsize(large_file) == LARGE + 14
    with open(large_file, "rb") as f:
        assert f.read(8) == b"v 1.0.1 "
        f.seek(-6, os.SEEK_END)
        assert f.read() == b" 1.0.1"


def close_stdout():
    os.close(1)


@pytest.mark.parametrize(
    "words",
    [["config"], ["current"], ["bump", "--yes"]],
    ids=["config", "current", "bump"],
)
def test_standard_output_closed(qelm, repo, words):
    # Nothing printed can go anywhere, and nothing may land in a file that
    # took descriptor 1 meanwhile.
    repo.write("qelm.toml", config("VERSION", git=""))
    repo.commit_all()
    result = run(qelm, *words, cwd=repo.path, stdout=None, preexec_fn=close_stdout)
    assert (result.returncode, result.stderr) == (0, b"")
    bumped = words[0] == "bump"
    assert repo.read("VERSION") == ("1.0.1\n" if bumped else "1.0.0\n")
    assert repo.read("qelm.toml") == config("VERSION", git="")
    assert head(repo).endswith(BUMPED if bumped else "initial")
    assert repo.git("tag") == ("1.0.1\n" if bumped else "")
    assert repo.git("status", "--porcelain") == ""


@pytest.mark.parametrize(
    "words",
    [["config"], ["bump", "--yes"]],
    ids=["config", "bump"],
)
def test_broken_pipe(qelm, repo, words):
    # Every write to standard output fails with EPIPE: the command still
    # does all of its work.
    repo.write("qelm.toml", config("VERSION", git=""))
    repo.commit_all()
    read_end, write_end = os.pipe()
    os.close(read_end)
    try:
        result = run(qelm, *words, cwd=repo.path, stdout=write_end)
    finally:
        os.close(write_end)
    assert (result.returncode, result.stderr) == (0, b"")
    if words[0] == "bump":
        assert repo.read("VERSION") == "1.0.1\n"
        assert head(repo).endswith(BUMPED)
        assert repo.git("tag") == "1.0.1\n"


def test_config_piped_into_head(qelm, project):
    entries = [f"f{i}.txt" for i in range(20000)]  # far more than a pipe holds
    project.write("qelm.toml", config(*entries))
    command = " ".join(f"'{word}'" for word in qelm.argv)
    result = subprocess.run(
        ["bash", "-c", f"set -o pipefail; {command} config | head -c 10"],
        cwd=project.path, env=clean_env(), stdin=subprocess.DEVNULL, capture_output=True,
        timeout=60)
    assert outcome(result) == (0, b'current-ve', b"")


def stand_in(directory, name, script):
    """An executable `name` in `directory` running the shell `script`."""
    path = directory / name
    path.write_text("#!/bin/sh\n" + script)
    path.chmod(0o755)


KILLED_BY_SIGNAL = [
    ("git", '[ "$1" = commit ] && kill -9 $$\nexec {git} "$@"\n', "",
     git_lines("add --all", f"commit -m {BUMPED}"), "git commit failed: "),
    ("gh", "kill -9 $$\n", 'actions = ["branch", "add-all", "commit", "push", "pr"]',
     git_lines("checkout -b release/1.0.1", "add --all", f"commit -m {BUMPED}",
               "push -u origin release/1.0.1")
     + f'Running: gh pr create --title "{BUMPED}" --body ""\n'.encode(),
     "gh pr create failed: "),
    ("pre-commit", '[ "$1" = --version ] && exit 0\nkill -9 $$\n', 'run-pre-commit = "enabled"',
     b"Running pre-commit hooks...\npre-commit hooks failed, running again...\n",
     "pre-commit hooks failed twice, aborting bump"),
]


@pytest.mark.parametrize("name, script, git, output, error", KILLED_BY_SIGNAL,
                         ids=[case[0] for case in KILLED_BY_SIGNAL])
def test_outside_program_killed_by_a_signal(qelm, repo, tmp_path_factory, name, script, git,
                                            output, error):
    bin_dir = tmp_path_factory.mktemp("bin")
    stand_in(bin_dir, name, script.replace("{git}", shutil.which("git")))
    repo.write("qelm.toml", config("VERSION", git=git))
    repo.write(".git/hooks/pre-commit", "#!/bin/sh\n")
    repo.commit_all()
    if name == "gh":
        repo.origin()
    initial = head(repo)
    env = {"PATH": f"{bin_dir}:{os.environ.get('PATH', '/usr/bin:/bin')}"}
    result = run(qelm, "bump", "--yes", cwd=repo.path, env=env)
    assert outcome(result) == (1, applied(("VERSION", 1)) + output, f"Error: {error}\n".encode())
    assert repo.read("VERSION") == "1.0.1\n"
    if name != "gh":
        assert head(repo) == initial


HUGE_PATH = "a/" * (4 << 20) + "x"  # 8 MiB
# Room for the interpreter and a few copies of the text; taking the path
# apart would cost some fifty bytes a byte.
ROOM = 320 << 20


def little_room():
    resource.setrlimit(resource.RLIMIT_AS, (ROOM, ROOM))


# The sanitizers' runtime needs room of its own: shadow memory beyond any
# address-space limit, descriptors beyond a limit of 4.
SANITIZED = "ASAN_OPTIONS" in os.environ


@pytest.mark.skipif(SANITIZED, reason="AddressSanitizer maps its shadow memory past any "
                    "address-space limit")
@pytest.mark.parametrize("words, expected", [
    (["bump", "--yes"], ("stderr", b"No config found\n")),
    (["check"], ("stdout", b"  qelm.toml: qelm.toml: passed over: `file[0].src`: longer than "
                           b"the system's path limit (4096 bytes)\n")),
])
def test_src_longer_than_any_path(qelm, project, words, expected):
    """Refused before it is taken apart, in little more memory than its text."""
    project.write("qelm.toml", f'current-version = "1.0.0"\n[[file]]\nsrc = "{HUGE_PATH}"\n')
    result = run(qelm, *words, cwd=project.path, preexec_fn=little_room)
    assert result.returncode == 1
    stream, text = expected
    assert text in getattr(result, stream)


def no_spare_descriptors():
    # The standard three and one more: the lock takes it, so the
    # configuration cannot be read again under it.
    resource.setrlimit(resource.RLIMIT_NOFILE, (4, 4))


@pytest.mark.skipif(SANITIZED, reason="the sanitizers' runtime opens descriptors of its own "
                    "past a limit of 4")
@pytest.mark.parametrize("words", [["bump", "--yes"], ["bump", "--dry-run"]])
def test_too_many_open_files_is_said(qelm, project, words):
    project.write("qelm.toml", config("f.txt"))
    project.write("f.txt", "v 1.0.0\n")
    result = run(qelm, *words, cwd=project.path, preexec_fn=no_spare_descriptors)
    assert (result.returncode, result.stdout, result.stderr) == (1, b"", (
        f"Error: Failed to read {os.path.realpath(project / 'qelm.toml')}: "
        "Too many open files\n").encode())
    assert project.read("f.txt") == "v 1.0.0\n"
