"""Text at the edges: what reaches the terminal, what the command line may
hold, and which TOML is read. Through both commands."""

import os
import random
import subprocess
import sys

import pytest

from conftest import clean_env, run_python

R = "\ufffd"  # what an unshowable character or an ill-formed sequence shows as


def outcome(result):
    return (result.returncode, result.stdout, result.stderr)


def write_config(project, *files, current="1.0.0", git="actions = []"):
    """A qelm.toml; each name goes in as Python writes it in double quotes,
    which is also a TOML 1.1.0 basic string (\\x and \\u escapes)."""
    text = f'current-version = "{current}"\n[git]\n{git}\n'
    for src in files:
        text += f"[[file]]\nsrc = {src!r}\n".replace("'", '"')
    project.write("qelm.toml", text)


def no_escapes(data):
    """The output holds no escape sequence, bell or bidirectional control but
    the path colours qelm itself writes."""
    for colour in (b"\x1b[1;34m", b"\x1b[35m", b"\x1b[1;35m", b"\x1b[0m"):
        data = data.replace(colour, b"")
    bidi = [chr(c).encode() for c in [*range(0x202A, 0x202F), *range(0x2066, 0x206A)]]
    return b"\x1b" not in data and b"\x07" not in data and not any(b in data for b in bidi)


# Escape sequences in a file name, in configuration texts and from outside
# programs show as U+FFFD; the files and git get the text unaltered.


def test_file_name_with_escapes_is_shown_harmless(qelm, project):
    name = "x\x1b[31mRED\u202e.txt"
    write_config(project, "ok.txt", "\x1b]0;gone\x07.txt")
    project.write("ok.txt", "1.0.0\n")
    project.write(name, "1.0.0\n")
    missing = qelm("bump", "--yes", cwd=project.path)
    assert outcome(missing) == (
        1, b"", f"Error: File not found: \x1b[1;35m{R}]0;gone{R}.txt\x1b[0m\n".encode())

    write_config(project, name)
    result = qelm("bump", "--yes", cwd=project.path)
    assert outcome(result) == (
        0,
        f"Applying 1 change(s)...\n  Updated \x1b[1;35mx{R}[31mRED{R}.txt\x1b[0m:1\n".encode(),
        b"",
    )
    assert project.read(name) == "1.0.1\n"


def test_own_colours_from_the_configuration_are_masked(qelm, project):
    """The very sequences qelm colours paths with, in a configured version,
    are masked like any other escape; the path beside them keeps its colours."""
    write_config(project, "VERSION", current="1.2.3\\u001b[1;34mx\\u001b[0m")
    project.write("VERSION", "1.2.3\n")
    assert outcome(qelm("bump", "patch", cwd=project.path)) == (
        1, b"", f"Error: Invalid patch version: 3{R}[1;34mx{R}[0m\n".encode())
    write_config(project, "VERSION", current="1.2.3\\u001b[1;35mx\\u001b[0m")
    assert outcome(qelm("bump", "2.0.0", cwd=project.path)) == (
        1, b"", f"Error: Version '1.2.3{R}[1;35mx{R}[0m' not found in "
                f"\x1b[1;35mVERSION\x1b[0m\n".encode())


# A "/" after a file's name makes it a directory's name, which the file is
# not; the message shows the name, and the "/" after it, as the name.
@pytest.mark.parametrize("src, shown", [
    ("f.txt/", "\x1b[1;35mf.txt/\x1b[0m"),
    ("sub/f.txt/", "\x1b[1;34msub/\x1b[35mf.txt/\x1b[0m"),
])
def test_trailing_slash_after_a_file_name(qelm, project, src, shown):
    write_config(project, src)
    project.write("f.txt", "1.0.0\n")
    project.write("sub/f.txt", "1.0.0\n")
    assert outcome(qelm("bump", "--yes", cwd=project.path)) == (
        1, b"", f"Error: File not found: {shown}\n".encode())
    assert project.read("f.txt") == project.read("sub/f.txt") == "1.0.0\n"


def test_current_and_config_never_print_controls(qelm, project):
    write_config(project, current="1.0.0\\u001b[2J\\u009b6n\\u202e")
    assert outcome(qelm("current", cwd=project.path)) == (
        0, f"1.0.0{R}[2J{R}6n{R}\n".encode(), b"")
    shown = qelm("config", cwd=project.path)
    # Escaped, the configuration still reads back as the same text.
    assert b'current-version = "1.0.0\\u001B[2J\\u009B6n\\u202E"\n' in shown.stdout
    assert no_escapes(shown.stdout)


@pytest.fixture
def repo(project, tmp_path_factory):
    project.write("VERSION", "1.0.0\n")
    project.git("init", "-q", "-b", "main")
    return project


