"""Around the release commit: the user's own commands (before the commit,
after the push), the versions in the git texts in the files' flavour, and the
clean-tree guard. Real git with a bare origin, real uv."""

import json
import sys

import pytest

from conftest import VENV_BIN, clean_env
from test_bump import repo  # noqa: F401

UV = str(VENV_BIN / "uv")
UV_ENV = clean_env({"UV_NO_CACHE": "1", "UV_OFFLINE": "1", "UV_PYTHON": sys.executable})

PYPROJECT = """\
[project]
name = "tiny"
version = "1.0.0"
requires-python = ">=3.11"
dependencies = []
"""


def qelm_toml(actions, git="", current="1.0.0"):
    return (f'current-version = "{current}"\n[git]\nactions = {json.dumps(actions)}\n{git}\n'
            '[[file]]\nsrc = "qelm.toml"\nkey = "current-version"\n'
            '[[file]]\nsrc = "pyproject.toml"\nkey = "project.version"\n')


def uv_project(repo, actions, git=""):
    repo.write("pyproject.toml", PYPROJECT)
    repo.write("qelm.toml", qelm_toml(actions, git + f'\nbefore-commit = [["{UV}", "lock"]]'))
    assert __import__("subprocess").run([UV, "lock"], cwd=repo.path, env=UV_ENV,
                                        capture_output=True).returncode == 0
    repo.commit_all()


def committed(repo, path):
    return repo.git("show", f"HEAD:{path}")


@pytest.mark.parametrize("actions, staged", [
    (["add-all", "commit", "tag"], "Running: git add --all\n"),
    (["commit", "tag"], "Running: git add -- uv.lock\nRunning: git add /"),  # then the edits
], ids=["add_all", "commit_only"])
def test_a_command_before_the_commit_has_its_changes_committed(qelm, repo, actions, staged):
    uv_project(repo, actions)
    result = qelm("bump", "-y", "minor", cwd=repo.path, env=UV_ENV)
    out = result.stdout.decode()
    assert result.returncode == 0, result.stderr
    assert f"Running: {UV} lock\n" in out and staged in out
    assert out.index(f"Running: {UV} lock\n") < out.index("Running: git commit")
    assert 'name = "tiny"\nversion = "1.1.0"' in committed(repo, "uv.lock")
    assert repo.git("status", "--porcelain") == ""
    assert repo.git("tag") == "1.1.0\n"


def test_commands_get_the_versions_as_the_git_texts_show_them(qelm, repo):
    repo.write("pyproject.toml", PYPROJECT)
    repo.write("qelm.toml", qelm_toml(
        ["add-all", "commit", "tag", "push"],
        'template-kind = "semver"\ntag-template = "v{new-version}"\n'
        'before-commit = [["sh", "-c", "echo $QELM_CURRENT_VERSION $QELM_NEW_VERSION > seen.txt",'
        ' "{new-version}"]]\n'
        'after-push = [["sh", "-c", "git ls-remote --tags origin > pushed.txt"]]'))
    repo.commit_all()
    repo.origin()
    result = qelm("bump", "-y", "rc", cwd=repo.path)
    assert result.returncode == 0, result.stderr
    out = result.stdout.decode()
    assert out.endswith("Running: git push origin v1.0.0-rc.1\n"
                        "Running: sh -c git ls-remote --tags origin > pushed.txt\n")
    assert committed(repo, "seen.txt") == "1.0.0 1.0.0-rc.1\n"
    assert repo.git("tag") == "v1.0.0-rc.1\n"
    assert "refs/tags/v1.0.0-rc.1" in repo.read("pushed.txt")
    assert repo.git("log", "-1", "--format=%s") == "Bump version from 1.0.0 to 1.0.0-rc.1\n"
    assert 'version = "1.0.0rc1"' in repo.read("pyproject.toml")  # the files as configured


def test_a_failing_command_stops_the_bump_after_writing(qelm, repo):
    repo.write("pyproject.toml", PYPROJECT)
    repo.write("qelm.toml", qelm_toml(["add-all", "commit", "tag"],
                                      'before-commit = [["sh", "-c", "exit 3"]]'))
    repo.commit_all()
    result = qelm("bump", "-y", "minor", cwd=repo.path)
    assert result.returncode == 1
    assert result.stderr == (b"Error: Command failed: sh -c exit 3 "
                             b"(the files are written; nothing after it ran)\n")
    assert result.stdout.decode().endswith("Running: sh -c exit 3\n")
    assert 'version = "1.1.0"' in repo.read("pyproject.toml")
    assert repo.git("log", "--format=%s") == "initial\n" and repo.git("tag") == ""


