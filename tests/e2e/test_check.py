"""`qelm check`: explains the configuration and the files, for people and for scripts."""

import json

import pytest

from test_bump import outcome, repo  # noqa: F401


def check(qelm, project, *args):
    result = qelm("check", *args, cwd=project.path)
    return result.returncode, result.stdout.decode(), result.stderr


PYPROJECT = """\
[project]
name = "demo"
version = "1.2.3"
dependencies = ["foo==1.2.3"]

[tool.qelm]
git = { actions = [] }
[[tool.qelm.file]]
src = "pyproject.toml"
key = "project.version"
[[tool.qelm.file]]
src = "VERSION"
"""


def test_a_project_that_can_bump(qelm, project):
    project.write("pyproject.toml", PYPROJECT)
    project.write("VERSION", "1.2.3\n")
    status, text, stderr = check(qelm, project)
    assert (status, stderr) == (0, b"")
    assert text == (
        "Configuration sources, in precedence order:\n"
        "  qelm.toml: not found\n"
        "  pyproject.toml: pyproject.toml: used\n"
        "  package.json: not found\n"
        "  Cargo.toml: not found\n"
        "\n"
        "Current version: 1.2.3\n"
        "\n"
        "Files, with the lines that hold the current version:\n"
        "  pyproject.toml (kind any, key project.version)\n"
        '    3: version = "1.2.3"\n'
        "  VERSION (kind any)\n"
        "    1: 1.2.3\n"
        "\n"
        "A bump can run.\n")
    # Nothing was written, and a bump runs as said.
    assert project.read("VERSION") == "1.2.3\n"
    assert qelm("bump", "--yes", cwd=project.path).returncode == 0


# Each configuration that does nothing or cannot work, and the line that says why.
@pytest.mark.parametrize("files, status, says", [
    ({"qelm.toml": 'current-version = "1.0.0"\n[[files]]\nsrc = "VERSION"\n'}, 1,
     ["  qelm.toml: qelm.toml: used\n", "    `files`: did you mean `file`?\n",
      "Files: none listed, so a bump changes nothing\n",
      "\nThe configuration looks mistaken (check exits 1):\n"
      "  qelm.toml: `files` is no key qelm reads: did you mean `file`?\n"
      "  No file is listed, so a bump changes nothing\n\nA bump can run.\n"]),
    ({"qelm.toml": 'current-version = "0.9.0"\ngit = { actions = [] }\n'
                   '[[file]]\nsrc = "VERSION"\nserach = "x"\n'}, 1,
     ["\nThe configuration looks mistaken (check exits 1):\n"
      "  qelm.toml: `file[0].serach` is no key qelm reads: did you mean `search`?\n\n"
      "A bump can run.\n"]),
    ({"qelm.toml": 'current-version = "0.9.0"\nbumpversion = 1\ngit = { actions = [] }\n'
                   '[[file]]\nsrc = "VERSION"\n'}, 0,
     ["    `bumpversion`: unknown key, passed over\n",
      "    1: 0.9.0\n\nA bump can run.\n"]),
    ({"qelm.toml": 'current-version = "0.9.0"\ngit = { actions = [] }\n[[file]]\nsrc = "VERSION"\n',
      "pyproject.toml": '[tool.qelm]\ncurent-version = "0.9.0"\nfile = []\n'}, 0,
     ["  pyproject.toml: pyproject.toml: not used: a source before it is used\n"
      "    `curent-version`: did you mean `current-version`?\n", "A bump can run.\n"]),
    ({"qelm.toml": 'current-version = "1.0.0"\n[[file]]\nsrc = "VERSION"\nkind = "Semver"\n'}, 1,
     ["  qelm.toml: qelm.toml: passed over: `file[0].kind`: unknown spelling 'Semver'\n",
      "A bump would stop:\n  No config found\n"]),
    ({"qelm.toml": 'current-version = "1.0.0"\nfile = [\n'}, 1,
     ["  qelm.toml: qelm.toml: passed over: invalid TOML at line 2, column 10: "]),
    ({"package.json": '{"version": "1.0.0",\n "qelm": {}\n,}'}, 1,
     ["  package.json: package.json: passed over: invalid JSON at line 3, column 2: "]),
    ({"package.json": '{"version": "1.0.0",\n "qelm": {"context-lines": 1e999}}'}, 1,
     ["  package.json: package.json: passed over: invalid JSON at line 2, column 32: "
      "number overflow parsing '1e999'\n"]),
    ({"pyproject.toml": '[project]\nversion = "1.0.0"\n'}, 1,
     ["  pyproject.toml: pyproject.toml: passed over: no [tool.qelm]\n"]),
    ({"qelm.toml": '[[file]]\nsrc = "VERSION"\n'}, 1,
     ["Current version: (none)\n", "A bump would stop:\n  No current_version found in config\n"]),
    ({"qelm.toml": 'current-version = "v1"\n[[file]]\nsrc = "v.txt"\n', "v.txt": "v1\n"}, 1,
     ["Current version: v1\n", "A bump would stop:\n  Invalid major version: v1\n"]),
    ({"qelm.toml": 'current-version = "1.0.0"\n[[file]]\nsrc = "VERSION"\n[[file]]\nsrc = "gone"\n'},
     1, ["  VERSION (kind any)\n    error: Version '1.0.0' not found in VERSION\n",
         "  gone (kind any)\n    error: File not found: gone\n",
         "A bump would stop:\n  Version '1.0.0' not found in VERSION\n  File not found: gone\n"]),
    ({"qelm.toml": 'current-version = "1.0.0"\n[git]\nactions = ["pr"]\n'}, 1,
     ["A bump would stop:\n  "]),
], ids=["misspelt_table", "misspelt_file_key", "unknown_key_far_from_any",
        "misspelt_in_a_shadowed_source", "wrong_type", "invalid_toml", "invalid_json",
        "number_too_large", "no_table", "no_version", "version_that_cannot_be_incremented",
        "files_that_stop_a_bump", "git_actions"])
