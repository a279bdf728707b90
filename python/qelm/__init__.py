"""qelm: bump a project's version in every file that carries it."""

import sys

import _qelm
from _qelm import cli

# The extension is the top-level module _qelm; qelm._qelm is the same object.
sys.modules[__name__ + "._qelm"] = _qelm

__all__ = ["cli", "main"]

# 128 + SIGINT, as a shell reports a command ended by Ctrl+C.
INTERRUPTED = 130


def run(argv):
    """Runs `cli(argv)` and gives the exit status: 0 after success, 1 when the
    command failed, 2 for a command line that does not parse, 130 after Ctrl+C.
    `cli` raises KeyboardInterrupt after Ctrl+C (it has already said how far it
    got); here that becomes status 130, without a traceback."""
    try:
        return cli(argv) or 0
    except KeyboardInterrupt:
        return INTERRUPTED


def main():
    """The `qelm` console script. Its exit status: 0 after success, 1 when the
    command failed, 2 for a command line that does not parse, 130 after Ctrl+C."""
    sys.exit(run(sys.argv))
