"""Structure-aware anchors: a file entry's `key`, on real-shaped manifests and lock files."""

import json

import pytest

from test_bump import applied, outcome, shown

# A crate whose [package] puts other keys between `name` and `version`, with a
# dependency at the same version.
CARGO_TOML = """\
[package]
name = "hyperfine"
description = "A command-line benchmarking tool"
readme = "README.md"
repository = "https://github.com/sharkdp/hyperfine"
version = "1.18.0"
edition = "2021"

[dependencies]
once_cell = "1.18.0"

[package.metadata.qelm]
file = [
  { src = "Cargo.toml", key = "package.version" },
]
git = { actions = [] }
"""

PACKAGE_LOCK = {
    "name": "axios",
    "version": "1.1.1",
    "lockfileVersion": 3,
    "requires": True,
    "packages": {
        "node_modules/is-buffer": {"version": "1.1.1", "dev": True},
        "": {"name": "axios", "license": "MIT", "version": "1.1.1"},
    },
}


def lock_text(version, root=None):
    lock = json.loads(json.dumps(PACKAGE_LOCK))
    lock["version"] = version
    lock["packages"][""]["version"] = version if root is None else root
    return json.dumps(lock, indent=2) + "\n"


def test_cargo_key_bumps_only_the_package_version_twice(qelm, project):
    project.write("Cargo.toml", CARGO_TOML)
    for old, new in (("1.18.0", "1.19.0"), ("1.19.0", "1.20.0")):
        before = project.read("Cargo.toml")
        assert outcome(qelm("bump", "minor", "--yes", cwd=project.path)) == (
            0, applied(("Cargo.toml", 6)), b"")
        assert project.read("Cargo.toml") == before.replace(
            f'version = "{old}"\nedition', f'version = "{new}"\nedition')
    assert 'once_cell = "1.18.0"' in project.read("Cargo.toml")


def test_package_lock_keys_bump_the_roots_and_no_dependency(qelm, project):
    manifest = {"name": "axios", "version": "1.1.1",
                "qelm": {"file": [{"src": "package.json", "key": "version"},
                                  {"src": "package-lock.json", "key": "version"},
                                  {"src": "package-lock.json", "key": ["packages", "", "version"]}],
                         "git": {"actions": []}}}
    project.write("package.json", json.dumps(manifest, indent=2) + "\n")
    project.write("package-lock.json", lock_text("1.1.1"))
    for new in ("1.1.2", "1.1.3"):
        assert outcome(qelm("bump", "--yes", cwd=project.path)) == (
            0, applied(("package.json", 3), ("package-lock.json", 3), ("package-lock.json", 14)),
            b"")
        assert project.read("package-lock.json") == lock_text(new)
        assert json.loads(project.read("package.json"))["version"] == new


# The key's value is found wherever the document puts it, and only the
# version inside that value changes.
@pytest.mark.parametrize("src, text, line, after", [
    ("package.json", '\n  {"name": "x",\n   "version": "1.0.0"}\n', 3,
     '\n  {"name": "x",\n   "version": "1.0.1"}\n'),
    ("package.json", '{"version": "v1.0.0"}\n', 1, '{"version": "v1.0.1"}\n'),
    ("Cargo.toml", '[package]\nversion = "release-1.0.0-final"\n', 2,
     '[package]\nversion = "release-1.0.1-final"\n'),
], ids=["json_after_white_space", "json_text_around_the_version", "toml_text_around_the_version"])
def test_key_value_found_and_only_its_version_replaced(qelm, project, src, text, line, after):
    key = "package.version" if src == "Cargo.toml" else "version"
    project.write("qelm.toml", f'current-version = "1.0.0"\n[git]\nactions = []\n'
                               f'[[file]]\nsrc = "{src}"\nkey = "{key}"\n')
    project.write(src, text)
    assert outcome(qelm("bump", "--yes", cwd=project.path)) == (0, applied((src, line)), b"")
    assert project.read(src) == after


# Each failure is reported before any file is written: the first entry, which
# would succeed, stays as it was.
@pytest.mark.parametrize("entry, error", [
    ({"src": "package-lock.json", "key": ["packages", "", "version"]},
     "Version '1.1.1' not found in {lock} at key packages.\"\".version"),
    ({"src": "package-lock.json", "key": "packages.missing.version"},
     "Key packages.missing.version not found in {lock}"),
    ({"src": "package-lock.json", "key": "lockfileVersion"},
     "Key lockfileVersion in {lock} holds a number, not a string"),
    ({"src": "package-lock.json", "key": "version", "search": "{version}"},
     "Invalid key for file 'package-lock.json': give either search or key, not both"),
    ({"src": "broken.json", "key": "version"},
     "Cannot read {broken} as JSON: line 1, column 2: syntax error while parsing object key"),
], ids=["stale_root", "missing", "not_a_string", "with_search", "invalid_json"])
def test_key_failures_leave_every_file_unchanged(qelm, project, entry, error):
    manifest = {"name": "axios", "version": "1.1.1",
                "qelm": {"file": [{"src": "package.json", "key": "version"}, entry],
                         "git": {"actions": []}}}
    text = json.dumps(manifest, indent=2) + "\n"
    project.write("package.json", text)
    project.write("package-lock.json", lock_text("1.1.1", root="1.0.0"))
    project.write("broken.json", "{,}")
    result = qelm("bump", "--yes", cwd=project.path)
    expected = error.format(lock=shown("package-lock.json"), broken=shown("broken.json"))
    assert (result.returncode, result.stdout) == (1, b"")
    assert result.stderr.decode().startswith("Error: " + expected)
    assert project.read("package.json") == text
    assert project.read("package-lock.json") == lock_text("1.1.1", root="1.0.0")


def test_config_shows_key_after_kind(qelm, project):
    project.write("qelm.toml", 'current-version = "1.0.0"\n'
                  "[[file]]\nsrc = \"package-lock.json\"\nkind = \"semver\"\n"
                  "key = [\"packages\", \"\", \"version\"]\n"
                  "[[file]]\nsrc = \"VERSION\"\n")
    result = qelm("config", cwd=project.path)
    assert result.returncode == 0 and result.stderr == b""
    assert result.stdout.decode().endswith(
        '[[file]]\nsrc = "package-lock.json"\nkind = "semver"\nkey = \'packages."".version\'\n\n'
        '[[file]]\nsrc = "VERSION"\n\n')


def test_key_that_is_no_key_path_makes_the_source_unusable(qelm, project):
    project.write("qelm.toml", 'current-version = "1.0.0"\n[[file]]\nsrc = "a"\nkey = "a..b"\n')
    assert outcome(qelm("current", cwd=project.path)) == (1, b"", b"No config found\n")
