"""Around the commands: -C, shell completion, NO_COLOR, a bump without a terminal."""

import os
import re
import subprocess
import tempfile

import pytest

from conftest import clean_env, run_python
from test_bump import applied, config, outcome, shown


@pytest.fixture
def nested(project):
    """A project in sub/ of the temporary directory, with one listed file."""
    project.write("sub/qelm.toml", config("VERSION"))
    project.write("sub/VERSION", "1.0.0\n")
    return project


@pytest.mark.parametrize(
    "words, cwd",
    [
        (["-C", "sub"], "."),
        (["-Csub"], "."),
        (["-C", "other", "-C", "../sub"], "."),
        (["-C", "", "-C", "sub"], "."),
        (["-C", "{root}/sub"], "other"),
    ],
    ids=["separate", "attached", "relative_in_turn", "empty_changes_nothing", "absolute"],
)
def test_dash_c_runs_as_if_started_there(qelm, nested, words, cwd):
    (nested / "other").mkdir()
    words = [w.format(root=nested.path) for w in words]
    assert outcome(qelm(*words, "current", cwd=nested / cwd)) == (0, b"1.0.0\n", b"")
    result = qelm(*words, "bump", "--yes", cwd=nested / cwd)
    assert outcome(result) == (0, applied(("VERSION", 1)), b"")
    assert nested.read("sub/VERSION") == "1.0.1\n"


@pytest.mark.parametrize(
    "words, status, stderr",
    [
        (["-C", "missing", "current"], 1,
         b"Error: Cannot change to directory 'missing': No such file or directory\n"),
        (["-C", "sub/VERSION", "current"], 1,
         b"Error: Cannot change to directory 'sub/VERSION': Not a directory\n"),
        (["-C"], 2, b"error: a value is required for '-C <DIR>' but none was supplied\n\n"
                    b"Usage: qelm <COMMAND>\n\nFor more information, try '--help'.\n"),
        (["current", "-C", "sub"], 2,
         b"error: unexpected argument '-C' found\n\n"
         b"Usage: qelm current\n\nFor more information, try '--help'.\n"),
    ],
    ids=["missing", "not_a_directory", "no_value", "after_the_command"],
)
def test_dash_c_errors(qelm, nested, words, status, stderr):
    assert outcome(qelm(*words, cwd=nested.path)) == (status, b"", stderr)


@pytest.mark.parametrize("words", [["-C", "sub"], ["-C", "other", "-C", "../sub"]],
                         ids=["one", "relative_in_turn"])
def test_dash_c_in_process_goes_back(nested, words):
    """A later call of cli() in the same process starts where the first did."""
    (nested / "other").mkdir()
    code = ("import os, sys\nfrom qelm._qelm import cli\n"
            "start = os.getcwd()\n"
            "cli(['qelm', *sys.argv[1:], 'current'])\n"
            "print(os.getcwd() == start, flush=True)\n")
    result = run_python(code, nested.path, *words)
    assert (result.returncode, result.stdout, result.stderr) == (0, b"1.0.0\nTrue\n", b"")


def complete_bash(script, line, cwd):
    """The words bash offers for `line` (the cursor at its end) with `script` loaded."""
    words = line.split(" ")
    program = (script + "\nCOMP_WORDS=(" + " ".join(f"'{w}'" for w in words) + ")\n"
               f"COMP_CWORD={len(words) - 1}\n_qelm\nprintf '%s\\n' \"${{COMPREPLY[@]}}\"\n")
    result = subprocess.run(["bash", "--norc", "-c", program], capture_output=True, text=True,
                            cwd=cwd, env=clean_env(), check=True)
    return sorted(result.stdout.split())


# zsh's completion system works in its line editor only: an interactive zsh
# on a pseudo-terminal (zsh's zpty), with compinit and the script loaded,
# gets the line and a Tab. compadd is wrapped to print the matches its
# builtin makes of the words offered; the line is then dropped and a marker
# printed, so the run ends whether or not anything was offered. Keys are
# sent only once the line editor reads (it turns bracketed paste on): keys
# that come before it sets the terminal up are discarded.
ZSH_DRIVER = r"""
zmodload zsh/zpty
zpty z 'exec zsh -f -i'
zpty -r -m z out $'*\e\\[\\?2004h*'
zpty -w z "PS1=''; autoload -Uz compinit; compinit -u -D; source ${(q)1};"\
' compadd() { local -a hits; builtin compadd -O hits "$@"; print -rn -- "<<${(j: :)hits}>>" };'\
' print RE""ADY'
zpty -r -m z out $'*READY*\e\\[\\?2004h*'
zpty -w -n z "$2"$'\t\C-u'
zpty -w z 'print DO""NE'
zpty -r -m z out '*DONE*'
print -r -- "$out"
"""


