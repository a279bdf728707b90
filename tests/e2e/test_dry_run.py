"""`bump --dry-run`: what the bump would do, with nothing written and nothing run."""

import json
import os
import shutil
import subprocess

import pytest

from conftest import VENV_BIN, clean_env
from test_bump import BUMPED, config, head, outcome, shown

A_TXT = "a 1.0.0\n" + "".join(f"line {n}\n" for n in range(2, 12)) + "b 1.0.0\n"
PKG_INIT = '"""Pkg."""\n__version__ = "1.0.0"\n'


@pytest.fixture
def repo(project):
    """A committed repository with two listed files; a.txt has two changes far apart."""
    project.write("qelm.toml", config("a.txt", "src/pkg/__init__.py", git=""))
    project.write("a.txt", A_TXT)
    project.write("src/pkg/__init__.py", PKG_INIT)
    project.git("init", "-q", "-b", "main")
    project.git("add", "--all")
    project.git("commit", "-q", "-m", "initial")
    return project


def unchanged(repo, initial):
    """Nothing written, nothing committed, no tag."""
    assert repo.git("status", "--porcelain") == ""
    assert head(repo) == initial
    assert repo.git("tag") == ""


EXPECTED_TEXT = f"""New version: 1.0.1 (from 1.0.0)
--- a/a.txt
+++ b/a.txt
@@ -1,4 +1,4 @@
-a 1.0.0
+a 1.0.1
 line 2
 line 3
 line 4
@@ -9,4 +9,4 @@
 line 9
 line 10
 line 11
-b 1.0.0
+b 1.0.1
--- a/src/pkg/__init__.py
+++ b/src/pkg/__init__.py
@@ -1,2 +1,2 @@
 \"\"\"Pkg.\"\"\"
-__version__ = "1.0.0"
+__version__ = "1.0.1"
Would run: git add --all
Would run: git commit -m {BUMPED}
Would run: git tag -a 1.0.1 -m Release 1.0.1
""".encode()


@pytest.mark.parametrize("words", [["--dry-run"], ["-n"], ["-yn"], ["-n", "--format", "text"]])
def test_text_report_writes_and_runs_nothing(qelm, repo, words):
    initial = head(repo)
    result = qelm("bump", *words, cwd=repo / "src")
    assert outcome(result) == (0, EXPECTED_TEXT, b"")
    unchanged(repo, initial)


def test_json_report(qelm, repo):
    initial = head(repo)
    result = qelm("bump", "--dry-run", "--format", "json", "minor", cwd=repo.path)
    assert (result.returncode, result.stderr) == (0, b"")
    report = json.loads(result.stdout)
    assert result.stdout.count(b"\n") == 1
    assert (report["current_version"], report["new_version"]) == ("1.0.0", "1.1.0")
    assert [(f["path"], [(c["line"], c["old"], c["new"]) for c in f["changes"]])
            for f in report["files"]] == [
        ("a.txt", [(1, "a 1.0.0", "a 1.1.0"), (12, "b 1.0.0", "b 1.1.0")]),
        ("src/pkg/__init__.py", [(2, '__version__ = "1.0.0"', '__version__ = "1.1.0"')]),
    ]
    assert report["files"][1]["diff"].startswith("--- a/src/pkg/__init__.py\n")
    assert report["hooks"] == []
    assert report["git"] == [
        {"program": "git", "args": ["add", "--all"]},
        {"program": "git", "args": ["commit", "-m", "Bump version from 1.0.0 to 1.1.0"]},
        {"program": "git", "args": ["tag", "-a", "1.1.0", "-m", "Release 1.1.0"]},
    ]
    unchanged(repo, initial)


def test_the_diff_is_what_the_bump_writes(qelm, repo, tmp_path):
    """The report's diffs, applied by git to a copy, give the files the bump writes."""
    copy = tmp_path / "copy"
    shutil.copytree(repo.path, copy, symlinks=True)
    report = json.loads(qelm("bump", "-n", "--format=json", "major", cwd=repo.path).stdout)
    patch = "".join(f["diff"] for f in report["files"])
    subprocess.run(["git", "apply", "-"], input=patch.encode(), cwd=copy, env=clean_env(),
                   check=True)
    assert qelm("bump", "--yes", "major", cwd=repo.path).returncode == 0
    for name in ("a.txt", "src/pkg/__init__.py"):
        assert (copy / name).read_bytes() == (repo / name).read_bytes()