def test_commit_message_with_escapes_echoed_harmless_and_committed_unaltered(qelm, repo):
    message = "ok\x1b[2K\rFAKE LINE\x1b]0;TITLE\x07"
    template = message.encode("unicode_escape").decode().replace("\\x", "\\u00")
    write_config(repo, "VERSION", git=f'actions = ["commit"]\ncommit-template = "{template}"')
    repo.git("add", "--all")
    repo.git("commit", "-q", "-m", "initial")
    result = qelm("bump", "--yes", cwd=repo.path)
    assert result.returncode == 0, result.stderr
    echo = f"Running: git commit -m ok{R}[2K{R}FAKE LINE{R}]0;TITLE{R}\n".encode()
    assert result.stdout.endswith(echo)
    assert no_escapes(result.stdout)
    commit = subprocess.run(["git", "cat-file", "commit", "HEAD"], cwd=repo.path,
                            env=clean_env(), capture_output=True, check=True).stdout
    assert commit.endswith(b"\n\n" + message.encode() + b"\n")


# One control character alone, with no escape character beside it: in a
# file name, in the configuration, in a command qelm echoes and in what git
# says. Each shows as U+FFFD.
LONE_CONTROLS = {"carriage_return": "\r", "backspace": "\b", "bell": "\x07",
                 "c1_next_line": "\x85"}


def printf_octal(text):
    return "".join(f"\\{byte:03o}" for byte in text.encode())


def toml_escaped(text):
    return text.encode("unicode_escape").decode().replace("\\x", "\\u00")


@pytest.mark.parametrize("control", list(LONE_CONTROLS.values()), ids=list(LONE_CONTROLS))
def test_lone_control_character_is_masked(qelm, repo, control):
    name = f"x{control}FAKE.txt"
    repo.write(name, "1.0.0\n")
    template = toml_escaped(f"ok{control}FAKE")
    write_config(repo, name, git=f'actions = ["add-all", "commit"]\n'
                                 f'run-pre-commit = "disabled"\ncommit-template = "{template}"')
    repo.git("add", "--all")
    repo.git("commit", "-q", "-m", "initial")
    repo.write(".git/hooks/pre-commit",
               f"#!/bin/sh\nprintf 'no{printf_octal(control)}FAKE' >&2\nexit 1\n").chmod(0o755)
    result = qelm("bump", "--yes", cwd=repo.path)
    assert outcome(result) == (
        1,
        f"Applying 1 change(s)...\n  Updated \x1b[1;35mx{R}FAKE.txt\x1b[0m:1\n"
        f"Running: git add --all\nRunning: git commit -m ok{R}FAKE\n".encode(),
        f"Error: git commit failed: no{R}FAKE\n".encode(),
    )
    assert repo.read(name) == "1.0.1\n"

    write_config(repo, current=toml_escaped(f"1.0.0{control}FAKE"))
    assert outcome(qelm("current", cwd=repo.path)) == (0, f"1.0.0{R}FAKE\n".encode(), b"")
    assert outcome(qelm("bump", "--yes", cwd=repo.path)) == (
        1, b"", f"Error: Invalid patch version: 0{R}fake\n".encode())
    shown = qelm("config", cwd=repo.path).stdout
    assert control.encode() not in shown and b"FAKE" in shown


def test_remote_hook_output_reaches_the_error_harmless(qelm, repo, tmp_path_factory):
    bare = tmp_path_factory.mktemp("origin") / "origin.git"
    subprocess.run(["git", "init", "-q", "--bare", "-b", "main", str(bare)],
                   env=clean_env(), check=True)
    repo.git("remote", "add", "origin", str(bare))
    write_config(repo, "VERSION", git='actions = ["commit", "push"]')
    repo.git("add", "--all")
    repo.git("commit", "-q", "-m", "initial")
    repo.git("push", "-q", "-u", "origin", "main")
    hook = bare / "hooks" / "pre-receive"
    # An escape sequence, a bell, a C1 control and ill-formed UTF-8 (E0 80 80:
    # three maximal subparts).
    hook.write_bytes(b"#!/bin/sh\nprintf '\\033]0;OWNED-TITLE\\007\\033[2J\\302\\233x\\340\\200\\200' >&2\n"
                     b"exit 1\n")
    hook.chmod(0o755)
    result = qelm("bump", "--yes", cwd=repo.path)
    assert result.returncode == 1
    assert result.stderr.startswith(
        f"Error: git push failed: remote: {R}]0;OWNED-TITLE{R}{R}[2J{R}x{R}{R}{R}".encode())
    assert no_escapes(result.stderr)


