"""Faults while the files are written, through both commands: kill -9 at
random points, a full file system, a file size limit, another user's
permissions, a bind-mounted file, and a file edited while the review screen
is up. Each checks the file contents and the directory listing afterwards.

QELM_FAULT_RUNS sets the number of killed runs per case (10 by default;
`make faults` runs 200).
"""

import collections
import os
import pathlib
import random
import resource
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import time

import pytest

from conftest import clean_env, preload_env
from test_bump import applied, config, outcome, shown
from test_review_pty import SHOW_CURSOR, review  # noqa: F401

RUNS = int(os.environ.get("QELM_FAULT_RUNS", "10"))
NOBODY = 65534
needs_root = pytest.mark.skipif(os.geteuid() != 0, reason="needs root (mount, another user)")


def start(qelm, cwd, preexec_fn=None, env=None):
    return subprocess.Popen(qelm.argv + ["bump", "--yes"], cwd=cwd, env=clean_env(env),
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL, preexec_fn=preexec_fn)


def assert_listing(directory, expected):
    """Asserts that `directory` holds just `expected`. A run killed outright
    in the instant between naming a new file and renaming it leaves the name
    to qelm's helper process, which removes it once it sees the run gone: the
    listing is given a few seconds to settle. Returns " + helper" where a
    name was still there at first."""
    deadline = time.monotonic() + 5
    first = True
    while True:
        extra = sorted(set(os.listdir(directory)) - set(expected))
        if not extra or time.monotonic() > deadline:
            break
        first = False
        time.sleep(0.01)
    assert set(expected) <= set(os.listdir(directory))
    assert extra == [], extra
    return "" if first else " + helper"


def kill_at_random_points(qelm, cwd, reset, check, seed, sig=signal.SIGKILL, env=None):
    """Runs the bump RUNS times, each sent `sig` after a random part of a
    whole run's time; `check` sorts each outcome. A last run, not killed,
    must leave nothing behind. Returns the counts."""
    reset()
    began = time.monotonic()
    assert start(qelm, cwd, env=env).wait(timeout=120) == 0
    duration = time.monotonic() - began
    chance = random.Random(seed)
    counts = collections.Counter()
    for _ in range(RUNS):
        reset()
        proc = start(qelm, cwd, env=env)
        time.sleep(chance.uniform(0, duration))
        proc.send_signal(sig)
        proc.wait(timeout=120)
        counts[check()] += 1
    print(f"\n{qelm.name}, {signal.Signals(sig).name}: {dict(counts)} in {RUNS} runs")
    if sig != signal.SIGKILL:  # the signal handler removes its names itself
        assert not [kind for kind in counts if kind.endswith("helper")]
    reset()
    assert start(qelm, cwd, env=env).wait(timeout=120) == 0
    assert not check().endswith("helper")
    return counts


def version_file(version, filler_lines):
    return "".join(f"row {i} lorem ipsum\n" for i in range(filler_lines)) + f"v {version}\n"


def many_files(project, count):
    """A project of `count` files; returns its reset and check functions."""
    names = [f"f{i:03d}.txt" for i in range(count)]
    project.write("qelm.toml", config(*names))
    old, new = version_file("1.0.0", 40), version_file("1.0.1", 40)

    def reset():
        for name in names:
            project.write(name, old)

    def check():
        contents = collections.Counter(project.read(name) for name in names)
        assert set(contents) <= {old, new}  # no file half-written
        kind = "all new" if contents[new] == len(names) else (
            "all old" if contents[old] == len(names) else "some new")
        return kind + assert_listing(project.path, names + ["qelm.toml"])

    return reset, check


@pytest.mark.parametrize("sig", [signal.SIGKILL, signal.SIGTERM], ids=["kill", "term"])
def test_kill_over_many_files(qelm, project, sig):
    reset, check = many_files(project, 200)
    kill_at_random_points(qelm, project.path, reset, check, seed=1, sig=sig)


