"""`make demo` on a tree that has never been built: scripts/demo.sh checks the
set-up, builds the module with its progress shown, and bumps a copy of
examples/demo.

The tree is a copy of the checkout's files (tracked and new, nothing
ignored), so it has no build directory and no module. It lies under build/
so that a compiler cache keyed on paths relative to the tree finds the
developer build's objects. Its .venv is a fresh environment that borrows the
build tools of the environment running the tests (a path file), so set-up
has nothing to fetch; the module the demo builds is installed into it alone.

A whole build of the module: run by `make demo-fresh` (part of `make test`),
not with the end-to-end suite, which runs the demo on the command it tests
(tests/e2e/test_demo.py)."""

import os
import pathlib
import re
import shutil
import subprocess
import sys
import sysconfig

import pytest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "e2e"))
from conftest import ROOT, clean_env  # noqa: E402 (the end-to-end suite's helpers)


def copy_checkout(target):
    listed = subprocess.run(
        ["git", "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
        cwd=ROOT, env=clean_env(), capture_output=True, check=True).stdout
    for name in filter(None, listed.decode().split("\0")):
        source = ROOT / name
        if not source.is_file():
            continue  # deleted in the working tree
        (target / name).parent.mkdir(parents=True, exist_ok=True)
        shutil.copy2(source, target / name)


def borrowed_venv(tree):
    """A .venv without pip or tools of its own: the running environment's
    site-packages come after its own through a path file."""
    venv = tree / ".venv"
    subprocess.run([sys._base_executable, "-m", "venv", "--without-pip", str(venv)], check=True)
    site = pathlib.Path(subprocess.run(
        [str(venv / "bin" / "python"), "-c", "import sysconfig; print(sysconfig.get_path('purelib'))"],
        capture_output=True, text=True, check=True).stdout.strip())
    (site / "borrowed_tools.pth").write_text(sysconfig.get_path("purelib") + "\n")
    # Set-up installs the tools only when this mark is older than its script.
    (venv / ".tools-installed").touch()
    return venv


@pytest.fixture
def fresh_tree():
    if not os.access(ROOT / "build", os.W_OK):
        pytest.skip("the demo's tree lies under build/, which this user may not write")
    scratch = ROOT / "build" / "demo-test"
    shutil.rmtree(scratch, ignore_errors=True)
    tree = scratch / "qelm"
    tree.mkdir(parents=True)
    copy_checkout(tree)
    borrowed_venv(tree)
    yield tree
    shutil.rmtree(scratch, ignore_errors=True)


def test_demo_from_a_tree_never_built(fresh_tree):
    env = clean_env({"HOME": os.environ.get("HOME", "/nonexistent"),
                     "JOBS": os.environ.get("JOBS", str(os.cpu_count()))})
    if shutil.which("ccache"):
        env.update(CMAKE_C_COMPILER_LAUNCHER="ccache", CMAKE_CXX_COMPILER_LAUNCHER="ccache")
    result = subprocess.run(["scripts/demo.sh"], cwd=fresh_tree, env=env, stdin=subprocess.DEVNULL,
                            capture_output=True, text=True, timeout=1800)
    assert result.returncode == 0, result.stdout + result.stderr
    lines = re.sub(r"\x1b\[[0-9;]*m", "", result.stdout).splitlines()
    # Progress as the build goes: configuring, compiled files, linking, installed.
    progress = [line for line in lines if line.startswith("demo:   ")]
    assert progress[0] == "demo:   configuring"
    assert any(line.startswith("demo:   [") and line.endswith(".cpp") for line in progress)
    assert any("linking" in line and "_qelm" in line for line in progress)
    assert progress[-1] == "demo:   installed into .venv"
    assert (fresh_tree / "build" / "demo-build.log").stat().st_size > 0
    # The bump ran with the module just built, and committed and tagged.
    assert "$ qelm bump --yes minor" in lines
    assert lines[-1] == "1.5.0" and "$ git tag -n" in lines
    built = subprocess.run([str(fresh_tree / ".venv" / "bin" / "python"), "-c",
                            "import _qelm; print(_qelm.__file__)"],
                           capture_output=True, text=True, check=True).stdout
    assert built.startswith(str(fresh_tree / ".venv")), built
