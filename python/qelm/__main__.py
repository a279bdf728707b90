"""`python -m qelm`: the same command, named qelm in its messages."""

import sys

from qelm import cli

sys.argv[0] = "qelm"
sys.exit(cli(sys.argv))
