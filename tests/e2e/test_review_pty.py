"""The review screen of `qelm bump`, driven through a real pseudo-terminal."""

import fcntl
import os
import re
import select
import signal
import struct
import subprocess
import sys
import termios
import time

import pytest

from conftest import clean_env
from test_bump import BUMPED, applied, config, git_lines, shown

DEADLINE = 20  # seconds to wait for any expected output; never a fixed sleep

ENTER_ALTERNATE = b"\x1b[?1049h"
LEAVE_ALTERNATE = b"\x1b[?1049l"
SHOW_CURSOR = b"\x1b[?25h"
CHANGES_TITLE = b" Changes (space: toggle, a: all, n: none) "
PREVIEW_TITLE = b" Preview "
HELP = " ↑↓/jk: navigate │ space: toggle │ a: all │ n: none │ enter: apply │ q/esc: cancel "
UP, DOWN, ESC, CTRL_C, CTRL_J = "\x1b[A", "\x1b[B", "\x1b", "\x03", "\n"

# Three changes, in list order: a.txt line 1, a.txt line 3, b.txt line 2.
CHANGES = [("a.txt", 1), ("a.txt", 3), ("b.txt", 2)]
A_TXT = "a 1.0.0\nx\nc 1.0.0\n"
B_TXT = "y\nb 1.0.0\n"

CSI = re.compile(r"\x1b\[([?0-9;]*)([A-Za-z])")


def set_size(fd, columns, rows):
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))


def render(output, columns, rows):
    """The text of the alternate screen after `output`: cursor moves, clears and
    characters; colours and modes are passed over, other sequences refused."""
    screen = [[" "] * columns for _ in range(rows)]
    text = output.partition(ENTER_ALTERNATE)[2].partition(LEAVE_ALTERNATE)[0]
    text = text.decode(errors="replace")
    row = column = i = 0
    while i < len(text):
        if sequence := CSI.match(text, i):
            parameters, final = sequence.groups()
            if final == "H":
                r, _, c = parameters.partition(";")
                row, column = int(r or 1) - 1, int(c or 1) - 1
            elif final == "J" and parameters == "2":
                screen = [[" "] * columns for _ in range(rows)]
            elif final not in "mhl":
                raise AssertionError(f"unexpected sequence {sequence.group()!r}")
            i = sequence.end()
            continue
        if row < rows and column < columns:
            screen[row][column] = text[i]
        column += 1
        i += 1
    return ["".join(line) for line in screen]


class PtyRun:
    """One qelm process on a fresh pseudo-terminal, its own controlling terminal."""

    def __init__(self, argv, cwd, columns=100, rows=30):
        self.master, self.slave = os.openpty()
        self.resize(columns, rows)
        self.termios_before = termios.tcgetattr(self.slave)
        self.output = b""
        self.proc = subprocess.Popen(
            argv, cwd=cwd, env=clean_env({"TERM": "xterm-256color"}),
            stdin=self.slave, stdout=self.slave, stderr=self.slave,
            start_new_session=True, preexec_fn=lambda: fcntl.ioctl(0, termios.TIOCSCTTY, 0),
        )

    def _read(self, timeout):
        ready, _, _ = select.select([self.master], [], [], timeout)
        if not ready:
            return False
        try:
            self.output += os.read(self.master, 65536)
        except OSError:  # EIO: nothing is left on the slave side
            return False
        return True

    def resize(self, columns, rows):
        self.columns, self.rows = columns, rows
        set_size(self.master, columns, rows)

    def screen(self, check):
        """Waits until the drawn screen's rows pass `check`; returns them."""
        deadline = time.monotonic() + DEADLINE
        while not check(rows := render(self.output, self.columns, self.rows)):
            if time.monotonic() > deadline or self.proc.poll() is not None and not self._read(0):
                raise AssertionError("screen not as expected:\n" + "\n".join(rows))
            self._read(0.5)
        return rows

    def send(self, keys):
        os.write(self.master, keys.encode())

    def finish(self):
        """Waits for the end, reads what is left; returns the process's status."""
        deadline = time.monotonic() + DEADLINE
        while self.proc.poll() is None and time.monotonic() < deadline:
            self._read(0.2)
        while self._read(0):
            pass
        return self.proc.wait(timeout=1)

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        os.close(self.master)
        os.close(self.slave)

    def tail(self):
        """What the command printed after leaving the screen, with plain line feeds."""
        return self.output.rpartition(LEAVE_ALTERNATE)[2].replace(b"\r\n", b"\n")