def build_shim(tmp_path_factory, name):
    """Builds shims/{name}.c into a preload library; returns its path."""
    library = tmp_path_factory.mktemp("shim") / f"{name}.so"
    source = pathlib.Path(__file__).parent / "shims" / f"{name}.c"
    subprocess.run(["cc", "-shared", "-fPIC", "-o", str(library), str(source), "-ldl"],
                   check=True)
    return str(library)


@pytest.fixture(scope="session")
def no_unnamed_files(tmp_path_factory):
    """A preload library that refuses O_TMPFILE, as some file systems do."""
    return build_shim(tmp_path_factory, "no_tmpfile")


def test_kill_between_naming_and_renaming(qelm, project, tmp_path_factory):
    # The rename of the named new content never returns: the kill lands
    # while the name exists, where no handler runs, so only the helper can
    # remove it. The kill goes to qelm's whole process group, as a shell's
    # or a CI runner's would.
    project.write("qelm.toml", config("f.txt"))
    project.write("f.txt", "v 1.0.0\n")
    proc = start(qelm, project.path, preexec_fn=os.setsid,
                 env=preload_env(build_shim(tmp_path_factory, "held_rename")))
    deadline = time.monotonic() + 20
    while not [name for name in os.listdir(project.path) if name.startswith(".qelm-")]:
        assert proc.poll() is None and time.monotonic() < deadline
        time.sleep(0.01)
    os.killpg(proc.pid, signal.SIGKILL)
    proc.wait()
    assert_listing(project.path, ["f.txt", "qelm.toml"])
    assert project.read("f.txt") == "v 1.0.0\n"


@pytest.mark.parametrize("sig", [signal.SIGKILL, signal.SIGTERM, signal.SIGHUP],
                         ids=["kill", "term", "hup"])
def test_ending_signal_without_unnamed_files(qelm, project, no_unnamed_files, sig):
    # Every new content is named from the start (up to 100 at once here);
    # the signal handler, or for SIGKILL the helper, removes them all.
    reset, check = many_files(project, 100)
    kill_at_random_points(qelm, project.path, reset, check, seed=4, sig=sig,
                          env=preload_env(no_unnamed_files))


def test_kill_over_one_large_file(qelm, project):
    project.write("qelm.toml", config("big.txt"))
    filler = "x" * 99 + "\n"
    size = 20 * 1024 * 1024 // len(filler)
    old = "v 1.0.0\n" + filler * size + "v 1.0.0\n"
    new = old.replace("1.0.0", "1.0.1")

    def check():
        text = project.read("big.txt")
        assert text in (old, new)
        return ("new" if text == new else "old") + assert_listing(project.path,
                                                                  ["big.txt", "qelm.toml"])

    kill_at_random_points(qelm, project.path, lambda: project.write("big.txt", old), check,
                          seed=2)


def test_kill_over_a_hard_linked_file(qelm, project):
    # Rewritten in place: a kill may leave it part old, part new, but then
    # the copy of the old content is beside it, complete.
    project.write("qelm.toml", config("f.txt"))
    old = version_file("1.0.0", 100000)
    new = old.replace("1.0.0", "1.0.1")
    backup = project / "f.txt.qelm-backup"

    def reset():
        backup.unlink(missing_ok=True)
        project.write("f.txt", old)
        if not (project / "twin.txt").exists():
            os.link(project / "f.txt", project / "twin.txt")

    def check():
        text = project.read("f.txt")
        names = ["f.txt", "qelm.toml", "twin.txt"]
        if backup.exists():
            assert backup.read_text() == old  # named only once complete
            names.append("f.txt.qelm-backup")
        else:
            assert text in (old, new)
        assert sorted(os.listdir(project.path)) == sorted(names)  # rewritten in place, no temporary
        assert os.stat(project / "f.txt").st_nlink == 2
        kind = "new" if text == new else "old" if text == old else "mixed"
        return kind + (" with the copy" if backup.exists() else "")

    kill_at_random_points(qelm, project.path, reset, check, seed=3)


