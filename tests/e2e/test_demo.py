"""`make demo` on a command already built: scripts/demo.sh given the command
skips set-up and the build, and bumps a copy of examples/demo with it. The
demo on a tree never built, build included, is tests/demo."""

import re
import subprocess

from conftest import ROOT, clean_env


def test_demo_with_the_command_given(qelm):
    result = subprocess.run(["scripts/demo.sh", *qelm.argv], cwd=ROOT, env=clean_env(),
                            stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=300)
    assert result.returncode == 0, result.stdout + result.stderr
    lines = re.sub(r"\x1b\[[0-9;]*m", "", result.stdout).splitlines()
    assert lines[0] == f"demo: using the qelm given, {' '.join(qelm.argv)} (set-up and build skipped)"
    assert not [line for line in lines if line.startswith("demo:   ")]  # nothing built
    # The bump ran with the command given, shown as `qelm`, and committed and tagged.
    assert ["$ qelm current", "1.4.2"] == lines[lines.index("$ qelm current"):][:2]
    assert "$ qelm bump --yes minor" in lines
    assert lines[-2:] == ["$ qelm current", "1.5.0"] and "$ git tag -n" in lines
