"""qelm: bump a project's version in every file that carries it."""

import sys

from qelm._qelm import cli

__all__ = ["cli", "main"]


def main():
    """The `qelm` console script: 0 after success, 1 when the command failed."""
    sys.exit(cli(sys.argv))