@pytest.fixture
def small_fs(tmp_path):
    """A 1 MiB tmpfs, mounted for the test."""
    if os.geteuid() != 0:
        pytest.skip("mounting a file system needs root")
    mount = tmp_path / "fs"
    mount.mkdir()
    subprocess.run(["mount", "-t", "tmpfs", "-o", "size=1m", "tmpfs", str(mount)], check=True)
    yield mount
    subprocess.run(["umount", str(mount)], check=True)


def size_limit():
    signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
    resource.setrlimit(resource.RLIMIT_FSIZE, (100 * 1024, 100 * 1024))


@pytest.mark.parametrize("linked", [False, True], ids=["renamed", "hard_linked"])
@pytest.mark.parametrize("limit", ["full_disk", "ulimit"])
def test_no_room_for_the_new_content(qelm, tmp_path, small_fs, limit, linked):
    root = small_fs
    (root / "qelm.toml").write_text(config("a.txt", "big.txt"))
    (root / "a.txt").write_text("v 1.0.0\n")
    big = "v 1.0.0\n" + "x" * (300 * 1024) + "\n"
    (root / "big.txt").write_text(big)
    names = ["a.txt", "big.txt", "qelm.toml"]
    if linked:
        os.link(root / "big.txt", root / "twin.txt")
        names.append("twin.txt")
    preexec_fn = None
    if limit == "full_disk":
        free = os.statvfs(root).f_bavail * os.statvfs(root).f_frsize
        (root / "filler").write_bytes(b"\0" * (free - 100 * 1024))
        names.append("filler")
        error = "No space left on device"
    else:
        preexec_fn = size_limit
        error = "File too large"
    result = subprocess.run(qelm.argv + ["bump", "--yes"], cwd=root, env=clean_env(),
                            stdin=subprocess.DEVNULL, capture_output=True, timeout=60,
                            preexec_fn=preexec_fn)
    assert outcome(result) == (
        1, applied(("a.txt", 1), count=2),
        f"Error: Failed to write {shown('big.txt')}: {error}\n".encode())
    assert (root / "a.txt").read_text() == "v 1.0.1\n"
    assert (root / "big.txt").read_text() == big
    assert sorted(os.listdir(root)) == sorted(names)


# The Python command's interpreter may live where another user cannot read
# (root's home): it is loaded first, then gives up root.
DROP_AND_RUN = (
    "import os, sys\n"
    "from qelm import main\n"
    f"os.setgroups([]); os.setgid({NOBODY}); os.setuid({NOBODY})\n"
    "sys.argv = ['qelm'] + sys.argv[1:]\n"
    "sys.exit(main())\n"
)


def as_nobody(qelm, *args, cwd):
    if qelm.name == "native":
        argv = ["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups",
                *qelm.argv]
    else:
        argv = [sys.executable, "-c", DROP_AND_RUN]
    return subprocess.run(argv + list(args), cwd=cwd, env=clean_env(),
                          stdin=subprocess.DEVNULL, capture_output=True, timeout=60)


@pytest.fixture
def shared_dir():
    """A directory every user may enter, with the project in "p"."""
    top = tempfile.mkdtemp(prefix="qelm-perm-")
    os.chmod(top, 0o755)
    project = os.path.join(top, "p")
    os.mkdir(project)
    yield project
    for dirpath, _, _ in os.walk(top):
        os.chmod(dirpath, 0o755)
    shutil.rmtree(top)


def set_up(project, dir_mode, file_mode, name):
    with open(os.path.join(project, "qelm.toml"), "w") as f:
        f.write(config(name))
    path = os.path.join(project, name)
    with open(path, "w") as f:
        f.write("v 1.0.0\n")
    os.chmod(path, file_mode)
    os.chmod(project, dir_mode)
    return path