def test_what_check_explains(qelm, project, files, status, says):
    for name, text in files.items():
        project.write(name, text)
    project.write("VERSION", "0.9.0\n")
    got_status, text, stderr = check(qelm, project)
    assert (got_status, stderr) == (status, b"")
    for line in says:
        assert line in text


# What a bump checks before writing, check reports too: the patch version's tag
# already there, the hooks required but no runner installed.
@pytest.mark.parametrize("git, tag, says", [
    ("", None, None),
    ("", "1.0.1", "Tag '1.0.1' already exists (--force moves it)"),
    ('run-pre-commit = "enabled"\nactions = []', None,
     "pre-commit/prek is not installed but run-pre-commit is enabled"),
], ids=["can_bump", "tag_exists", "hooks_without_runner"])
def test_check_asks_what_a_bump_asks_before_writing(qelm, repo, git, tag, says):
    repo.write("qelm.toml", f'current-version = "1.0.0"\n[git]\n{git}\n[[file]]\nsrc = "VERSION"\n')
    repo.commit_all()
    if tag:
        repo.git("tag", tag)
    status, text, stderr = check(qelm, repo)
    assert (status, stderr) == (1 if says else 0, b"")
    assert text.endswith(f"A bump would stop:\n  {says}\n" if says else "A bump can run.\n")


def test_json_for_scripts(qelm, project):
    project.write("pyproject.toml", PYPROJECT)
    project.write("VERSION", "1.0.0\n")
    status, text, stderr = check(qelm, project, "--format", "json")
    assert (status, stderr) == (1, b"")
    report = json.loads(text)
    assert report["can_bump"] is False
    assert report["current_version"] == "1.2.3"
    assert [s["state"] for s in report["sources"]] == ["absent", "used", "absent", "absent"]
    assert report["files"][0]["lines"] == [{"line": 3, "text": 'version = "1.2.3"'}]
    assert report["files"][1]["error"] == "Version '1.2.3' not found in VERSION"
    assert report["problems"] == ["Version '1.2.3' not found in VERSION"]
    assert check(qelm, project, "--format=json")[1] == text


def test_check_from_a_subdirectory_and_without_any_source(qelm, project):
    (project / "sub").mkdir()
    result = qelm("check", cwd=project / "sub")
    assert result.returncode == 1
    assert result.stdout.decode().endswith("A bump would stop:\n  No config found\n")
    project.write("qelm.toml", 'current-version = "1.0.0"\n')
    result = qelm("check", cwd=project / "sub")
    assert "  qelm.toml: ../qelm.toml: used\n" in result.stdout.decode()


@pytest.mark.parametrize("args, error", [
    (["--format"], b"error: a value is required for '--format <FORMAT>' but none was supplied"),
    (["--format", "yaml"], b"error: invalid value 'yaml' for '--format <FORMAT>'"),
    (["extra"], b"error: unexpected argument 'extra' found"),
    (["-y"], b"error: unexpected argument '-y' found"),
])
def test_check_parse_errors(qelm, project, args, error):
    result = qelm("check", *args, cwd=project.path)
    assert result.returncode == 2 and result.stdout == b""
    assert result.stderr.startswith(error)
    assert b"Usage: qelm check [OPTIONS]" in result.stderr


def test_new_commands_have_their_own_help_and_leave_the_program_help(qelm, project):
    program_help = qelm("--help", cwd=project.path).stdout.decode()
    assert "check" not in program_help and "init" not in program_help
    for command, option in (("check", "--format <FORMAT>"), ("init", "-y, --yes")):
        for args in ([command, "--help"], ["help", command]):
            result = qelm(*args, cwd=project.path)
            assert result.returncode == 0
            assert f"Usage: qelm {command} [OPTIONS]\n" in result.stdout.decode()
            assert option in result.stdout.decode()
