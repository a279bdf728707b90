"""Faults while the files are written, through both commands: kill -9 at
random points, a full file system, a file size limit, another user's
permissions, a bind-mounted file, and a file edited while the review screen
is up. Each checks the file contents and the directory listing afterwards.

QELM_FAULT_RUNS sets the number of killed runs per case (10 by default;
`make faults` runs 200).
"""

import os
import pathlib
import random
import re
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
from fault_tally import Renewed, Seen, Tally
from test_bump import applied, config, outcome, shown
from test_review_pty import PREVIEW_TITLE, SHOW_CURSOR, PtyRun, review  # noqa: F401
from test_signals import (HeldDisk, SHIMS, build_preload, finish, slow_fsync,  # noqa: F401
                          start as start_job)

RUNS = int(os.environ.get("QELM_FAULT_RUNS", "10"))
# A time (seconds since the epoch) after which no kill loop starts another
# run: the counts then say how many runs each loop made.
DEADLINE = float(os.environ.get("QELM_FAULT_DEADLINE", "inf"))
NOBODY = 65534
needs_root = pytest.mark.skipif(os.geteuid() != 0, reason="needs root (mount, another user)")


def default_signals():
    # An ignored signal stays ignored across exec, and qelm rightly leaves
    # it so: under nohup every SIGHUP sent here would be lost.
    for sig in (signal.SIGHUP, signal.SIGTERM):
        signal.signal(sig, signal.SIG_DFL)


def start(qelm, cwd, preexec_fn=default_signals, env=None):
    return subprocess.Popen(qelm.argv + ["bump", "--yes"], cwd=cwd, env=clean_env(env),
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL, preexec_fn=preexec_fn)


NEW_NAME = re.compile(r"^\.(.+)\.qelm-new-[a-z0-9]{12}$")


def listing(directory, expected):
    """How `directory` stands against `expected`: the expected names gone
    (removed), the extra names other than a new name of one of those files
    (stray), and such new names (left: a run killed outright in the instant
    between naming a new content and renaming it may leave one; the next run
    that writes that file removes it)."""
    present = set(os.listdir(directory))
    extra = sorted(present - set(expected))
    left = [name for name in extra if (m := NEW_NAME.match(name)) and m.group(1) in expected]
    stray = [name for name in extra if name not in left]
    return len(set(expected) - present), stray, left


def kill_at_random_points(qelm, cwd, reset, check, seed, case, sig=signal.SIGKILL, env=None,
                          restore=None):
    """Runs the bump RUNS times, each sent `sig` after a random part of a
    whole run's time; `check` tells what each run left (a Seen). After a run
    that left new names, the listed files are put back where they are
    (`restore`, else `reset`: either must leave other names alone) and a bump
    run to its end, which must remove those names. A last run, not killed,
    must leave nothing behind. Returns the counts (fault_tally.Tally)."""
    reset()
    began = time.monotonic()
    assert start(qelm, cwd, env=env).wait(timeout=120) == 0
    duration = time.monotonic() - began
    chance = random.Random(seed)
    tally = Tally(case, qelm.name, sig)
    for _ in range(RUNS):
        if time.time() > DEADLINE:
            break
        reset()
        proc = start(qelm, cwd, env=env)
        time.sleep(chance.uniform(0, duration))
        proc.send_signal(sig)
        status = proc.wait(timeout=120)
        seen = check()
        tally.add(seen, killed=status != 0)
        if seen.left:
            (restore or reset)()
            assert start(qelm, cwd, env=env).wait(timeout=120) == 0
            tally.removed_next(sum(not os.path.lexists(os.path.join(cwd, name))
                                   for name in seen.left))
    tally.finish()
    reset()
    assert start(qelm, cwd, env=env).wait(timeout=120) == 0
    assert check().left == []
    return tally


def version_file(version, filler_lines):
    return "".join(f"row {i} lorem ipsum\n" for i in range(filler_lines)) + f"v {version}\n"


