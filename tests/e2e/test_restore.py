"""A rewrite in place interrupted: every command that reads the file says
that a copy of its old content is left, and names qelm's own `restore`,
which puts the old content back into the same file (every hard link keeps
it). Kill loops end with every name holding the old or the new bytes after
that restore, never after a command of the user's shell.

QELM_FAULT_RUNS sets the number of killed runs per case (10 by default).
"""

import contextlib
import os
import random
import re
import shlex
import shutil
import signal
import subprocess
import tempfile
import time

import pytest

from conftest import clean_env
from fault_tally import Seen, Tally
from test_bump import applied, config, shown  # noqa: F401
from test_write_faults import DEADLINE, RUNS, listing, nobody_argv, version_file

PUT_BACK = re.compile(r"to put it back: (qelm restore .+?); to keep ")


def run(qelm, *args, cwd, argv=None):
    return subprocess.run((argv or qelm.argv) + list(args), cwd=cwd, env=clean_env(),
                          stdin=subprocess.DEVNULL, capture_output=True, timeout=120)


def restore_as_told(qelm, words, cwd, argv=None):
    """What `words` (the refusal's own instruction) name, run as qelm's own
    command: its arguments are taken as a shell would take them."""
    words = shlex.split(words)
    assert words[:2] == ["qelm", "restore"]
    return run(qelm, *words[1:], cwd=cwd, argv=argv)


class Surroundings:
    """Where a file is rewritten in place, and as whom qelm runs there."""

    def __init__(self, directory, name, twin=None, argv=None):
        self.directory, self.name, self.twin, self.argv = directory, name, twin, argv

    @property
    def names(self):
        return [self.name] + ([self.twin] if self.twin else [])

    def path(self, name):
        return os.path.join(self.directory, name)

    def copy(self):
        beside = self.path(self.name + ".qelm-backup")
        st = os.stat(self.path(self.name))
        spare = f"/var/tmp/qelm-backup-{st.st_dev}-{st.st_ino}"
        return next((c for c in (beside, spare) if os.path.exists(c)), None)

    def write(self, text):
        with open(self.path(self.name), "w") as f:  # in place: links and mounts stay
            f.write(text)

    def texts(self):
        return {open(self.path(name)).read() for name in self.names}


@contextlib.contextmanager
def surroundings(case, qelm, project, tmp_path_factory):
    """The file f (with its config) in the surroundings of `case`."""
    if case in ("hard_link", "name_with_a_space"):
        name, twin = ("f.txt", "twin.txt") if case == "hard_link" else ("f x.txt", "twin; x.txt")
        project.write("qelm.toml", config(name))
        project.write(name, "")
        os.link(project / name, project / twin)
        yield Surroundings(str(project.path), name, twin)
        return
    if os.geteuid() != 0:
        pytest.skip("needs root (another user, chattr, mount)")
    if case == "read_only_directory":
        top = tempfile.mkdtemp(prefix="qelm-restore-")
        directory = os.path.join(top, "p")
        os.makedirs(directory)
        os.chmod(top, 0o755)
        with open(os.path.join(directory, "qelm.toml"), "w") as f:
            f.write(config("f.txt"))
        with open(os.path.join(directory, "f.txt"), "w") as f:
            f.write("")
        os.chmod(os.path.join(directory, "f.txt"), 0o666)
        os.chmod(directory, 0o555)
        try:
            yield Surroundings(directory, "f.txt", argv=nobody_argv(qelm))
        finally:
            os.chmod(directory, 0o755)
            shutil.rmtree(top)
        return
    project.write("qelm.toml", config("f.txt"))
    project.write("f.txt", "")
    if case == "append_only_directory":
        if subprocess.run(["chattr", "+a", str(project.path)], capture_output=True).returncode:
            pytest.skip("the file system here has no append-only flag")
        try:
            yield Surroundings(str(project.path), "f.txt")
        finally:
            subprocess.run(["chattr", "-a", str(project.path)], check=True)
        return
    source = tmp_path_factory.mktemp("outside") / "source.txt"
    source.write_text("")
    subprocess.run(["mount", "--bind", str(source), str(project / "f.txt")], check=True)
    try:
        yield Surroundings(str(project.path), "f.txt")
    finally:
        subprocess.run(["umount", str(project / "f.txt")], check=True)


def default_signals():
    for sig in (signal.SIGHUP, signal.SIGTERM):
        signal.signal(sig, signal.SIG_DFL)


CASES = ["hard_link", "name_with_a_space", "read_only_directory", "append_only_directory",
         "bind_mounted_file"]


@pytest.mark.parametrize("sig", [signal.SIGKILL, signal.SIGTERM], ids=["kill", "term"])
@pytest.mark.parametrize("case", CASES)
def test_kill_then_restore(qelm, project, tmp_path_factory, case, sig):
    with surroundings(case, qelm, project, tmp_path_factory) as where:
        kill_loop(qelm, where, case, sig)


