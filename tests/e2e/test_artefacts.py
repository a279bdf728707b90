"""The built module and native command as shipped: their names, what they
export, what they need at run time, and the Unicode tables they carry, checked
here through the commands themselves."""

import os
import re
import subprocess
import sys

import pytest

from conftest import NATIVE, clean_env, is_static, run_python
from test_bump import applied, config, outcome

# What the artefacts may need from the system: the C library family (a build
# for glibc before 2.34 names its threads and loader libraries apart).
SYSTEM_LIBRARIES = {"linux-vdso.so.1", "libc.so.6", "libm.so.6", "ld-linux-x86-64.so.2",
                    "libgcc_s.so.1", "libpthread.so.0", "libdl.so.2"}


def module_path():
    return run_python("import _qelm; print(_qelm.__file__)", "/", text=True).stdout.strip()


def test_module_is_top_level_and_the_same_under_the_package(tmp_path):
    code = (
        "import _qelm, qelm, qelm._qelm\nfrom qelm import _qelm as from_package\n"
        "print(_qelm.__name__, _qelm is qelm._qelm is from_package, qelm.cli is _qelm.cli)\n"
    )
    result = run_python(code, tmp_path, text=True)
    assert (result.stdout, result.stderr) == ("_qelm True True\n", "")


# The ids avoid the word "native": the sanitized run selects tests by it, and a
# sanitized command needs the sanitizer's libraries.
@pytest.mark.parametrize("artefact, exports", [("module", ["PyInit__qelm"]), ("command", [])])
def test_exports_and_run_time_libraries(artefact, exports):
    path = module_path() if artefact == "module" else str(NATIVE)
    if artefact == "command" and is_static(path):
        # Linked fully static: nothing exported, nothing loaded.
        dynamic = subprocess.run(["readelf", "--dynamic", "--dyn-syms", path],
                                 capture_output=True, text=True, check=True).stdout
        assert "NEEDED" not in dynamic and "FUNC" not in dynamic, dynamic
        return
    symbols = subprocess.run(["nm", "-D", "--defined-only", path],
                             capture_output=True, text=True, check=True).stdout
    assert [line.split()[-1] for line in symbols.splitlines()] == exports
    linked = subprocess.run(["ldd", path], capture_output=True, text=True, check=True).stdout
    names = {line.split()[0].rsplit("/", 1)[-1] for line in linked.splitlines()}
    assert names <= SYSTEM_LIBRARIES, linked


def glibc_versions(path):
    symbols = subprocess.run(["objdump", "-T", path], capture_output=True, text=True,
                             check=True).stdout
    found = set(re.findall(r"GLIBC_([0-9.]+)", symbols))
    return sorted(tuple(int(n) for n in v.split(".")) for v in found)


# A build for an older C library (QELM_NATIVE_GLIBC="2.17") asks for no newer
# symbol version.
@pytest.mark.skipif("QELM_NATIVE_GLIBC" not in os.environ, reason="no C library version named")
def test_command_needs_no_newer_c_library():
    floor = tuple(int(n) for n in os.environ["QELM_NATIVE_GLIBC"].split("."))
    versions = glibc_versions(str(NATIVE))
    assert versions and versions[-1] <= floor, versions


def test_lower_case_mapping(qelm, project):
    # Lower case in the root locale: dotted capital I and a final sigma need
    # the full mapping, not one code point for one.
    project.write("qelm.toml", config(("VERSION", "python")))
    project.write("VERSION", "1.0.0\n")
    result = qelm("bump", "--yes", "1.0+İΟΔΟΣ", cwd=project.path)
    expected = ("Error: Invalid version '1.0+İΟΔΟΣ' for file 'VERSION' (kind: Python): "
                "Invalid local version: i\u0307οδος\n")
    assert outcome(result) == (1, b"", expected.encode())


def test_quoting_and_trimming_of_outside_messages(qelm, project, tmp_path_factory):
    # The general category decides what the quoted title escapes (a format
    # character, an ideographic space) and keeps (an ideograph); the White_Space
    # property trims gh's message.
    stand_ins = tmp_path_factory.mktemp("bin")
    gh = stand_ins / "gh"
    gh.write_text("#!/bin/sh\nprintf '\\343\\200\\200gh says no\\342\\200\\203\\n' >&2\nexit 1\n")
    gh.chmod(0o755)
    bare = tmp_path_factory.mktemp("origin") / "origin.git"
    subprocess.run(["git", "init", "-q", "--bare", "-b", "main", str(bare)], env=clean_env(),
                   check=True)
    git = ('actions = ["branch", "add-all", "commit", "push", "pr"]\n'
           'run-pre-commit = "disabled"\n'
           'commit-template = "Bump\\u200b{new-version}\\u3000一"')
    project.write("qelm.toml", config("VERSION", git=git))
    project.write("VERSION", "1.0.0\n")
    for words in (["init", "-q", "-b", "main"], ["add", "--all"], ["commit", "-qm", "initial"],
                  ["remote", "add", "origin", str(bare)]):
        project.git(*words)
    env = {"PATH": f"{stand_ins}:{os.environ.get('PATH', '/usr/bin:/bin')}"}
    result = qelm("bump", "--yes", cwd=project.path, env=env)
    title = "Bump\u200b1.0.1\u3000一"
    assert result.stdout.startswith(applied(("VERSION", 1)))
    assert result.stdout.decode().endswith(
        f"Running: git commit -m {title}\nRunning: git push -u origin release/1.0.1\n"
        'Running: gh pr create --title "Bump\\u{200b}1.0.1\\u{3000}一" --body ""\n')
    assert (result.returncode, result.stderr) == (1, b"Error: gh pr create failed: gh says no\n")