@pytest.fixture
def many_files(project):
    """A project of `count` files, and files of the user's own with names
    like the writer's, made afresh for every run (Renewed); returns its reset,
    check and restore (the listed files put back in place) functions."""
    made = []

    def make(count):
        names = [f"f{i:03d}.txt" for i in range(count)]
        own = [".qelm-config", ".qelm-a1b2c3", ".f.txt.qelm-new-ab3xy9k2m4q1"]
        old, new = version_file("1.0.0", 40), version_file("1.0.1", 40)

        def fill(path):
            (path / "qelm.toml").write_text(config(*names))
            for name in own:
                (path / name).write_text("the user's own\n")
            for name in names:
                (path / name).write_text(old)

        def check():
            contents = [project.read(name) for name in names if (project / name).exists()]
            kind = "all new" if contents.count(new) == len(names) else (
                "all old" if contents.count(old) == len(names) else "some new")
            removed, stray, left = listing(project.path, names + own + ["qelm.toml"])
            return Seen(kind, sum(text not in (old, new) for text in contents), removed, stray,
                        left)

        def restore():
            for name in names:
                project.write(name, old)

        made.append(Renewed(project.path, fill))
        return made[-1], check, restore

    yield make
    for renewed in made:
        renewed.close()


@pytest.mark.parametrize("sig", [signal.SIGKILL, signal.SIGTERM], ids=["kill", "term"])
def test_kill_over_many_files(qelm, project, many_files, sig):
    reset, check, restore = many_files(200)
    kill_at_random_points(qelm, project.path, reset, check, seed=1,
                          case="200 files", sig=sig, restore=restore)


def build_shim(tmp_path_factory, name):
    """Builds shims/{name}.c into a preload library; returns its path."""
    return str(build_preload(tmp_path_factory, SHIMS / f"{name}.c"))


@pytest.fixture(scope="session")
def no_unnamed_files(tmp_path_factory):
    """A preload library that refuses O_TMPFILE, as some file systems do."""
    return build_shim(tmp_path_factory, "no_tmpfile")


def test_kill_between_naming_and_renaming(qelm, project, tmp_path_factory):
    # The rename of the named new content never returns: the kill lands
    # while the name exists, where nothing of qelm's runs any more. The name
    # stays, the file keeps its old content, and the next bump removes it.
    project.write("qelm.toml", config("f.txt"))
    project.write("f.txt", "v 1.0.0\n")
    proc = start(qelm, project.path, preexec_fn=os.setsid,
                 env=preload_env(build_shim(tmp_path_factory, "held_rename")))
    deadline = time.monotonic() + 20
    while not (left := [name for name in os.listdir(project.path) if NEW_NAME.match(name)]):
        assert proc.poll() is None and time.monotonic() < deadline
        time.sleep(0.01)
    os.killpg(proc.pid, signal.SIGKILL)
    proc.wait()
    assert sorted(os.listdir(project.path)) == sorted(left + ["f.txt", "qelm.toml"])
    assert project.read("f.txt") == "v 1.0.0\n"
    assert start(qelm, project.path).wait(timeout=60) == 0
    assert sorted(os.listdir(project.path)) == ["f.txt", "qelm.toml"]
    assert project.read("f.txt") == "v 1.0.1\n"


@pytest.mark.parametrize("sig", [signal.SIGKILL, signal.SIGTERM, signal.SIGHUP],
                         ids=["kill", "term", "hup"])
def test_ending_signal_without_unnamed_files(qelm, project, many_files, no_unnamed_files, sig):
    # Each new content is written under its name just before its rename, one
    # file at a time: the signal handler removes that name; SIGKILL may leave
    # it, and the next run removes it.
    reset, check, restore = many_files(100)
    kill_at_random_points(qelm, project.path, reset, check, seed=4,
                          case="100 files, no unnamed files", sig=sig,
                          env=preload_env(no_unnamed_files), restore=restore)