LINE_ENDINGS_DIFF = b"""New version: 1.0.1 (from 1.0.0)
--- a/crlf.txt
+++ b/crlf.txt
@@ -1,3 +1,3 @@
 a\r
-v 1.0.0\r
+v 1.0.1\r
 b\r
--- a/last.txt
+++ b/last.txt
@@ -1,2 +1,2 @@
 x
-v 1.0.0
\\ No newline at end of file
+v 1.0.1
\\ No newline at end of file
"""


def test_the_diff_keeps_each_line_ending(qelm, project):
    """Lines end in the diff as in the file, so that git applies it to the
    files as they are: CRLF lines, and a last line without a line feed."""
    project.write("qelm.toml", config("crlf.txt", "last.txt"))
    project.write("crlf.txt", b"a\r\nv 1.0.0\r\nb\r\n")
    project.write("last.txt", b"x\nv 1.0.0")
    result = qelm("bump", "-n", cwd=project.path)
    assert outcome(result) == (0, LINE_ENDINGS_DIFF, b"")
    report = json.loads(qelm("bump", "-n", "--format", "json", cwd=project.path).stdout)
    assert "".join(f["diff"] for f in report["files"]).encode() == LINE_ENDINGS_DIFF.partition(
        b"\n")[2]
    for words in (["--check"], []):
        subprocess.run(["git", "apply", *words, "-"], input=result.stdout, cwd=project.path,
                       env=clean_env(), check=True)
    assert (project / "crlf.txt").read_bytes() == b"a\r\nv 1.0.1\r\nb\r\n"
    assert (project / "last.txt").read_bytes() == b"x\nv 1.0.1"


def test_no_files_no_changes(qelm, project):
    project.write("qelm.toml", config(git=""))
    result = qelm("bump", "-n", cwd=project.path)
    assert outcome(result) == (0, b"New version: 1.0.1 (from 1.0.0)\nNo changes to apply.\n", b"")
    result = qelm("bump", "-n", "--format", "json", cwd=project.path)
    assert json.loads(result.stdout) == {"current_version": "1.0.0", "new_version": "1.0.1",
                                         "files": [], "hooks": [], "git": [],
                                         "also_committed": []}


@pytest.mark.parametrize(
    "git, prepare, error",
    [
        ("", lambda r: r.write("a.txt", "nothing\n"),
         "Version '1.0.0' not found in " + shown("a.txt")),
        ('actions = ["push"]', None, "git action 'push' requires 'commit'"),
        ("", lambda r: r.git("tag", "1.0.1"), "Tag '1.0.1' already exists (--force moves it)"),
        ('run-pre-commit = "enabled"', None,
         "pre-commit/prek is not installed but run-pre-commit is enabled"),
    ],
    ids=["version_not_found", "invalid_actions", "existing_tag", "pre_commit_missing"],
)
def test_fails_as_the_bump_would(qelm, repo, git, prepare, error):
    repo.write("qelm.toml", config("a.txt", "src/pkg/__init__.py", git=git))
    if prepare:
        prepare(repo)
    before = {name: repo.read(name) for name in ("qelm.toml", "a.txt", "src/pkg/__init__.py")}
    expected = (1, b"", f"Error: {error}\n".encode())
    assert outcome(qelm("bump", "--dry-run", cwd=repo.path)) == expected
    assert outcome(qelm("bump", "--dry-run", "--format", "json", cwd=repo.path)) == expected
    assert outcome(qelm("bump", "--yes", cwd=repo.path)) == expected
    assert {name: repo.read(name) for name in before} == before


def test_hooks_are_named_not_run(qelm, repo, tmp_path_factory):
    env = {"PATH": f"{VENV_BIN}:{os.environ.get('PATH', '/usr/bin:/bin')}",
           "PRE_COMMIT_HOME": str(tmp_path_factory.mktemp("pre-commit-home"))}
    repo.write(".pre-commit-config.yaml", """repos:
  - repo: local
    hooks:
      - id: touch
        name: touch
        language: system
        entry: touch hook-ran
        pass_filenames: false
        always_run: true
""")
    repo.git("add", "--all")
    repo.git("commit", "-q", "-m", "hooks")
    subprocess.run([str(VENV_BIN / "pre-commit"), "install"], cwd=repo.path,
                   env=clean_env(env), check=True, capture_output=True)
    result = qelm("bump", "-n", cwd=repo.path, env=env)
    assert result.returncode == 0
    assert b"Would run: pre-commit run --all-files\nWould run: git add --all\n" in result.stdout
    report = json.loads(qelm("bump", "-n", "--format", "json", cwd=repo.path, env=env).stdout)
    assert report["hooks"] == [{"program": "pre-commit", "args": ["run", "--all-files"]}]
    assert not (repo / "hook-ran").exists()
    assert repo.git("status", "--porcelain") == ""
