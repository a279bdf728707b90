"""Where the configuration comes from, as `current` and `config` show it."""

import os

import pytest

EXAMPLE_QELM_TOML = """current-version = "1.2.3"

[[file]]
src = "pyproject.toml"
kind = "python"

[[file]]
src = "package.json"
"""

EXAMPLE_OUTPUT = b"""current-version = "1.2.3"
default-kind = "any"
on-invalid-version = "error"

[git]
actions = [
    "add-all",
    "commit",
    "tag",
]
run-pre-commit = "when-present"
tag-template = "{new-version}"
commit-template = "Bump version from {current-version} to {new-version}"
branch-template = "release/{new-version}"

[[file]]
src = "pyproject.toml"
kind = "python"

[[file]]
src = "package.json"

"""

NO_CONFIG = (1, b"", b"No config found\n")


def outcome(result):
    return (result.returncode, result.stdout, result.stderr)


def current(qelm, cwd):
    return outcome(qelm("current", cwd=cwd))


def test_config_prints_the_example_layout(qelm, project):
    project.write("qelm.toml", EXAMPLE_QELM_TOML)
    assert outcome(qelm("config", cwd=project.path)) == (0, EXAMPLE_OUTPUT, b"")


def test_config_without_version_or_files(qelm, project):
    project.write(
        "pyproject.toml",
        "[project]\ndynamic = ['version']\n"
        "[tool.qelm]\ncontext-lines = 0\n[tool.qelm.git]\nactions = ['commit']\n"
        "commit-template = \"Release {new-version}\\n\\nSigned\"\n"
        "branch-template = 'rel\\{new-version}'\n",
    )
    expected = b"""context-lines = 0
default-kind = "any"
on-invalid-version = "error"
file = []

[git]
actions = ["commit"]
run-pre-commit = "when-present"
tag-template = "{new-version}"
commit-template = \"\"\"
Release {new-version}

Signed\"\"\"
branch-template = 'rel\\{new-version}'

"""
    assert outcome(qelm("config", cwd=project.path)) == (0, expected, b"")
    assert current(qelm, project.path) == (1, b"", b"No current_version found in config\n")


def test_current_prints_the_version_exactly(qelm, project):
    project.write("qelm.toml", "current-version = ' 01.2-Weird '\n")
    assert current(qelm, project.path) == (0, b" 01.2-Weird \n", b"")


def test_qelm_toml_in_an_ancestor_beats_pyproject_here(qelm, project):
    project.write("qelm.toml", "current-version = '1.0.0'\n")
    project.write("a/b/pyproject.toml", "[tool.qelm]\ncurrent-version = '2.0.0'\n")
    assert current(qelm, project / "a/b") == (0, b"1.0.0\n", b"")


@pytest.mark.parametrize(
    "qelm_toml",
    [
        "current-version = \n",
        "default-kind = 'Python'\n",
        "context-lines = -1\n",
        "file = ['pyproject.toml']\n",
        "[[file]]\nkind = 'python'\n",
        b"current-version = '1.0.0'\n# \xff\n",
        b"current-version = '1.0.0'\n\x00",
        "[" + ".".join(["k"] * 20000) + "]\n",
    ],
    ids=["syntax", "capital_kind", "negative_context", "plain_string_file", "no_src",
         "invalid_utf8", "nul_byte", "deep_header"],
)
def test_unusable_qelm_toml_is_passed_over_silently(qelm, project, qelm_toml):
    project.write("qelm.toml", qelm_toml)
    project.write("pyproject.toml", "[tool.qelm]\ncurrent-version = '2.0.0'\n")
    assert current(qelm, project.path) == (0, b"2.0.0\n", b"")


def test_directory_or_fifo_named_qelm_toml_is_passed_over(qelm, project):
    project.write("pyproject.toml", "[tool.qelm]\ncurrent-version = '2.0.0'\n")
    (project / "qelm.toml").mkdir()
    assert current(qelm, project.path) == (0, b"2.0.0\n", b"")
    (project / "qelm.toml").rmdir()
    os.mkfifo(project / "qelm.toml")
    assert outcome(qelm("current", cwd=project.path, timeout=20)) == (0, b"2.0.0\n", b"")