def complete_zsh(script, line, cwd):
    """The words zsh offers for `line` (the cursor at its end) with `script` loaded."""
    with tempfile.NamedTemporaryFile("w", suffix=".zsh") as loaded:
        loaded.write(script)
        loaded.flush()
        result = subprocess.run(["zsh", "-f", "-c", ZSH_DRIVER, "zsh", loaded.name, line],
                                capture_output=True, text=True, cwd=cwd, env=clean_env(),
                                check=True, timeout=20)
    # _files asks compadd more than once for the same directories.
    return sorted(set(" ".join(re.findall(r"<<(.*?)>>", result.stdout)).split()))


COMPLETE = {"bash": complete_bash, "zsh": complete_zsh}


@pytest.mark.parametrize(
    "line, offered",
    [
        ("qelm ", ["--help", "--version", "-C", "-V", "-h", "bump", "check", "completions",
                   "config", "current", "help", "init"]),
        ("qelm c", ["check", "completions", "config", "current"]),
        ("qelm check --", ["--format", "--help"]),
        ("qelm bump ", ["--allow-dirty", "--dry-run", "--force", "--format", "--help", "--yes",
                        "-f", "-h", "-n",
                        "-y", "alpha", "beta", "dev", "major", "minor", "patch", "post", "rc",
                        "release"]),
        ("qelm bump --d", ["--dry-run"]),
        ("qelm bump -n --format ", ["json", "text"]),
        ("qelm -C sub bump m", ["major", "minor"]),
        ("qelm -C s", ["sub"]),
        ("qelm completions ", ["--help", "-h", "bash", "fish", "zsh"]),
        ("qelm help b", ["bump"]),
    ],
)
@pytest.mark.parametrize("shell", ["bash", "zsh"])
def test_completion(qelm, nested, shell, line, offered):
    script = qelm("completions", shell, cwd=nested.path)
    assert (script.returncode, script.stderr) == (0, b"")
    assert COMPLETE[shell](script.stdout.decode(), line, nested.path) == offered


@pytest.mark.parametrize("shell, start", [
    ("bash", b"# bash completion for qelm: "), ("zsh", b"#compdef qelm\n# zsh completion"),
    ("fish", b"# fish completion for qelm: ")])
def test_completion_scripts_need_no_configuration(qelm, tmp_path, shell, start):
    result = qelm("completions", shell, cwd=tmp_path)
    assert (result.returncode, result.stderr) == (0, b"")
    assert result.stdout.startswith(start)


@pytest.mark.parametrize(
    "no_color, coloured",
    [(None, True), ("", True), ("1", False), ("anything", False)],
    ids=["unset", "empty", "one", "any_text"],
)
def test_no_color_turns_the_path_colours_off(qelm, project, no_color, coloured):
    project.write("qelm.toml", config("sub/VERSION", "other.txt"))
    project.write("sub/VERSION", "1.0.0\n")
    project.write("other.txt", "nothing\n")
    env = {} if no_color is None else {"NO_COLOR": no_color}
    path = shown("other.txt") if coloured else "other.txt"
    result = qelm("bump", "--yes", cwd=project.path, env=env)
    assert outcome(result) == (
        1, b"", f"Error: Version '1.0.0' not found in {path}\n".encode())
    project.write("other.txt", "1.0.0\n")
    result = qelm("bump", "--yes", cwd=project.path, env=env)
    expected = applied(("sub/VERSION", 1), ("other.txt", 1))
    if not coloured:
        expected = b"Applying 2 change(s)...\n  Updated sub/VERSION:1\n  Updated other.txt:1\n"
    assert outcome(result) == (0, expected, b"")


@pytest.mark.parametrize(
    "stdin, stdout",
    [("devnull", "pipe"), ("tty", "pipe"), ("devnull", "tty")],
    ids=["neither", "input_only", "output_only"],
)
def test_without_a_terminal_the_bump_names_yes_and_dry_run(qelm, project, stdin, stdout):
    project.write("qelm.toml", config("VERSION"))
    project.write("VERSION", "1.0.0\n")
    master, slave = os.openpty()
    try:
        result = subprocess.run(
            qelm.argv + ["bump"], cwd=project.path, env=clean_env(),
            stdin=slave if stdin == "tty" else subprocess.DEVNULL,
            stdout=slave if stdout == "tty" else subprocess.PIPE,
            stderr=subprocess.PIPE, timeout=60)
    finally:
        os.close(slave)
        os.close(master)
    assert (result.returncode, result.stderr) == (
        1, b"Error: The review screen needs a terminal: use --yes to apply every change "
           b"without it, or --dry-run to see them\n")
    assert project.read("VERSION") == "1.0.0\n"
