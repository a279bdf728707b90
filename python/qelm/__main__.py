"""`python -m qelm`: the same command, named qelm in its messages."""

import sys

from qelm import run

sys.argv[0] = "qelm"
sys.exit(run(sys.argv))
