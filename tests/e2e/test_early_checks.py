"""What would make a bump fail after writing is found before anything is written."""

import os

import pytest

from test_bump import config, head, outcome

FILES = {"VERSION": "1.0.0\n", "src/version.py": 'VERSION = "1.0.0"\n'}


@pytest.fixture
def repo(project):
    """A committed repository with two listed files."""
    for name, text in FILES.items():
        project.write(name, text)
    project.git("init", "-q", "-b", "main")
    return project


def commit_all(repo):
    repo.git("add", "--all")
    repo.git("commit", "-q", "-m", "initial")


@pytest.mark.parametrize(
    "git, setup, words, error",
    [
        ("", ["tag", "1.0.1"], [], "Tag '1.0.1' already exists (--force moves it)"),
        ('actions = ["branch", "add-all", "commit"]', ["branch", "release/1.0.1"], ["--force"],
         "Branch 'release/1.0.1' already exists"),
        ('tag-template = "-{new-version}"', None, [],
         "Invalid tag name '-1.0.1': it must not begin with '-'"),
        ('actions = ["branch", "add-all", "commit"]\nbranch-template = "+{new-version}"', None, [],
         "Invalid branch name '+1.0.1': it must not begin with '+'"),
        ('tag-template = "v{new-version}.lock"', None, [],
         "Invalid tag name 'v1.0.1.lock': a part of it ends with '.lock'"),
        ('actions = ["branch", "add-all", "commit"]\nbranch-template = "release {new-version}"',
         None, [], "Invalid branch name 'release 1.0.1': it holds a space"),
        ('tag-template = "@"', None, [], "Invalid tag name '@': it is '@'"),
        ('tag-template = "HEAD"', None, [], "Invalid tag name 'HEAD': it is 'HEAD'"),
        ('actions = ["branch", "add-all", "commit"]\nbranch-template = "HEAD"', None, [],
         "Invalid branch name 'HEAD': it is 'HEAD'"),
        (f'commit-template = "{"x" * 140000}"', None, [],
         "Too long for one argument: git would get 140000 bytes, "
         f"the system passes at most {32 * os.sysconf('SC_PAGESIZE') - 1}"),
        ('commit-template = "Bump\\u0000{new-version}"', None, [],
         'Invalid commit message "Bump\\u{0}1.0.1": it holds a NUL'),
        ('commit-template = ""', None, [], 'Invalid commit message "": it is empty'),
        ('run-pre-commit = "enabled"', None, [],
         "pre-commit/prek is not installed but run-pre-commit is enabled"),
        ('actions = ["add-all", "commit", "pr"]', None, [], "git action 'pr' requires 'push'"),
    ],
    ids=["existing_tag", "existing_branch_even_forced", "dash_tag", "plus_branch", "lock_tag",
         "space_in_branch", "at_tag", "head_tag", "head_branch", "commit_message_too_long",
         "nul_in_commit_message", "empty_commit_message", "pre_commit_missing", "invalid_actions"],
)
def test_nothing_written_nothing_run(qelm, repo, git, setup, words, error):
    repo.write("qelm.toml", config(*FILES, git=git))
    commit_all(repo)
    if setup:
        repo.git(*setup)
    initial = head(repo)
    result = qelm("bump", "--yes", *words, cwd=repo.path)
    assert outcome(result) == (1, b"", f"Error: {error}\n".encode())
    dry = qelm("bump", "--dry-run", *words, cwd=repo.path)
    assert outcome(dry) == (1, b"", f"Error: {error}\n".encode())
    assert repo.git("status", "--porcelain") == ""
    assert head(repo) == initial


def test_outside_a_repository_when_a_step_needs_one(qelm, project):
    for name, text in FILES.items():
        project.write(name, text)
    project.write("qelm.toml", config(*FILES, git='actions = ["commit"]'))
    ceiling = {"GIT_CEILING_DIRECTORIES": str(project.path.parent)}
    result = qelm("bump", "--yes", cwd=project.path, env=ceiling)
    assert outcome(result) == (
        1, b"", b"Error: The git actions need a git repository: fatal: not a git repository "
                b"(or any of the parent directories): .git\n")
    assert {name: project.read(name) for name in FILES} == FILES
    # Without a step, no repository is needed.
    project.write("qelm.toml", config(*FILES))
    assert qelm("bump", "--yes", cwd=project.path, env=ceiling).returncode == 0