@needs_root
@pytest.mark.parametrize(
    "dir_mode, file_mode, status, error",
    [
        # A rename would work; a plain write would not.
        (0o777, 0o444, 1, "Permission denied"),
        # The file may be written, its directory takes no new file.
        (0o555, 0o666, 0, None),
        # A sticky directory of another user: the rename is refused (EPERM).
        (0o1777, 0o666, 0, None),
    ],
    ids=["read_only_file", "read_only_directory", "sticky_directory"],
)
def test_permissions_of_another_user(qelm, shared_dir, dir_mode, file_mode, status, error):
    name = f"v-{os.path.basename(os.path.dirname(shared_dir))}.txt"
    path = set_up(shared_dir, dir_mode, file_mode, name)
    result = as_nobody(qelm, "bump", "--yes", cwd=shared_dir)
    if error:
        expected = (1, applied(count=1), f"Error: Failed to write {shown(name)}: {error}\n".encode())
    else:
        expected = (0, applied((name, 1)), b"")
    assert outcome(result) == expected
    with open(path) as f:
        assert f.read() == ("v 1.0.0\n" if error else "v 1.0.1\n")
    st = os.stat(path)
    assert (st.st_uid, stat.S_IMODE(st.st_mode)) == (0, file_mode)
    assert sorted(os.listdir(shared_dir)) == sorted([name, "qelm.toml"])
    # The copy of the old content (in /var/tmp for the read-only directory) is gone.
    assert [entry for entry in os.listdir("/var/tmp") if entry.endswith(name)] == []


@needs_root
def test_bind_mounted_file_is_written_in_place(qelm, project, tmp_path_factory):
    # The rename fails with EBUSY on a mount point.
    source = tmp_path_factory.mktemp("outside") / "source.txt"
    source.write_text("v 1.0.0\n")
    project.write("qelm.toml", config("f.txt"))
    project.write("f.txt", "")
    subprocess.run(["mount", "--bind", str(source), str(project / "f.txt")], check=True)
    try:
        result = qelm("bump", "--yes", cwd=project.path)
        assert outcome(result) == (0, applied(("f.txt", 1)), b"")
        assert project.read("f.txt") == "v 1.0.1\n"
    finally:
        subprocess.run(["umount", str(project / "f.txt")], check=True)
    assert source.read_text() == "v 1.0.1\n"
    assert sorted(os.listdir(project.path)) == ["f.txt", "qelm.toml"]


@needs_root
@pytest.mark.parametrize("target, status, error", [
    # Names can be made there but never removed: nothing temporary is named.
    (".", 0, None),
    # Only appending is allowed: refused as a plain write would be.
    ("f.txt", 1, "Operation not permitted"),
], ids=["directory", "file"])
def test_append_only(qelm, project, target, status, error):
    project.write("qelm.toml", config("f.txt"))
    project.write("f.txt", "v 1.0.0\n")
    flagged = project / target
    if subprocess.run(["chattr", "+a", str(flagged)], capture_output=True).returncode != 0:
        pytest.skip("the file system here has no append-only flag")
    try:
        result = qelm("bump", "--yes", cwd=project.path)
    finally:
        subprocess.run(["chattr", "-a", str(flagged)], check=True)
    if error:
        expected = (1, applied(count=1), f"Error: Failed to write {shown('f.txt')}: {error}\n".encode())
    else:
        expected = (0, applied(("f.txt", 1)), b"")
    assert outcome(result) == expected
    assert project.read("f.txt") == ("v 1.0.0\n" if error else "v 1.0.1\n")
    assert sorted(os.listdir(project.path)) == ["f.txt", "qelm.toml"]
    assert [entry for entry in os.listdir("/var/tmp") if entry.endswith("-f.txt")] == []


def test_file_edited_during_the_review(review, project):
    run = review()
    # A line inserted above b.txt's version line while the screen is up.
    project.write("b.txt", "name = demo\ny\nb 1.0.0\n")
    run.send("\r")
    assert run.finish() == 1
    assert run.tail() == SHOW_CURSOR + applied(("a.txt", 1), ("a.txt", 3), count=3) + (
        f"Error: {shown('b.txt')} changed since it was read; nothing written to it\n".encode())
    assert project.read("a.txt") == "a 1.0.1\nx\nc 1.0.1\n"
    assert project.read("b.txt") == "name = demo\ny\nb 1.0.0\n"
    assert sorted(os.listdir(project.path)) == [".git", "a.txt", "b.txt", "qelm.toml"]