def kill_loop(qelm, where, case, sig):
    old = version_file("1.0.0", 100000)
    new = old.replace("1.0.0", "1.0.1")
    argv = where.argv or qelm.argv

    def bump(**kwargs):
        return subprocess.Popen(argv + ["bump", "--yes"], cwd=where.directory, env=clean_env(),
                                stdin=subprocess.DEVNULL, preexec_fn=default_signals, **kwargs)

    def reset():
        if (copy := where.copy()):
            os.unlink(copy)
        where.write(old)

    def check():
        texts = where.texts()
        assert len(texts) == 1  # one file, whatever its names
        text = texts.pop()
        kind = "new" if text == new else "old" if text == old else "mixed"
        expected = where.names + ["qelm.toml"]
        copy = where.copy()
        if not copy:
            removed, stray, left = listing(where.directory, expected)
            return Seen(kind, int(kind == "mixed"), removed, stray + left)
        # Every command that reads the file says so first, whatever it holds.
        for words in (["check"], ["bump", "--dry-run"], ["bump", "--yes"]):
            said = run(qelm, *words, cwd=where.directory, argv=where.argv)
            assert said.returncode == 1
            assert (f"{copy} holds the content {where.name} had before an interrupted write"
                    .encode() in said.stdout + said.stderr)
        told = PUT_BACK.search(said.stderr.decode())
        restored = restore_as_told(qelm, told.group(1), where.directory, argv=where.argv)
        assert restored.returncode == 0, restored.stderr
        assert where.texts() == {old}
        assert where.copy() is None
        removed, stray, left = listing(where.directory, expected)
        return Seen(kind + " with the copy, restored by qelm restore", 0, removed, stray + left)

    reset()
    began = time.monotonic()
    assert bump().wait(timeout=120) == 0
    duration = time.monotonic() - began
    chance = random.Random(11)
    tally = Tally(f"in-place rewrite ({case.replace('_', ' ')}), then qelm restore", qelm.name,
                  sig)
    copies = 0
    try:
        for _ in range(RUNS):
            if time.time() > DEADLINE:
                break
            reset()
            proc = bump(stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(chance.uniform(0, duration))
            proc.send_signal(sig)
            status = proc.wait(timeout=120)
            copies += where.copy() is not None
            tally.add(check(), killed=status != 0)
    finally:
        reset()
    tally.finish()
    if sig == signal.SIGTERM:
        assert copies == 0  # finished or undone before the process ended


def test_restore_and_discard(qelm, project):
    project.write("f x.txt", "v 1.0.1\nhalf written, and longer\n")
    os.link(project / "f x.txt", project / "twin.txt")
    project.write("f x.txt.qelm-backup", "v 1.0.0\nwhole\n")
    inode = os.stat(project / "f x.txt").st_ino
    result = run(qelm, "restore", "f x.txt", cwd=project.path)
    assert (result.returncode, result.stdout, result.stderr) == (
        0, f"Put back the old content of f x.txt from {project / 'f x.txt.qelm-backup'}\n"
        .encode(), b"")
    assert project.read("twin.txt") == "v 1.0.0\nwhole\n"
    assert os.stat(project / "f x.txt").st_ino == inode
    assert sorted(os.listdir(project.path)) == ["f x.txt", "twin.txt"]
    result = run(qelm, "restore", "f x.txt", cwd=project.path)
    assert (result.returncode, result.stdout, result.stderr) == (
        1, b"", b"Error: No copy of f x.txt was left by an interrupted write\n")
    project.write("f x.txt.qelm-backup", "v 1.0.0\nwhole\n")
    project.write("f x.txt", "v 1.0.1\nkept\n")
    result = run(qelm, "restore", "--discard", "f x.txt", cwd=project.path)
    assert (result.returncode, result.stdout, result.stderr) == (
        0, f"Removed {project / 'f x.txt.qelm-backup'}; f x.txt stays as it is\n".encode(), b"")
    assert project.read("f x.txt") == "v 1.0.1\nkept\n"
    assert sorted(os.listdir(project.path)) == ["f x.txt", "twin.txt"]


@pytest.mark.parametrize("words", [["check"], ["bump", "--dry-run"], ["bump", "--yes"]])
def test_a_left_copy_is_said_first(qelm, project, words):
    # Killed mid-write: the top of the file (its version line) is new, the
    # rest old. The copy is said before the version is looked for.
    project.write("qelm.toml", config("my f.txt"))
    project.write("my f.txt", "v 1.0.1\nold rest\n")
    project.write("my f.txt.qelm-backup", "v 1.0.0\nold rest\n")
    result = run(qelm, *words, cwd=project.path)
    file = shlex.quote(str(project / "my f.txt"))
    said = (f"{project / 'my f.txt.qelm-backup'} holds the content my f.txt had before an "
            f"interrupted write; to put it back: qelm restore {file}; to keep my f.txt as it is: "
            f"qelm restore --discard {file}")
    assert result.returncode == 1
    if words == ["check"]:
        assert f"A bump would stop:\n  {said}\n".encode() in result.stdout
    else:
        assert result.stderr == f"Error: {said}\n".encode()
    assert project.read("my f.txt") == "v 1.0.1\nold rest\n"