def with_changes(project, git=""):
    """a.txt and b.txt holding CHANGES, in a new git repository."""
    project.write("qelm.toml", config("a.txt", "b.txt", git=git))
    project.write("a.txt", A_TXT)
    project.write("b.txt", B_TXT)
    project.git("init", "-q", "-b", "main")


@pytest.fixture
def review(qelm, project):
    """Starts `qelm bump` in a git repository with CHANGES; waits for the screen."""
    with_changes(project)
    runs = []

    def start(columns=100, rows=30):
        run = PtyRun(qelm.argv + ["bump"], project.path, columns, rows)
        runs.append(run)
        run.screen(lambda rows: any(PREVIEW_TITLE.decode() in row for row in rows))
        return run

    yield start
    for run in runs:
        run.close()


def written(project):
    """Which of CHANGES were written, as a string of 0 and 1."""
    a, b = project.read("a.txt").splitlines(), project.read("b.txt").splitlines()
    return "".join("1" if "1.0.1" in line else "0" for line in (a[0], a[2], b[1]))


def assert_terminal_restored(run):
    assert termios.tcgetattr(run.slave) == run.termios_before
    entered = run.output.index(ENTER_ALTERNATE)
    left = run.output.rindex(LEAVE_ALTERNATE)
    assert entered < left
    assert run.output.rfind(SHOW_CURSOR) > left


@pytest.mark.parametrize(
    "keys, flags",
    [
        ("\r", "111"),
        (" \r", "011"),
        ("j \r", "101"),
        (DOWN + DOWN + " \r", "110"),
        ("k \r", "110"),
        (UP + UP + " \r", "101"),
        ("jjj \r", "011"),
        (CTRL_J + " \r", "101"),
        ("J \r", "011"),
        ("nj \r", "010"),
        ("na\r", "111"),
        ("  \r", "111"),
        ("n\r", "000"),
        ("q", None),
        (" q", None),
        (ESC, None),
        (CTRL_C + "Q" + "q", None),
    ],
    ids=["enter", "space", "j", "down", "k_wraps", "up", "j_wraps", "ctrl_j", "upper_j",
         "none_then_one", "none_then_all", "space_twice", "none", "q", "toggle_then_q", "esc",
         "ctrl_c_upper_q_then_q"],
)
def test_keys_decide_what_is_written(review, project, keys, flags):
    run = review()
    run.send(keys)
    assert run.finish() == 0
    assert_terminal_restored(run)
    assert written(project) == (flags or "000")
    if flags is None:
        expected = b"Cancelled.\n"
    elif flags == "000":
        expected = b"No changes selected.\n"
    else:
        chosen = [c for c, flag in zip(CHANGES, flags) if flag == "1"]
        expected = applied(*chosen) + git_lines(
            "add --all", f"commit -m {BUMPED}", "tag -a 1.0.1 -m Release 1.0.1")
    # Nothing but the outcome follows the screen: no git step after a cancel.
    assert run.tail() == SHOW_CURSOR + expected


# The steps are planned before the review; with the files staged one by one,
# a file whose every change the review left out is neither written nor named
# to git: only the files written are added and committed.
@pytest.mark.parametrize(
    "keys, flags, staged",
    [
        (DOWN + DOWN + " \r", "110", ["a.txt"]),
        (" j \r", "001", ["b.txt"]),
        (" \r", "011", ["a.txt", "b.txt"]),
    ],
    ids=["b_left_out", "a_left_out", "part_of_a_left_out"],
)
def test_file_left_out_in_the_review_is_not_staged(qelm, project, keys, flags, staged):
    with_changes(project, git='actions = ["commit"]')
    project.git("add", "--all")
    project.git("commit", "-q", "-m", "initial")
    run = PtyRun(qelm.argv + ["bump"], project.path)
    try:
        run.screen(lambda rows: any(PREVIEW_TITLE.decode() in row for row in rows))
        run.send(keys)
        assert run.finish() == 0
    finally:
        run.close()
    assert written(project) == flags
    root = os.path.realpath(project.path)
    chosen = [c for c, flag in zip(CHANGES, flags) if flag == "1"]
    expected = applied(*chosen) + git_lines(
        *[f"add {root}/{name}" for name in staged], f"commit -m {BUMPED}")
    assert run.tail() == SHOW_CURSOR + expected
    assert project.git("show", "--name-only", "--format=", "HEAD").split() == staged
    assert project.git("status", "--porcelain") == ""


