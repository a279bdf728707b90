"""The command line as users meet it: help, version, parse errors, exit statuses."""

import subprocess
import sys

import pytest

import conftest
from conftest import clean_env

PROGRAM_HELP = b"""A version management tool

Usage: qelm <COMMAND>

Commands:
  current  Show current version
  config   Show full config
  bump     Bump version
  help     Print this message or the help of the given subcommand(s)

Options:
  -h, --help     Print help
  -V, --version  Print version
"""

BUMP_HELP = b"""Bump version

Usage: qelm bump [OPTIONS] [TARGET]

Arguments:
  [TARGET]  Version component (major, minor, patch) or explicit version (e.g. 1.2.3) [default: patch]

Options:
  -f, --force  Force git operations (tag, push)
  -y, --yes    Skip interactive TUI and apply all changes
  -h, --help   Print help
"""


@pytest.mark.parametrize(
    "words, stdout",
    [
        (["--help"], PROGRAM_HELP),
        (["help"], PROGRAM_HELP),
        (["bump", "--help"], BUMP_HELP),
        (["help", "bump"], BUMP_HELP),
        (["--version"], b"qelm 0.1.6\n"),
        (["-V"], b"qelm 0.1.6\n"),
    ],
)
def test_help_and_version_on_stdout_status_0(qelm, tmp_path, words, stdout):
    result = qelm(*words, cwd=tmp_path)
    assert (result.returncode, result.stdout, result.stderr) == (0, stdout, b"")


def test_no_words_show_help_on_stderr_status_2(qelm, tmp_path):
    result = qelm(cwd=tmp_path)
    assert (result.returncode, result.stdout, result.stderr) == (2, b"", PROGRAM_HELP)


@pytest.mark.parametrize(
    "words, first_line",
    [
        (["bogus"], b"error: unrecognized subcommand 'bogus'"),
        (["bump", "-x"], b"error: unexpected argument '-x' found"),
        (["current", "--version"], b"error: unexpected argument '--version' found"),
        (["bump", "--yes=1"], b"error: unexpected value '1' for '--yes' found; no more were expected"),
        (["-V=1"], b"error: unexpected value '1' for '-V' found; no more were expected"),
        (["-h=1"], b"error: unexpected value '1' for '-h' found; no more were expected"),
        (["bump", "-h=1"], b"error: unexpected value '1' for '-h' found; no more were expected"),
        (["current", "-h=1"], b"error: unexpected value '1' for '-h' found; no more were expected"),
        (["bump", "a", "b"], b"error: unexpected argument 'b' found"),
    ],
)
def test_parse_errors_status_2_usage_and_hint(qelm, tmp_path, words, first_line):
    result = qelm(*words, cwd=tmp_path)
    assert result.returncode == 2
    assert result.stdout == b""
    lines = result.stderr.splitlines()
    assert lines[0] == first_line
    assert any(line.startswith(b"Usage: qelm") for line in lines)
    assert lines[-1] == b"For more information, try '--help'."


@pytest.mark.parametrize("words", [["current"], ["config"], ["bump"], ["bump", "--yes", "major"]])
def test_no_configuration_prints_only_no_config_found_status_1(qelm, tmp_path, words):
    result = qelm(*words, cwd=tmp_path)
    assert (result.returncode, result.stdout, result.stderr) == (1, b"", b"No config found\n")


def test_failed_bump_prints_error_status_1(qelm, project):
    project.write("qelm.toml", 'current-version = "v1"\n')
    result = qelm("bump", "--yes", "minor", cwd=project.path)
    assert result.returncode == 1
    assert result.stdout == b""
    assert result.stderr == b"Error: Invalid major version: v1\n"


def test_successful_commands_status_0(qelm, project):
    project.write("qelm.toml", 'current-version = "1.0.0"\n[git]\nactions = []\n')
    assert qelm("current", cwd=project.path).returncode == 0
    assert qelm("config", cwd=project.path).returncode == 0
    result = qelm("bump", "--yes", cwd=project.path)
    assert (result.returncode, result.stdout) == (0, b"No changes to apply.\n")


