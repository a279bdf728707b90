"""`qelm init`: proposes a configuration for a project without one; writes it only when asked."""

import subprocess

import pytest

from test_bump import outcome

CARGO_TOML = """\
[package]
name = "my_crate"
description = "A crate"
readme = "README.md"
repository = "https://example.com/my_crate"
version = "1.20.0"
edition = "2021"

[dependencies]
serde = "1.20.0"
"""

CARGO_LOCK = """\
version = 3

[[package]]
name = "my_crate"
version = "1.20.0"
dependencies = [
 "serde",
]

[[package]]
name = "serde"
version = "1.20.0"
"""

HEAD = """\
# qelm's configuration: `qelm check` explains it.
current-version = "1.20.0"
default-kind = "semver"
on-invalid-version = "cast"
"""

IN_REPOSITORY = """
[git]
actions = ["add-all", "commit", "tag"]
require-clean = true
template-kind = "semver"
"""

OUTSIDE = """
[git]
# Not inside a git repository: no git steps follow a bump.
actions = []
"""

FILES = """
[[file]]
src = "qelm.toml"
key = "current-version"

[[file]]
src = "Cargo.toml"
key = "package.version"

[[file]]
src = "Cargo.lock"
search = '''name = "my_crate"
version = "{version}"'''
"""


def rust_project(project):
    project.write("Cargo.toml", CARGO_TOML)
    project.write("Cargo.lock", CARGO_LOCK)


@pytest.mark.parametrize("answer, written", [
    (b"y\n", True), (b"yes\n", True), (b"n\n", False), (b"", False), (b"maybe\n", False)])
def test_init_writes_only_on_confirmation(qelm, project, answer, written):
    rust_project(project)
    result = subprocess.run(qelm.argv + ["init"], cwd=project.path, input=answer,
                            capture_output=True, env=__import__("conftest").clean_env())
    assert result.returncode == 0 and result.stderr == b""
    out = result.stdout.decode()
    assert out.startswith("Found version 1.20.0 in Cargo.toml.\n"
                          "Not inside a git repository: no git steps are proposed.\nProposed ")
    assert HEAD + OUTSIDE + FILES in out
    assert "Write qelm.toml? [y/N] " in out
    assert out.endswith("Wrote " + str(project / "qelm.toml") + ".\n" if written
                        else "Nothing written.\n")
    assert (project / "qelm.toml").exists() == written


def test_init_yes_then_bump_twice_with_commit_and_tag(qelm, project):
    rust_project(project)
    project.git("init", "-q")
    project.git("add", ".")
    project.git("commit", "-qm", "start")
    result = qelm("init", "--yes", cwd=project.path)
    assert result.returncode == 0
    assert project.read("qelm.toml") == HEAD + IN_REPOSITORY + FILES
    project.git("add", "qelm.toml")
    project.git("commit", "-qm", "qelm.toml")
    assert qelm("check", cwd=project.path).returncode == 0
    for new in ("1.21.0", "1.22.0"):
        result = qelm("bump", "minor", "--yes", cwd=project.path)
        assert result.returncode == 0, result.stderr
        assert project.git("tag", "--points-at", "HEAD") == new + "\n"
        assert project.read("Cargo.toml") == CARGO_TOML.replace(
            'version = "1.20.0"\nedition', f'version = "{new}"\nedition')
        assert f'current-version = "{new}"' in project.read("qelm.toml")
        assert 'name = "serde"\nversion = "1.20.0"' in project.read("Cargo.lock")
        assert f'name = "my_crate"\nversion = "{new}"' in project.read("Cargo.lock")


@pytest.mark.parametrize("existing", [
    {"qelm.toml": "not toml ["},
    {"qelm.toml": 'current-version = "1.0.0"\n'},
    {"package.json": '{"version": "1.0.0", "qelm": {}}'},
    # A record that cannot be used is still the user's: qelm.toml beside it
    # would silently take its place.
    {"package.json": '{"version": "1.0.0", "qelm": {"file": [{"src": "VERSION", "kind": 1}]}}'},
    {"pyproject.toml": '[project]\nversion = "1.0.0"\n[tool.qelm]\ncurrent-version = 1\n'},
])
def test_init_never_replaces_a_configuration(qelm, project, existing):
    rust_project(project)
    for name, text in existing.items():
        project.write(name, text)
    result = qelm("init", "--yes", cwd=project.path)
    assert result.returncode == 1 and result.stdout == b""
    assert result.stderr.startswith(b"Error: A configuration already exists in ")
    for name, text in existing.items():
        assert project.read(name) == text


def test_init_without_a_version(qelm, project):
    project.write("pyproject.toml", '[project]\nname = "x"\ndynamic = ["version"]\n')
    project.write("src/x/__init__.py", "from importlib.metadata import version\n"
                  '__version__ = version("x")\n')
    assert outcome(qelm("init", "--yes", cwd=project.path)) == (
        1, b"", b"Error: No version found: none of pyproject.toml, Cargo.toml, package.json, "
        b"a Python module's __version__, VERSION and version.txt states one\n")
    assert not (project / "qelm.toml").exists()