def test_only_the_nearest_pyproject_is_examined(qelm, project):
    project.write("pyproject.toml", "[tool.qelm]\ncurrent-version = '1.0.0'\n")
    project.write("sub/pyproject.toml", "[project]\nname = 'sub'\n")
    assert current(qelm, project / "sub") == NO_CONFIG
    project.write("package.json", '{"qelm": {"current-version": "3.0.0"}}')
    assert current(qelm, project / "sub") == (0, b"3.0.0\n", b"")


@pytest.mark.parametrize(
    "name, text, shown",
    [
        ("pyproject.toml", "[project]\nversion = '2.0.0'\n[tool.qelm]\n", b"2.0.0\n"),
        ("pyproject.toml",
         "[project]\nversion = '2.0.0'\n[tool.qelm]\ncurrent-version = '1.5'\n", b"1.5\n"),
        ("package.json", '{"version": "3.0.0", "qelm": {"current-version": null}}', b"3.0.0\n"),
        ("Cargo.toml", "[package]\nversion = '4.0.0'\n[package.metadata.qelm]\n", b"4.0.0\n"),
    ],
    ids=["pyproject", "table_wins", "package_json_null", "cargo"],
)
def test_manifest_version_fallback(qelm, project, name, text, shown):
    project.write(name, text)
    assert current(qelm, project.path) == (0, shown, b"")


@pytest.mark.parametrize(
    "name, text",
    [
        ("pyproject.toml", "[project]\ndynamic = ['version']\n[tool.qelm]\n"),
        ("package.json", '{"version": 3, "qelm": {}}'),
        ("Cargo.toml", "[package]\nversion.workspace = true\n[package.metadata.qelm]\n"),
    ],
    ids=["dynamic", "number", "workspace_table"],
)
def test_manifest_version_that_is_not_a_string_is_ignored(qelm, project, name, text):
    project.write(name, text)
    assert current(qelm, project.path) == (1, b"", b"No current_version found in config\n")
    assert qelm("config", cwd=project.path).stdout.startswith(b'default-kind = "any"\n')


@pytest.mark.parametrize(
    "text",
    ['["qelm"]', '{"qelm": null}', '{"qelm": {"git": null}}', '{"qelm": {"file": ["a"]}}',
     '{"qelm": {"context-lines": 3.0}}', '{"qelm": {}'],
    ids=["array", "null_qelm", "null_git", "plain_string_file", "float_context", "truncated"],
)
def test_unusable_package_json_falls_through_to_cargo(qelm, project, text):
    project.write("package.json", text)
    project.write("Cargo.toml", "[package]\nversion = '4.0.0'\n[package.metadata.qelm]\n")
    assert current(qelm, project.path) == (0, b"4.0.0\n", b"")


def test_large_pyproject_is_read_or_passed_over(qelm, project):
    comment = "#" + "x" * (50 << 20) + "\n"
    project.write("pyproject.toml", comment + "[tool.qelm]\ncurrent-version = '2.0.0'\n")
    assert current(qelm, project.path) == (0, b"2.0.0\n", b"")
    project.write("pyproject.toml", comment + "[tool.qelm\n")
    assert current(qelm, project.path) == NO_CONFIG


def test_deeply_nested_package_json_is_read(qelm, project):
    deep = "[" * 100000 + "]" * 100000
    project.write("package.json", '{"qelm": {"current-version": "3.0.0"}, "x": ' + deep + "}")
    assert current(qelm, project.path) == (0, b"3.0.0\n", b"")


def test_no_source_anywhere(qelm, project):
    project.write("pyproject.toml", "[project]\nversion = '1.0.0'\n")
    project.write("Cargo.toml", "[package]\nversion = '1.0.0'\n")
    for words in (["current"], ["config"]):
        assert outcome(qelm(*words, cwd=project.path)) == NO_CONFIG


def test_toml_1_1_documents_are_read(qelm, project):
    project.write(
        "qelm.toml",
        'current-version = "1.0.\\x41"\nreleased = 07:32\n'
        "git = {\n    actions = [\"tag\"],\n    tag-template = \"v\\e\",\n}\n",
    )
    assert current(qelm, project.path) == (0, b"1.0.A\n", b"")
    shown = qelm("config", cwd=project.path).stdout
    assert b'\nactions = ["tag"]\n' in shown
    assert b'\ntag-template = "v\\u001B"\n' in shown