OUTCOMES = {
    # name: (qelm.toml or None, words, exit status)
    "current": ('current-version = "1.0.0"\n', ["current"], 0),
    "current_without_version": ('default-kind = "any"\n', ["current"], 1),
    "config": ('current-version = "1.0.0"\n', ["config"], 0),
    "no_config": (None, ["config"], 1),
    "bump_written": ('current-version = "1.0.0"\n[git]\nactions = []\n[[file]]\nsrc = "v.txt"\n',
                     ["bump", "--yes"], 0),
    "bump_no_changes": ('current-version = "1.0.0"\n', ["bump", "-y"], 0),
    "bump_error": ('current-version = "1.0.0"\n[[file]]\nsrc = "missing.txt"\n', ["bump", "-y"], 1),
    "bump_without_version": ('default-kind = "any"\n', ["bump"], 1),
    "help": (None, ["help"], 0),
    "usage_error": (None, ["bump", "--nope"], 2),
}


@pytest.mark.parametrize("outcome", list(OUTCOMES))
def test_exit_status_of_every_outcome(any_qelm, project, outcome):
    config, words, status = OUTCOMES[outcome]
    if config is not None:
        project.write("qelm.toml", config)
    project.write("v.txt", "version 1.0.0\n")
    assert any_qelm(*words, cwd=project.path).returncode == status


def run_python(code, cwd, *extra):
    return conftest.run_python(code, cwd, *extra, text=True)


def test_python_dash_m_names_the_program_qelm(tmp_path):
    result = subprocess.run(
        [sys.executable, "-m", "qelm", "bump", "-x"], cwd=tmp_path, env=clean_env(),
        capture_output=True, text=True, timeout=60,
    )
    assert result.returncode == 2
    assert "Usage: qelm bump [OPTIONS] [TARGET]" in result.stderr
    version = subprocess.run([sys.executable, "-m", "qelm", "-V"], capture_output=True, text=True)
    assert version.stdout == "qelm 0.1.6\n"


def test_cli_returns_none_on_success_and_1_on_failure(project):
    project.write("qelm.toml", "default-kind = \"semver\"\n")
    code = (
        "from qelm._qelm import cli\n"
        "print(repr(cli(['qelm', 'config'])))\n"
        "print(repr(cli(args=['qelm', 'current'])))\n"
    )
    result = run_python(code, project.path)
    assert result.stdout.splitlines()[-2:] == ["None", "1"]
    assert result.stderr == "No current_version found in config\n"


def test_cli_in_process_sees_configuration_changes(project):
    project.write("qelm.toml", 'current-version = "1.0.0"\n')
    code = (
        "import pathlib\nfrom qelm._qelm import cli\n"
        "cli(['qelm', 'current'])\n"
        "pathlib.Path('qelm.toml').write_text('current-version = \"3.1.4\"\\n')\n"
        "cli(['qelm', 'current'])\n"
    )
    assert run_python(code, project.path).stdout == "1.0.0\n3.1.4\n"


@pytest.mark.parametrize(
    "call, message",
    [
        ("cli('qelm current')", "argument 'args': Can't extract `str` to `Vec`"),
        ("cli(['qelm', 3])", None),
        ("cli(5)", None),
        ("cli()", None),
        ("cli(['qelm'], args=['qelm'])", None),
        ("cli(['qelm'], ['x'])", None),
    ],
)
def test_bad_arguments_raise_type_error_and_print_nothing(tmp_path, call, message):
    code = (
        "from qelm._qelm import cli\n"
        f"try:\n    {call}\nexcept TypeError as e:\n    print('TypeError:', e)\n"
    )
    result = run_python(code, tmp_path)
    assert result.stdout.startswith("TypeError: "), result
    if message:
        assert result.stdout == f"TypeError: {message}\n"
    assert result.stderr == ""


def test_module_shape():
    code = (
        "import inspect\nfrom qelm import _qelm\n"
        "print(_qelm.__name__.rsplit('.', 1)[-1], repr(_qelm.__doc__))\n"
        "print(inspect.signature(_qelm.cli), repr(_qelm.cli.__doc__))\n"
        "print(sorted(n for n in dir(_qelm) if not n.startswith('__')))\n"
    )
    result = run_python(code, None)
    assert result.stdout.splitlines() == ["_qelm ''", "(args) None", "['cli']"]


def test_parser_exit_skips_python_shutdown(tmp_path):
    code = (
        "import atexit\nfrom qelm._qelm import cli\n"
        "atexit.register(lambda: print('shutdown handler ran'))\n"
        "cli(['qelm', '--version'])\n"
        "print('returned')\n"
    )
    result = run_python(code, tmp_path)
    assert (result.returncode, result.stdout) == (0, "qelm 0.1.6\n")