def test_kill_over_one_large_file(qelm, project):
    project.write("qelm.toml", config("big.txt"))
    filler = "x" * 99 + "\n"
    size = 20 * 1024 * 1024 // len(filler)
    old = "v 1.0.0\n" + filler * size + "v 1.0.0\n"
    new = old.replace("1.0.0", "1.0.1")

    def check():
        text = project.read("big.txt") if (project / "big.txt").exists() else None
        removed, stray, left = listing(project.path, ["big.txt", "qelm.toml"])
        return Seen("new" if text == new else "old", int(text not in (None, old, new)), removed,
                    stray, left)

    kill_at_random_points(qelm, project.path, lambda: project.write("big.txt", old), check,
                          seed=2, case="one 20 MB file")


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
        kind = "new" if text == new else "old" if text == old else "mixed"
        if backup.exists():
            # Named only once complete: the old content, whole.
            half_written = int(backup.read_text() != old)
            names.append("f.txt.qelm-backup")
        else:
            half_written = int(kind == "mixed")
        removed, stray, left = listing(project.path, names)
        assert os.stat(project / "f.txt").st_nlink == 2
        # Rewritten in place: no new name either.
        return Seen(kind + (" with the copy" if backup.exists() else ""), half_written, removed,
                    stray + left)

    kill_at_random_points(qelm, project.path, reset, check, seed=3,
                          case="a file with two hard links, rewritten in place")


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
    return subprocess.run(nobody_argv(qelm) + list(args), cwd=cwd, env=clean_env(),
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
    assert not os.path.exists(f"/var/tmp/qelm-backup-{st.st_dev}-{st.st_ino}")


def nobody_argv(qelm):
    if qelm.name == "native":
        return ["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups", *qelm.argv]
    return [sys.executable, "-c", DROP_AND_RUN]


@needs_root
def test_kill_with_the_copy_in_the_temporary_directory(qelm, shared_dir):
    # The directory takes no new file from its user, so the old content is
    # kept in /var/tmp while the file is rewritten in place. A kill leaves
    # either no copy or a whole one, and a whole one refuses the next bump.
    name = f"v-{os.path.basename(os.path.dirname(shared_dir))}.txt"
    path = set_up(shared_dir, 0o555, 0o666, name)
    old = version_file("1.0.0", 100000)
    new = old.replace("1.0.0", "1.0.1")
    st = os.stat(path)
    spare = f"/var/tmp/qelm-backup-{st.st_dev}-{st.st_ino}"
    argv = nobody_argv(qelm) + ["bump", "--yes"]

    def run(**kwargs):
        return subprocess.Popen(argv, cwd=shared_dir, env=clean_env(), stdin=subprocess.DEVNULL,
                                **kwargs)

    def reset():
        with open(path, "w") as f:
            f.write(old)
        if os.path.exists(spare):
            os.unlink(spare)

    reset()
    began = time.monotonic()
    assert run().wait(timeout=120) == 0
    duration = time.monotonic() - began
    chance = random.Random(5)
    tally = Tally("a file in a directory its user may not write: the copy in /var/tmp",
                  qelm.name, signal.SIGKILL)
    try:
        for _ in range(RUNS):
            if time.time() > DEADLINE:
                break
            reset()
            proc = run(stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(chance.uniform(0, duration))
            proc.kill()
            status = proc.wait(timeout=120)
            removed, stray, left = listing(shared_dir, [name, "qelm.toml"])
            with open(path) as f:
                text = f.read()
            kind = "new" if text == new else "old" if text == old else "mixed"
            if not os.path.exists(spare):
                tally.add(Seen(kind, int(kind == "mixed"), removed, stray + left), status != 0)
                continue
            with open(spare) as f:
                whole = f.read() == old  # named only once whole
            assert os.stat(spare).st_mode & 0o777 == 0o600
            tally.add(Seen(kind + " with the copy", int(not whole), removed, stray + left),
                      status != 0)
            if kind == "new":
                continue  # killed just before removing the copy: no old version to find
            again = run(stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            out, err = again.communicate(timeout=120)
            assert again.returncode == 1
            assert f"{spare} holds the content {name} had before an interrupted write".encode() in err
            with open(path) as f:
                assert f.read() == text  # refused: nothing written
    finally:
        reset()
    tally.finish()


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
    st = os.stat(project / "f.txt")
    assert not os.path.exists(f"/var/tmp/qelm-backup-{st.st_dev}-{st.st_ino}")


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


def review_of(qelm, project, *files):
    """The review screen of a bump of `files` (each holding "v 1.0.0"), up."""
    project.write("qelm.toml", config(*files, git=""))
    project.git("init", "-q", "-b", "main")
    run = PtyRun(qelm.argv + ["bump"], project.path)
    run.screen(lambda rows: any(PREVIEW_TITLE.decode() in row for row in rows))
    return run


def swap_file_for_link(project):
    # The very text that was read, in another file the path now leads to.
    project.write("other.txt", "v 1.0.0\n")
    os.symlink("../other.txt", project / "d/b.txt.new")
    os.replace(project / "d/b.txt.new", project / "d/b.txt")
    return "other.txt"


def swap_directory_for_link(project):
    project.write("other/b.txt", "v 1.0.0\n")
    os.rename(project / "d", project / "d.old")
    os.symlink("other", project / "d")
    return "other/b.txt"


@pytest.mark.parametrize("swap", [swap_file_for_link, swap_directory_for_link],
                         ids=["file", "directory"])
def test_path_swapped_for_a_link_during_the_review(qelm, project, swap):
    project.write("a.txt", "v 1.0.0\n")
    project.write("d/b.txt", "v 1.0.0\n")
    run = review_of(qelm, project, "a.txt", "d/b.txt")
    other = swap(project)
    run.send("\r")
    try:
        assert run.finish() == 1
        assert run.tail() == SHOW_CURSOR + applied(("a.txt", 1), count=2) + (
            f"Error: {shown('d/b.txt')} changed since it was read; nothing written to it\n"
            .encode())
    finally:
        run.close()
    assert project.read(other) == "v 1.0.0\n"
    assert project.read("a.txt") == "v 1.0.1\n"


def test_file_behind_a_link_edited_during_the_review(qelm, project):
    # The listed name is a link; the file it leads to is edited in place
    # (the same file, another text) while the screen is up.
    project.write("real/b.txt", "v 1.0.0\n")
    os.symlink("real/b.txt", project / "b.txt")
    run = review_of(qelm, project, "b.txt")
    with open(project / "real/b.txt", "r+") as f:
        f.write("w 1.0.0\nv 1.0.0\n")
    run.send("\r")
    try:
        assert run.finish() == 1
        assert run.tail() == SHOW_CURSOR + applied(count=1) + (
            f"Error: {shown('b.txt')} changed since it was read; nothing written to it\n"
            .encode())
    finally:
        run.close()
    assert project.read("real/b.txt") == "w 1.0.0\nv 1.0.0\n"


def save_as_a_new_file(project, whole_second):
    project.write("f.txt.new", "v 1.0.0\nsaved\n")
    os.replace(project / "f.txt.new", project / "f.txt")
    return "v 1.0.0\nsaved\n"


def save_in_place_within_the_second(project, whole_second):
    # The same size, and a time that differs from the one checked only in
    # its fraction of a second, as a save soon after the check gets.
    with open(project / "f.txt", "r+b") as f:
        f.write(b"v 9.9.9\n")
    os.utime(project / "f.txt", ns=(whole_second + 500_000_000, whole_second + 500_000_000))
    return "v 9.9.9\n"


@pytest.mark.parametrize("save", [save_as_a_new_file, save_in_place_within_the_second],
                         ids=["new_file", "in_place_within_the_second"])
def test_file_saved_while_the_new_contents_are_flushed(qelm, project, tmp_path_factory,
                                                       slow_fsync, start_job, save):
    # Every file was read and checked; the flush of the new contents is held
    # while an editor saves f.txt. Its rename must not overwrite that save.
    project.write("qelm.toml", config("a.txt", "f.txt"))
    project.write("a.txt", "v 1.0.0\n")
    project.write("f.txt", "v 1.0.0\n")
    whole_second = os.stat(project / "f.txt").st_mtime_ns // 10**9 * 10**9
    os.utime(project / "f.txt", ns=(whole_second, whole_second))
    disk = HeldDisk(slow_fsync, tmp_path_factory.mktemp("disk"))
    proc = start_job(qelm, "bump", "--yes", cwd=project.path, env=disk.env)
    disk.wait_for_flush(proc)
    saved = save(project, whole_second)
    disk.open()
    assert finish(proc) == (1, applied(("a.txt", 1), count=2), (
        f"Error: {shown('f.txt')} changed since it was read; nothing written to it\n").encode())
    assert project.read("f.txt") == saved
    assert project.read("a.txt") == "v 1.0.1\n"
    assert sorted(os.listdir(project.path)) == ["a.txt", "f.txt", "qelm.toml"]


# A copy of the old content that an interrupted rewrite left, beside the file
# or in /var/tmp or /tmp, refuses a bump of that one file, as of many.
@pytest.mark.parametrize("where", ["beside", "/var/tmp", "/tmp"])
@pytest.mark.parametrize("listed", [["f.txt"], ["f.txt", "g.txt"]], ids=["one_file", "two_files"])
def test_a_leftover_copy_refuses_its_file(qelm, project, where, listed):
    project.write("qelm.toml", config(*listed))
    for name in listed:
        project.write(name, "v 1.0.0\n")
    target = os.path.realpath(project / "f.txt")
    st = os.stat(target)
    copy = pathlib.Path(target + ".qelm-backup" if where == "beside"
                        else f"{where}/qelm-backup-{st.st_dev}-{st.st_ino}")
    copy.write_text("v 0.9.0\n")
    try:
        result = qelm("bump", "--yes", cwd=project.path)
    finally:
        copy.unlink()
    assert outcome(result) == (1, applied(count=len(listed)), (
        f"Error: Failed to write {shown('f.txt')}: {copy} holds the content f.txt had before "
        f"an interrupted write; to put it back: mv {copy} {target}; to keep f.txt as it is: "
        f"rm {copy}\n").encode())
    for name in listed:
        assert project.read(name) == "v 1.0.0\n"