def boxed(line, columns):
    return "│" + line.ljust(columns - 2) + "│"


def test_screen_rows_follow_the_cursor_and_the_flags(review):
    run = review()
    top = "┌" + CHANGES_TITLE.decode()
    rows = run.screen(lambda rows: rows[29] == HELP.ljust(100))
    assert rows[0] == top + "─" * (99 - len(top)) + "┐"
    assert rows[1:4] == [boxed("> [x] a.txt:1", 100), boxed("  [x] a.txt:3", 100),
                         boxed("  [x] b.txt:2", 100)]
    assert rows[18] == "└" + "─" * 98 + "┘"
    assert rows[19].startswith("┌" + PREVIEW_TITLE.decode() + "─")
    assert rows[20:25] == [boxed(line, 100) for line in (
        "-    1 │ a 1.0.0", "+    1 │ a 1.0.1", "     2 │ x", "     3 │ c 1.0.0", "")]

    run.send("j")
    rows = run.screen(lambda rows: rows[2] == boxed("> [x] a.txt:3", 100))
    assert rows[1] == boxed("  [x] a.txt:1", 100)
    assert rows[20:25] == [boxed(line, 100) for line in (
        "     1 │ a 1.0.0", "     2 │ x", "-    3 │ c 1.0.0", "+    3 │ c 1.0.1", "")]
    run.send(" ")
    rows = run.screen(lambda rows: rows[2] == boxed("> [ ] a.txt:3", 100))
    assert rows[20:24] == [boxed(line, 100) for line in (
        "     1 │ a 1.0.0", "     2 │ x", "     3 │ c 1.0.0", "")]
    run.send("q")
    assert run.finish() == 0


@pytest.mark.parametrize("signum", [signal.SIGTERM, signal.SIGHUP], ids=["term", "hup"])
def test_ending_signal_restores_the_terminal_and_writes_nothing(review, project, signum):
    run = review()
    run.proc.send_signal(signum)
    assert run.finish() == -signum
    assert_terminal_restored(run)
    assert written(project) == "000"
    assert b"Applying" not in run.output


def test_file_gone_while_up_fails_the_writing(review, project):
    run = review()
    (project / "b.txt").unlink()
    run.send("\r")
    assert run.finish() == 1
    assert_terminal_restored(run)
    assert run.tail() == SHOW_CURSOR + applied(("a.txt", 1), ("a.txt", 3), count=3) + (
        f"Error: Failed to read {shown('b.txt')}: No such file or directory\n".encode())
    assert project.read("a.txt") == "a 1.0.1\nx\nc 1.0.1\n"


def test_resize_while_up_then_enter_confirms(review, project):
    run = review()
    run.send("j")
    run.screen(lambda rows: rows[2] == boxed("> [x] a.txt:3", 100))
    run.resize(60, 20)
    run.proc.send_signal(signal.SIGWINCH)
    # Redrawn whole at the new size, cursor kept; the help line is cut at column 60.
    rows = run.screen(lambda rows: rows[19] == HELP[:60])
    assert rows[0].startswith("┌" + CHANGES_TITLE.decode()) and rows[0].endswith("─┐")
    assert rows[1:4] == [boxed(line, 60) for line in (
        "  [x] a.txt:1", "> [x] a.txt:3", "  [x] b.txt:2")]
    assert rows[8] == "└" + "─" * 58 + "┘"
    run.send("\r")
    assert run.finish() == 0
    assert_terminal_restored(run)
    assert written(project) == "111"


def test_file_text_and_names_cannot_steer_the_terminal(qelm, project):
    name = "n\u202eam.txt"
    project.write("qelm.toml", config(name, git="actions = []"))
    project.write(name, "v \x1b]0;T\x07 1.0.0 \u202ax\u2066y\u2069\n")
    run = PtyRun(qelm.argv + ["bump"], project.path)
    try:
        rows = run.screen(lambda rows: any(PREVIEW_TITLE.decode() in row for row in rows))
        replacement = "\ufffd"
        assert rows[1] == boxed(f"> [x] n{replacement}am.txt:1", 100)
        assert rows[20] == boxed("-    1 │ v {0}]0;T{0} 1.0.0 {0}x{0}y{0}".format(replacement), 100)
        run.send("q")
        assert run.finish() == 0
    finally:
        run.close()
    for bidi in ("\u202a", "\u202e", "\u2066", "\u2069"):
        assert bidi.encode() not in run.output
    assert b"\x1b]" not in run.output and b"\x07" not in run.output


