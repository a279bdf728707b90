"""A bump whose new version sorts before the current one in a file's flavour
is made as asked, with a warning on standard error naming the files; standard
output and the files are what they would be without it."""

import pytest

from test_bump import applied, config, outcome

RC_ON_A_RELEASE = "Warning: 2.1.0rc1 sorts before 2.1.0 as a Python version (VERSION, setup.cfg)\n"
SEMVER_RC = "Warning: 2.1.0-rc.1 sorts before 2.1.0 as a Semver version (Cargo.toml)\n"


def project_at(project, current):
    project.write("qelm.toml", config(("VERSION", "python"), ("setup.cfg", "python"),
                                      ("Cargo.toml", "semver"), current=current,
                                      top='on-invalid-version = "cast"\n'))
    for name in ("VERSION", "setup.cfg"):
        project.write(name, current + "\n")
    project.write("Cargo.toml", current.replace("rc", "-rc.") + "\n")  # the semver form


@pytest.mark.parametrize("current, target, warning, written", [
    ("2.1.0", "rc", RC_ON_A_RELEASE + SEMVER_RC, ["2.1.0rc1", "2.1.0rc1", "2.1.0-rc.1"]),
    ("2.1.0", "2.0.9", "Warning: 2.0.9 sorts before 2.1.0 as a Python version (VERSION, setup.cfg)\n"
     "Warning: 2.0.9 sorts before 2.1.0 as a Semver version (Cargo.toml)\n",
     ["2.0.9", "2.0.9", "2.0.9"]),
    ("2.1.0rc1", "rc", "", ["2.1.0rc2", "2.1.0rc2", "2.1.0-rc.2"]),
    ("2.1.0", "minor", "", ["2.2.0", "2.2.0", "2.2.0"]),
], ids=["rc_on_a_release", "explicit_lower", "next_rc", "minor"])
def test_backwards_bump_warns_and_still_writes(qelm, project, current, target, warning, written):
    project_at(project, current)
    dry = qelm("bump", "--dry-run", target, cwd=project.path)
    assert (dry.returncode, dry.stderr) == (0, warning.encode())
    result = qelm("bump", "--yes", target, cwd=project.path)
    expected = applied(("VERSION", 1), ("setup.cfg", 1), ("Cargo.toml", 1))
    assert outcome(result) == (0, expected, warning.encode())
    assert [project.read(n) for n in ("VERSION", "setup.cfg", "Cargo.toml")] == \
        [v + "\n" for v in written]


def test_check_warns_where_the_patch_version_goes_back(qelm, project):
    project.write("qelm.toml", config(("VERSION", "python"), current="1.0.0.post1"))
    project.write("VERSION", "1.0.0.post1\n")
    result = qelm("check", cwd=project.path)
    assert result.returncode == 0
    assert result.stdout.decode().endswith(
        "    1: 1.0.0.post1\n\n"
        "Warning: 1.0.0 sorts before 1.0.0.post1 as a Python version (VERSION)\n\n"
        "A bump can run.\n")