@pytest.mark.parametrize("actions, key, error", [
    (["add-all"], "before-commit", "git key 'before-commit' requires the action 'commit'"),
    (["commit", "tag"], "after-push", "git key 'after-push' requires the action 'push'"),
])
def test_a_command_without_its_step_is_refused_before_writing(qelm, repo, actions, key, error):
    repo.write("pyproject.toml", PYPROJECT)
    repo.write("qelm.toml", qelm_toml(actions, f'{key} = [["true"]]'))
    repo.commit_all()
    for args in (["bump", "-y"], ["bump", "-n"]):
        result = qelm(*args, cwd=repo.path)
        assert (result.returncode, result.stderr) == (1, f"Error: {error}\n".encode())
    assert 'version = "1.0.0"' in repo.read("pyproject.toml")


def test_dry_run_and_check_show_the_commands(qelm, repo):
    uv_project(repo, ["add-all", "commit", "tag"], 'after-push = []')
    dry = qelm("bump", "-n", cwd=repo.path, env=UV_ENV)
    assert f"Would run: {UV} lock\nWould run: git add --all\n".encode() in dry.stdout
    document = json.loads(qelm("bump", "-n", "--format", "json", cwd=repo.path).stdout)
    assert document["git"][0] == {"program": UV, "args": ["lock"]}
    check = qelm("check", cwd=repo.path)
    assert check.returncode == 0
    assert f"\nCommands around the commit, in order:\n  {UV} lock\n".encode() in check.stdout


STRAYS = "README.md, staged.txt, notes/new.txt"  # as git lists them: tracked, then untracked


@pytest.mark.parametrize("actions, require, args, refused, listed", [
    (["add-all", "commit", "tag"], True, [], True, STRAYS),
    (["add-all", "commit", "tag"], True, ["--allow-dirty"], False, STRAYS),
    (["add-all", "commit", "tag"], False, [], False, STRAYS),
    (["commit", "tag"], True, [], True, "staged.txt"),
    ([], True, [], False, None),
], ids=["add_all_refused", "allow_dirty", "listed_without_the_key", "commit_takes_the_index",
        "no_commit_no_guard"])
def test_clean_tree_guard(qelm, repo, actions, require, args, refused, listed):
    repo.write("pyproject.toml", PYPROJECT)
    repo.write("qelm.toml", qelm_toml(actions, "require-clean = true" if require else ""))
    repo.write(".gitignore", "*.log\n")
    repo.write("README.md", "# tiny\n")
    repo.write("staged.txt", "a\n")
    repo.commit_all()
    repo.write("README.md", "# tiny, edited\n")
    repo.write("notes/new.txt", "x\n")
    repo.write("debug.log", "ignored\n")
    repo.write("staged.txt", "b\n")
    if actions == ["commit", "tag"]:
        repo.git("add", "staged.txt")
    error = (f"Error: The commit would also take changes that are not the bump's: {listed} "
             "(commit or stash them first, or bump with --allow-dirty)\n").encode()
    dry = qelm("bump", "-n", *args, cwd=repo.path)
    check = qelm("check", cwd=repo.path)
    result = qelm("bump", "-y", *args, cwd=repo.path)
    if refused:
        assert (result.returncode, result.stderr) == (1, error)
        assert (dry.returncode, dry.stderr) == (1, error)
        assert check.returncode == 1 and error[len("Error: "):-1] in check.stdout
        assert 'version = "1.0.0"' in repo.read("pyproject.toml")
        return
    assert result.returncode == 0, result.stderr
    assert 'version = "1.0.1"' in repo.read("pyproject.toml")
    line = f"The commit would also take: {listed}\n".encode()
    assert (line in dry.stdout) == bool(listed)
    # check knows no --allow-dirty: it says what the bump would say without it.
    assert (line in check.stdout) == bool(listed) and not args or error[7:-1] in check.stdout