def test_interrupt_while_up_restores_the_terminal_and_writes_nothing(review, project):
    run = review()
    run.proc.send_signal(signal.SIGINT)
    assert run.finish() == 130
    assert_terminal_restored(run)
    assert written(project) == "000"
    assert run.tail() == SHOW_CURSOR + b"Interrupted before writing anything\n"


# A shell's part in job control: qelm runs in a process group of its own, the
# terminal's foreground group, below a session leader that waits for it (a
# stopped group with no such parent would be orphaned, and the system
# discards stop signals sent to it).
JOB_SHELL = """
import os, signal, sys
signal.signal(signal.SIGTTOU, signal.SIG_IGN)
pid = os.fork()
if pid == 0:
    os.setpgid(0, 0)
    os.tcsetpgrp(0, os.getpid())
    signal.signal(signal.SIGTTOU, signal.SIG_DFL)
    os.execvp(sys.argv[2], sys.argv[2:])
with open(sys.argv[1] + ".part", "w") as f:
    f.write(str(pid))
os.rename(sys.argv[1] + ".part", sys.argv[1])
sys.exit(os.waitstatus_to_exitcode(os.waitpid(pid, 0)[1]))
"""


def process_state(pid):
    with open(f"/proc/{pid}/stat") as f:
        return f.read().rpartition(")")[2].split()[0]


def wait_until(check, run, what):
    deadline = time.monotonic() + DEADLINE
    while not check():
        if time.monotonic() > deadline:
            raise AssertionError(what)
        run._read(0.1)


def test_stop_and_continue_twice_give_the_terminal_back_and_take_it_again(qelm, project, tmp_path):
    project.write("qelm.toml", config("a.txt", "b.txt", git="actions = []"))
    project.write("a.txt", A_TXT)
    project.write("b.txt", B_TXT)
    pid_file = tmp_path / "qelm.pid"
    run = PtyRun([sys.executable, "-c", JOB_SHELL, str(pid_file), *qelm.argv, "bump"], project.path)
    pid = None
    try:
        run.screen(lambda rows: any(PREVIEW_TITLE.decode() in row for row in rows))
        # The job shell names qelm once it has started it, maybe after the first screen.
        wait_until(pid_file.exists, run, "the job shell never named qelm's process")
        pid = int(pid_file.read_text())
        run.send("j")
        run.screen(lambda rows: rows[2] == boxed("> [x] a.txt:3", 100))

        # Twice: the stop handler must be in place again after each resume.
        for _ in range(2):
            before_stop = len(run.output)
            os.kill(pid, signal.SIGTSTP)
            wait_until(lambda: process_state(pid) == "T", run, "not stopped")
            # The terminal as the shell left it: modes, main screen, cursor shown.
            wait_until(lambda: SHOW_CURSOR in run.output[before_stop:], run, "cursor not shown")
            given_back = run.output[before_stop:]
            assert given_back.index(LEAVE_ALTERNATE) < given_back.rindex(SHOW_CURSOR)
            assert termios.tcgetattr(run.slave) == run.termios_before

            resumed = len(run.output)
            os.kill(pid, signal.SIGCONT)
            # Raw mode and the alternate screen again, the whole frame redrawn.
            wait_until(lambda: (rows := render(run.output[resumed:], run.columns, run.rows))[2]
                       == boxed("> [x] a.txt:3", 100) and rows[1] == boxed("  [x] a.txt:1", 100),
                       run, "not redrawn")
            mode = termios.tcgetattr(run.slave)
            assert mode[3] & (termios.ECHO | termios.ICANON | termios.ISIG) == 0

        run.send(" \r")
        assert run.finish() == 0
        assert_terminal_restored(run)
        assert written(project) == "101"
        assert run.tail() == SHOW_CURSOR + applied(("a.txt", 1), ("b.txt", 2))
    finally:
        if pid and process_state_or_none(pid) not in (None, "Z"):
            os.kill(pid, signal.SIGKILL)
        run.close()


def process_state_or_none(pid):
    try:
        return process_state(pid)
    except FileNotFoundError:
        return None
