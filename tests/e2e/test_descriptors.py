"""What the programs qelm starts inherit: the three standard streams and no
other descriptor its caller left open, whichever C library the command is
built with (the cross-built ones close the rest their own way)."""

import os
import shutil
import subprocess

import pytest

from conftest import VENV_BIN, clean_env
from test_bump import config

LEAKED = 50  # a number no standard stream or Python start-up takes


@pytest.fixture
def inheritable_descriptor():
    fd = os.open("/dev/null", os.O_RDONLY)
    os.dup2(fd, LEAKED, inheritable=True)
    os.close(fd)
    yield LEAKED
    os.close(LEAKED)


@pytest.mark.parametrize("hooks", ["disabled", "enabled"])
def test_git_and_hooks_see_only_the_standard_descriptors(qelm, project, tmp_path_factory,
                                                         inheritable_descriptor, hooks):
    # A git on PATH that notes whether the descriptor reached it, then does
    # the work (its output captured by qelm); a pre-commit that only notes
    # (its output inherited).
    stand_ins = tmp_path_factory.mktemp("bin")
    log = tmp_path_factory.mktemp("log") / "seen"
    for name, then in (("git", f"exec '{shutil.which('git')}' \"$@\""), ("pre-commit", "exit 0")):
        (stand_ins / name).write_text(
            f"#!/bin/sh\nif [ -e /proc/$$/fd/{LEAKED} ]; then echo {name} open; "
            f"else echo {name} closed; fi >> '{log}'\n{then}\n")
        (stand_ins / name).chmod(0o755)
    project.write("qelm.toml", config("VERSION", git=f'actions = ["commit"]\nrun-pre-commit = "{hooks}"'))
    project.write("VERSION", "1.0.0\n")
    for words in (["init", "-q", "-b", "main"], ["add", "--all"], ["commit", "-qm", "initial"]):
        project.git(*words)
    if hooks == "enabled":
        project.write(".git/hooks/pre-commit", "#!/bin/sh\nexit 0\n").chmod(0o755)
    env = clean_env({"PATH": f"{stand_ins}:{os.environ.get('PATH', '/usr/bin:/bin')}"})
    result = subprocess.run(qelm.argv + ["bump", "--yes"], cwd=project.path, env=env,
                            stdin=subprocess.DEVNULL, capture_output=True, timeout=60,
                            pass_fds=(inheritable_descriptor,))
    assert result.returncode == 0, result.stderr
    seen = log.read_text().splitlines()
    assert "git closed" in seen and ("pre-commit closed" in seen) == (hooks == "enabled")
    assert not [line for line in seen if line.endswith(" open")], seen