def test_ill_formed_bytes_read_as_python_reads_them(qelm, repo):
    """An outside program's bytes become text as Python's errors="replace"
    makes them: one U+FFFD per maximal ill-formed part."""
    alphabet = bytes([0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC2, 0xDF, 0xE0,
                      0xE1, 0xED, 0xEE, 0xEF, 0xF0, 0xF1, 0xF4, 0xF5, 0xFF])
    rng = random.Random(14)
    noise = b"a" + bytes(rng.choice(alphabet) for _ in range(4000)) + b"a"
    (repo.path / "noise").write_bytes(noise)
    repo.write(".git/hooks/pre-commit", f"#!/bin/sh\ncat '{repo.path / 'noise'}' >&2\nexit 1\n"
               ).chmod(0o755)
    write_config(repo, "VERSION", git='actions = ["commit"]')
    result = qelm("bump", "--yes", cwd=repo.path)
    text = "".join(R if c == "\x7f" or "\x80" <= c <= "\x9f" else c
                   for c in noise.decode("utf-8", "replace"))
    assert outcome(result)[0::2] == (1, f"Error: git commit failed: {text}\n".encode())


# A target goes into the files: it must be UTF-8 text of one line.


@pytest.mark.parametrize(
    "target, error",
    [
        (b"1.2.4\xff", 'Invalid target "1.2.4\\xFF": it is not valid UTF-8'),
        (b"1.2.4\xed\xa0\x80", 'Invalid target "1.2.4\\xED\\xA0\\x80": it is not valid UTF-8'),
        (b"2.0.0\n# note", 'Invalid target "2.0.0\\n# note": it holds a control character'),
        (b"2.0.0\r", 'Invalid target "2.0.0\\r": it holds a control character'),
        (b"2.0.0\t1", 'Invalid target "2.0.0\\t1": it holds a control character'),
        (b"2.0.0\x1b[2J", 'Invalid target "2.0.0\\u{1b}[2J": it holds a control character'),
        ("2.0.0\x85".encode(), 'Invalid target "2.0.0\\u{85}": it holds a control character'),
    ],
    ids=["byte_ff", "surrogate", "line_feed", "carriage_return", "tab", "escape", "c1"],
)
def test_target_that_is_not_one_line_of_text_is_refused(qelm, project, target, error):
    write_config(project, "v.txt", current="1.0.0")
    project.write("v.txt", "a\n1.0.0\nb\n")
    result = qelm("bump", "--yes", os.fsdecode(target), cwd=project.path)
    assert outcome(result) == (1, b"", f"Error: {error}\n".encode())
    assert project.read("v.txt") == "a\n1.0.0\nb\n"


def run_cli(project, words, env=None):
    code = "import sys\nfrom qelm import cli\nsys.exit(cli(['qelm', *eval(sys.argv[1])]))\n"
    return run_python(code, project.path, ascii(words), env=env)


def test_cli_reads_its_words_as_utf8_whatever_the_locale(project):
    write_config(project, "v.txt")
    project.write("v.txt", "1.0.0\n")
    result = run_cli(project, ["bump", "--yes", "1.0.0-\u00e9"],
                     env={"PYTHONUTF8": "0", "LC_ALL": "C", "LANG": "C"})
    assert result.returncode == 0, result.stderr
    assert project.read("v.txt") == "1.0.0-\u00e9\n"


@pytest.mark.parametrize(
    "word, shown",
    [("1.2.4\udcff", "1.2.4\\xFF"), ("1.2.4\ud800", "1.2.4\\xED\\xA0\\x80")],
    ids=["escaped_byte", "lone_surrogate"],
)
def test_cli_turns_surrogate_escapes_back_into_bytes(project, word, shown):
    write_config(project, "v.txt")
    project.write("v.txt", "1.0.0\n")
    result = run_cli(project, ["bump", "--yes", word])
    assert outcome(result) == (
        1, b"", f'Error: Invalid target "{shown}": it is not valid UTF-8\n'.encode())
    assert project.read("v.txt") == "1.0.0\n"


# TOML 1.1.0 exactly, nested at most 512 levels.


@pytest.mark.parametrize(
    "extra",
    ['n\u00e4me = "x"', "c++ = true", "x = 0x1.8p1"],
    ids=["non_ascii_bare_key", "plus_in_bare_key", "hex_float"],
)
def test_what_toml_1_1_refuses_passes_the_source_over(qelm, project, extra):
    project.write("qelm.toml", f'current-version = "1.0.0"\n{extra}\n')
    project.write("pyproject.toml", '[tool.qelm]\ncurrent-version = "2.0.0"\n')
    assert outcome(qelm("current", cwd=project.path)) == (0, b"2.0.0\n", b"")


@pytest.mark.parametrize("levels, shown", [(512, b"1.0.0\n"), (513, b"2.0.0\n")])
def test_nesting_of_512_levels_is_read_and_513_passed_over(qelm, project, levels, shown):
    deep = "[" * levels + "1.5" + "]" * levels
    project.write("qelm.toml", f'current-version = "1.0.0"\ndeep = {deep}\n')
    project.write("pyproject.toml", '[tool.qelm]\ncurrent-version = "2.0.0"\n')
    assert outcome(qelm("current", cwd=project.path)) == (0, shown, b"")
