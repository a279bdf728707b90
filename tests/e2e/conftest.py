"""Shared fixtures: the installed commands and throwaway projects."""

import os
import pathlib
import signal
import subprocess
import sys

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
VENV_BIN = pathlib.Path(sys.executable).parent
NATIVE = pathlib.Path(os.environ.get("QELM_NATIVE", ROOT / "build" / "native" / "qelm"))

# A native command built for another machine runs under an emulator
# (QELM_NATIVE_RUNNER="qemu-aarch64-static").
RUNNER = os.environ.get("QELM_NATIVE_RUNNER", "").split()

# The console script first, then the native executable: both must behave alike.
COMMANDS = {
    "python": [str(VENV_BIN / "qelm")],
    "native": RUNNER + [str(NATIVE)],
}


def is_static(path):
    """True for an executable that no dynamic loader starts."""
    headers = subprocess.run(["readelf", "--program-headers", "--wide", str(path)],
                             capture_output=True, text=True).stdout
    return "INTERP" not in headers


# Shims loaded with LD_PRELOAD act only where the dynamic loader of this
# machine starts the command.
NATIVE_TAKES_PRELOAD = not RUNNER and NATIVE.exists() and not is_static(NATIVE)
_current_command = None


def take_the_terminals_signals():
    """The commands start as a shell's foreground job: Ctrl+C, a hang-up, a
    quit and a termination reach them. A suite started in the background or
    under nohup inherits these ignored, and qelm rightly keeps an ignored
    signal ignored; the tests that send them mean the foreground case (the
    ignored case is held where a test ignores the signal itself)."""
    if signal.getsignal(signal.SIGINT) == signal.SIG_IGN:
        signal.signal(signal.SIGINT, signal.default_int_handler)
    for signum in (signal.SIGHUP, signal.SIGQUIT, signal.SIGTERM):
        if signal.getsignal(signum) == signal.SIG_IGN:
            signal.signal(signum, signal.SIG_DFL)


take_the_terminals_signals()


def clean_env(extra=None):
    """An environment that keeps git and the user's settings out of the tests."""
    env = {
        "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
        "HOME": os.environ.get("QELM_TEST_HOME", "/nonexistent"),
        "LANG": "C.UTF-8",
        "GIT_CONFIG_NOSYSTEM": "1",
        "GIT_AUTHOR_NAME": "Test",
        "GIT_AUTHOR_EMAIL": "test@example.com",
        "GIT_COMMITTER_NAME": "Test",
        "GIT_COMMITTER_EMAIL": "test@example.com",
        "GIT_CONFIG_GLOBAL": "/dev/null",
    }
    # A sanitized build under test keeps the options its run was given.
    for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
        if name in os.environ:
            env[name] = os.environ[name]
    if extra:
        env.update(extra)
    return env


def run_python(code, cwd, *args, env=None, text=False):
    """Runs `code` with the interpreter running the tests (qelm installed in
    it), in a clean environment, with no standard input; output captured."""
    return subprocess.run([sys.executable, "-c", code, *args], cwd=cwd, env=clean_env(env),
                          stdin=subprocess.DEVNULL, capture_output=True, text=text, timeout=60)


def preload_env(library, **extra):
    """Environment entries that load `library` before qelm; a sanitized build
    is told that its runtime no longer comes first."""
    if _current_command == "native" and not NATIVE_TAKES_PRELOAD:
        pytest.skip("an LD_PRELOAD shim acts on a dynamically linked command only; "
                    "not run on this static or emulated one")
    env = {"LD_PRELOAD": str(library), **extra}
    if "ASAN_OPTIONS" in os.environ:
        env["ASAN_OPTIONS"] = os.environ["ASAN_OPTIONS"] + ":verify_asan_link_order=0"
    return env


class Qelm:
    """One way of starting qelm; call it like a function."""

    def __init__(self, name, argv):
        self.name = name
        self.argv = argv

    def __call__(self, *args, cwd, env=None, stdin=subprocess.DEVNULL, timeout=60):
        return subprocess.run(
            self.argv + [str(a) for a in args],
            cwd=cwd,
            env=clean_env(env),
            stdin=stdin,
            capture_output=True,
            timeout=timeout,
        )

    def __repr__(self):
        return f"Qelm({self.name})"


@pytest.fixture(autouse=True)
def _no_command_yet():
    """Which command a test runs is known once its `qelm` fixture is made."""
    global _current_command
    _current_command = None


@pytest.fixture(params=list(COMMANDS), ids=list(COMMANDS))
def qelm(request):
    """Each test using this runs once per command: the Python one, then the native one."""
    global _current_command
    _current_command = request.param
    return Qelm(request.param, COMMANDS[request.param])


@pytest.fixture(params=["python", "python-m", "native"])
def any_qelm(request):
    """The console script, `python -m qelm` and the native executable."""
    argv = [sys.executable, "-m", "qelm"] if request.param == "python-m" else COMMANDS[request.param]
    return Qelm(request.param, argv)


@pytest.fixture
def project(tmp_path):
    """A temporary project directory with a small writer: project.write(name, text)."""
    return Project(tmp_path)


class Project:
    def __init__(self, path):
        self.path = path

    def write(self, name, text, mode="w"):
        target = self.path / name
        target.parent.mkdir(parents=True, exist_ok=True)
        if isinstance(text, bytes):
            target.write_bytes(text)
        else:
            target.write_text(text, newline="")
        return target

    def read(self, name):
        return (self.path / name).read_text(newline="")

    def git(self, *args, cwd=None):
        return subprocess.run(
            ["git", *args], cwd=cwd or self.path, env=clean_env(),
            capture_output=True, text=True, check=True,
        ).stdout

    def __truediv__(self, other):
        return self.path / other

    def __fspath__(self):
        return str(self.path)
