"""The bump command from start to end, through the installed commands."""

import os
import resource
import signal
import subprocess

import pytest

from conftest import VENV_BIN, Project, clean_env

BUMPED = "Bump version from 1.0.0 to 1.0.1"


def outcome(result):
    return (result.returncode, result.stdout, result.stderr)


def shown(rel):
    """A project-relative path as the bump command's messages colour it."""
    parent, _, name = rel.rpartition("/")
    if parent:
        return f"\x1b[1;34m{parent}/\x1b[35m{name}\x1b[0m"
    return f"\x1b[1;35m{name}\x1b[0m"


def config(*files, current="1.0.0", top="", git="actions = []"):
    """A qelm.toml: each file is a src, or a (src, kind) pair."""
    text = f'current-version = "{current}"\n' if current is not None else ""
    text += top + f"[git]\n{git}\n"
    for entry in files:
        src, kind = entry if isinstance(entry, tuple) else (entry, None)
        text += f'[[file]]\nsrc = "{src}"\n' + (f'kind = "{kind}"\n' if kind else "")
    return text


def applied(*updated, count=None):
    """The standard output of writing: one (path, line number) per change written."""
    text = f"Applying {len(updated) if count is None else count} change(s)...\n"
    text += "".join(f"  Updated {shown(path)}:{number}\n" for path, number in updated)
    return text.encode()


def test_no_files_means_no_changes_and_no_git(qelm, project):
    project.write("qelm.toml", config(git=""))  # the default git actions
    assert outcome(qelm("bump", "--yes", cwd=project.path)) == (0, b"No changes to apply.\n", b"")
    assert outcome(qelm("bump", cwd=project.path)) == (0, b"No changes to apply.\n", b"")


@pytest.mark.parametrize("cwd", [".", "src/pkg"], ids=["root", "subdirectory"])
def test_yes_writes_every_change_and_reports_it(qelm, project, cwd):
    project.write("qelm.toml", config("src/pkg/__init__.py", "VERSION"))
    project.write("src/pkg/__init__.py", '"""Pkg."""\n__version__ = "1.0.0"\n')
    project.write("VERSION", "1.0.0\n")
    result = qelm("bump", "--yes", cwd=project / cwd)
    expected = applied(("src/pkg/__init__.py", 2), ("VERSION", 1))
    assert outcome(result) == (0, expected, b"")
    assert project.read("src/pkg/__init__.py") == '"""Pkg."""\n__version__ = "1.0.1"\n'
    assert project.read("VERSION") == "1.0.1\n"


def test_each_file_gets_its_own_form_of_the_versions(qelm, project):
    project.write(
        "qelm.toml",
        config(("semver.txt", "semver"), ("python.txt", "python"),
               top='on-invalid-version = "cast"\n'),
    )
    project.write("semver.txt", "v 1.0.0\n")
    project.write("python.txt", "v 1.0.0\n")
    assert qelm("bump", "--yes", "alpha", cwd=project.path).returncode == 0
    assert (project.read("semver.txt"), project.read("python.txt")) == (
        "v 1.0.0-alpha.1\n", "v 1.0.0a1\n")


@pytest.mark.parametrize(
    "before, after",
    [
        (b"a\r\nv = 1.0.0\r\nb\r\n", b"a\nv = 1.0.1\nb\n"),
        (b"a\nv = 1.0.0", b"a\nv = 1.0.1"),
        (b"a\rb\nv = 1.0.0\rc\r\n", b"a\rb\nv = 1.0.1\rc\n"),
        (b"v = 1.0.0\n\n\n", b"v = 1.0.1\n\n\n"),
    ],
    ids=["crlf_becomes_lf", "no_final_lf_stays_missing", "lone_cr_stays", "blank_lines_kept"],
)
def test_rewrite_rule(qelm, project, before, after):
    project.write("qelm.toml", config("f.txt"))
    project.write("f.txt", before)
    assert qelm("bump", "--yes", cwd=project.path).returncode == 0
    assert (project / "f.txt").read_bytes() == after


def test_two_changes_in_one_file(qelm, project):
    project.write("qelm.toml", config("f.txt"))
    project.write("f.txt", "a 1.0.0\nb\nc 1.0.0 d 1.0.0\n")
    result = qelm("bump", "--yes", "minor", cwd=project.path)
    assert outcome(result) == (0, applied(("f.txt", 1), ("f.txt", 3)), b"")
    assert project.read("f.txt") == "a 1.1.0\nb\nc 1.1.0 d 1.1.0\n"


def test_file_listed_twice_or_through_a_link(qelm, project):
    project.write("qelm.toml", config("VERSION", "VERSION", "link.txt"))
    project.write("VERSION", "1.0.0\n")
    project.write("real/t.txt", "v 1.0.0\n").chmod(0o640)
    (project / "link.txt").symlink_to("real/t.txt")
    result = qelm("bump", "--yes", cwd=project.path)
    assert outcome(result) == (0, applied(("VERSION", 1), ("VERSION", 1), ("link.txt", 1)), b"")
    assert project.read("VERSION") == "1.0.1\n"
    # Written through the link, which stays a link; the target keeps its mode.
    assert os.readlink(project / "link.txt") == "real/t.txt"
    assert project.read("real/t.txt") == "v 1.0.1\n"
    assert (project / "real/t.txt").stat().st_mode & 0o777 == 0o640


@pytest.mark.parametrize("target", ["1.0.0", "release"])
def test_target_equal_to_current_still_rewrites(qelm, project, target):
    # new_line equals old_line, yet the file is written: its CRLF comes back LF.
    project.write("qelm.toml", config("f.txt"))
    project.write("f.txt", b"x\r\nv 1.0.0\r\n")
    result = qelm("bump", "--yes", target, cwd=project.path)
    assert outcome(result) == (0, applied(("f.txt", 2)), b"")
    assert (project / "f.txt").read_bytes() == b"x\nv 1.0.0\n"


def test_write_failure_keeps_earlier_files_and_the_failing_one(qelm, project):
    project.write("qelm.toml", config("a.txt", "big.txt", "z.txt"))
    project.write("a.txt", "v 1.0.0\n")
    big = "v 1.0.0\n" + "x" * 9000 + "\n"
    project.write("big.txt", big)
    project.write("z.txt", "v 1.0.0\n")

    def small_files_only():
        # Writes past 4 KiB fail with EFBIG instead of killing the process.
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (4096, 4096))

    result = subprocess.run(
        qelm.argv + ["bump", "--yes"], cwd=project.path, env=clean_env(),
        stdin=subprocess.DEVNULL, capture_output=True, timeout=60,
        preexec_fn=small_files_only,
    )
    assert outcome(result) == (
        1,
        applied(("a.txt", 1), count=3),
        f"Error: Failed to write {shown('big.txt')}: File too large\n".encode(),
    )
    assert project.read("a.txt") == "v 1.0.1\n"
    assert project.read("big.txt") == big
    assert project.read("z.txt") == "v 1.0.0\n"
    assert sorted(os.listdir(project.path)) == ["a.txt", "big.txt", "qelm.toml", "z.txt"]


def test_invalid_git_actions_reported_before_writing(qelm, project):
    project.write("qelm.toml", config("f.txt", git='actions = ["push"]'))
    project.write("f.txt", "1.0.0\n")
    result = qelm("bump", "--yes", cwd=project.path)
    assert outcome(result) == (1, b"", b"Error: git action 'push' requires 'commit'\n")
    assert project.read("f.txt") == "1.0.0\n"


@pytest.mark.parametrize(
    "name, text, updated, after",
    [
        ("qelm.toml", config("qelm.toml"), [1], config("qelm.toml", current="1.1.0")),
        ("pyproject.toml",
         '[project]\nversion = "1.0.0"\n[tool.qelm]\ncurrent-version = "1.0.0"\n'
         '[[tool.qelm.file]]\nsrc = "pyproject.toml"\n[tool.qelm.git]\nactions = []\n',
         [2, 4],
         '[project]\nversion = "1.1.0"\n[tool.qelm]\ncurrent-version = "1.1.0"\n'
         '[[tool.qelm.file]]\nsrc = "pyproject.toml"\n[tool.qelm.git]\nactions = []\n'),
    ],
    ids=["qelm_toml", "pyproject"],
)
def test_listed_configuration_file_moves_the_current_version(
        qelm, project, name, text, updated, after):
    project.write(name, text)
    result = qelm("bump", "--yes", "minor", cwd=project.path)
    assert outcome(result) == (0, applied(*[(name, n) for n in updated]), b"")
    assert project.read(name) == after
    assert outcome(qelm("current", cwd=project.path)) == (0, b"1.1.0\n", b"")


def test_unlisted_configuration_keeps_the_old_current_version(qelm, project):
    project.write("qelm.toml", config("VERSION"))
    project.write("VERSION", "1.0.0\n")
    assert qelm("bump", "--yes", cwd=project.path).returncode == 0
    assert project.read("qelm.toml") == config("VERSION")
    assert outcome(qelm("current", cwd=project.path)) == (0, b"1.0.0\n", b"")
    # The next run starts from 1.0.0 again, which VERSION no longer holds.
    again = qelm("bump", "--yes", cwd=project.path)
    assert outcome(again) == (
        1, b"", f"Error: Version '1.0.0' not found in {shown('VERSION')}\n".encode())
    assert project.read("VERSION") == "1.0.1\n"


@pytest.mark.parametrize(
    "qelm_toml, words, error",
    [
        (config("VERSION", current=None), ["--yes"], "No current_version found in config"),
        (config("VERSION", current="v1"), ["--yes", "minor"], "Invalid major version: v1"),
        (config("VERSION", "sub/missing.txt"), ["--yes"],
         "File not found: " + shown("sub/missing.txt")),
        (config("VERSION", "other.txt"), ["--yes"],
         "Version '1.0.0' not found in " + shown("other.txt")),
        (config("VERSION", ("VERSION", "semver")), ["--yes", "alpha"],
         "Invalid version '1.0.0a1' for file 'VERSION' (kind: Semver): "
         "Invalid patch version: 0a1"),
        (config(("VERSION", "simple"), top='on-invalid-version = "cast"\n'), ["--yes", "V1.x"],
         "Cannot cast version 'V1.x' for file 'VERSION' (kind: Simple): "
         "Cannot cast 'v1.x' to simple version: invalid part 'v1'"),
        (config(("VERSION", "semver"), top='on-invalid-version = "cast"\n'),
         ["--yes", "1.0.0beta"],
         "Casted version '1.0.0-beta.' is still invalid for file 'VERSION' (kind: Semver): "
         "Invalid prerelease: beta."),
        (config("VERSION", "dir"), ["--yes"], "Failed to read {root}/dir: Is a directory"),
        (config("VERSION", "latin1.txt"), ["--yes"],
         "Failed to read {root}/latin1.txt: stream did not contain valid UTF-8"),
        # Without --yes the review screen needs a terminal; standard input is /dev/null.
        (config("VERSION"), [],
         "The review screen needs a terminal: use --yes to apply every change without it, "
         "or --dry-run to see them"),
    ],
    ids=["no_current_version", "invalid_major", "file_not_found", "version_not_found",
         "invalid_for_kind", "cannot_cast", "cast_still_invalid", "directory",
         "invalid_utf8", "no_terminal"],
)
def test_errors_before_writing_leave_every_file_untouched(qelm, project, qelm_toml, words, error):
    # "Could not find project root" cannot be reached from the command: the
    # configuration is only found beside one of the files that mark a root.
    project.write("qelm.toml", qelm_toml)
    project.write("VERSION", "1.0.0\n")
    project.write("other.txt", "2.0.0\n")
    project.write("latin1.txt", b"1.0.0 \xe9\n")
    (project / "dir").mkdir()
    result = qelm("bump", *words, cwd=project.path)
    root = os.path.realpath(project.path)
    assert outcome(result) == (1, b"", f"Error: {error.format(root=root)}\n".encode())
    assert project.read("VERSION") == "1.0.0\n"
    assert project.read("qelm.toml") == qelm_toml


# The real git road: a repository with everything committed, and optionally a
# local bare repository as its `origin`.


@pytest.fixture
def repo(project, tmp_path_factory):
    """Turns the project into a git repository; repo.origin() adds a bare remote."""
    project.write("VERSION", "1.0.0\n")
    project.git("init", "-q", "-b", "main")

    def commit_all():
        project.git("add", "--all")
        project.git("commit", "-q", "-m", "initial")

    def origin():
        bare = tmp_path_factory.mktemp("origin") / "origin.git"
        subprocess.run(["git", "init", "-q", "--bare", "-b", "main", str(bare)],
                       env=clean_env(), check=True)
        project.git("remote", "add", "origin", str(bare))
        project.git("push", "-q", "-u", "origin", "main")
        return bare

    project.commit_all = commit_all
    project.origin = origin
    return project


def git_lines(*commands):
    return b"".join(f"Running: git {c}\n".encode() for c in commands)


def head(project, ref="HEAD", git_dir=None):
    where = ["--git-dir", str(git_dir)] if git_dir else []
    return project.git(*where, "log", "-1", "--format=%H %s", ref).strip()


@pytest.mark.parametrize(
    "git, commands, tag, remote_refs",
    [
        ("", ["add --all", f"commit -m {BUMPED}", "tag -a 1.0.1 -m Release 1.0.1"],
         "1.0.1", []),
        ('actions = ["commit"]', ["add {root}/VERSION", f"commit -m {BUMPED}"], None, []),
        ('actions = ["branch", "add-all", "commit", "push"]',
         ["checkout -b release/1.0.1", "add --all", f"commit -m {BUMPED}",
          "push -u origin release/1.0.1"],
         None, ["refs/heads/release/1.0.1"]),
        ('actions = ["push", "tag", "commit", "add-all"]\ntag-template = "v{new-version}"',
         ["add --all", f"commit -m {BUMPED}", "tag -a v1.0.1 -m Release 1.0.1", "push",
          "push origin v1.0.1"],
         "v1.0.1", ["refs/heads/main", "refs/tags/v1.0.1"]),
    ],
    ids=["default", "commit_only", "branch_push", "tag_push"],
)
def test_git_actions_run_in_order(qelm, repo, git, commands, tag, remote_refs):
    repo.write("qelm.toml", config("VERSION", git=git))
    repo.commit_all()
    bare = repo.origin() if remote_refs else None
    result = qelm("bump", "--yes", cwd=repo.path)
    root = os.path.realpath(repo.path)
    expected = applied(("VERSION", 1)) + git_lines(*[c.format(root=root) for c in commands])
    assert outcome(result) == (0, expected, b"")
    assert head(repo).endswith(" " + BUMPED)
    assert repo.git("status", "--porcelain") == ""
    assert repo.git("show", "HEAD:VERSION") == "1.0.1\n"
    if tag:
        assert head(repo, tag) == head(repo)
    for ref in remote_refs:
        assert head(repo, ref, git_dir=bare) == head(repo)


# A project in a directory whose name is not UTF-8: git takes no such path
# from qelm, so a commit of the changed files alone is refused before any
# file is written; with add-all no path is named and the bump goes through.
@pytest.mark.parametrize("git, refused", [('actions = ["commit"]', True),
                                          ('actions = ["add-all", "commit"]', False)],
                         ids=["commit_only", "add_all"])
def test_changed_path_that_is_not_utf8(qelm, tmp_path, git, refused):
    project = Project(tmp_path / os.fsdecode(b"caf\xe9"))
    project.write("VERSION", "1.0.0\n")
    project.write("qelm.toml", config("VERSION", git=git))
    project.git("init", "-q", "-b", "main")
    project.git("add", "--all")
    project.git("commit", "-q", "-m", "initial")
    result = qelm("bump", "--yes", cwd=project.path)
    if refused:
        path = os.fsencode(os.path.realpath(tmp_path)) + b"/caf\\xE9/VERSION"
        assert outcome(result) == (1, b"", b'Error: Invalid path: "' + path + b'"\n')
        assert project.read("VERSION") == "1.0.0\n"
    else:
        assert result.returncode == 0, result.stderr
        assert project.git("show", "HEAD:VERSION") == "1.0.1\n"


@pytest.mark.parametrize("force", [False, True], ids=["plain", "force"])
def test_existing_tag_moves_only_with_force(qelm, repo, force):
    repo.write("qelm.toml", config("VERSION", git='actions = ["add-all", "commit", "tag", "push"]'))
    repo.commit_all()
    bare = repo.origin()
    repo.git("tag", "-a", "1.0.1", "-m", "old")
    repo.git("push", "-q", "origin", "1.0.1")
    initial = head(repo)

    result = qelm("bump", "--yes", *(["--force"] if force else []), cwd=repo.path)
    start = applied(("VERSION", 1)) + git_lines("add --all", f"commit -m {BUMPED}")
    if force:
        expected = (0, start + git_lines("tag -a 1.0.1 -m Release 1.0.1 -f", "push --force",
                                         "push origin 1.0.1 --force"), b"")
    else:
        # Known before writing: nothing written, nothing committed.
        expected = (1, b"", b"Error: Tag '1.0.1' already exists (--force moves it)\n")
    assert outcome(result) == expected
    assert head(repo).endswith(" " + BUMPED) if force else head(repo) == initial
    assert repo.read("VERSION") == ("1.0.1\n" if force else "1.0.0\n")
    tagged = head(repo) if force else initial
    assert head(repo, "1.0.1") == tagged
    assert head(repo, "1.0.1", git_dir=bare) == tagged


HOOK_SAYS_NO = "#!/bin/sh\necho 'hook says no' >&2\nexit 1\n"


@pytest.mark.parametrize(
    "hook, target, error",
    [
        (HOOK_SAYS_NO, "patch", "git commit failed: hook says no"),
        # Nothing changed, so nothing to commit; git says so on standard output only.
        (None, "1.0.0", "git commit failed: "),
    ],
    ids=["refused_by_hook", "nothing_to_commit"],
)
def test_failing_git_step_ends_the_bump(qelm, repo, hook, target, error):
    repo.write("qelm.toml", config("VERSION", git='run-pre-commit = "disabled"'))
    repo.commit_all()
    if hook:
        repo.write(".git/hooks/pre-commit", hook).chmod(0o755)
    initial = head(repo)
    new = "1.0.1" if target == "patch" else "1.0.0"
    result = qelm("bump", "--yes", target, cwd=repo.path)
    expected = applied(("VERSION", 1)) + git_lines(
        "add --all", f"commit -m Bump version from 1.0.0 to {new}")
    assert outcome(result) == (1, expected, f"Error: {error}\n".encode())
    assert head(repo) == initial
    assert repo.git("tag") == ""
    assert repo.read("VERSION") == new + "\n"


def test_pre_commit_enabled_without_hooks(qelm, repo):
    repo.write("qelm.toml", config("VERSION", git='run-pre-commit = "enabled"'))
    repo.commit_all()
    initial = head(repo)
    result = qelm("bump", "--yes", cwd=repo.path)
    assert outcome(result) == (
        1, b"", b"Error: pre-commit/prek is not installed but run-pre-commit is enabled\n")
    assert head(repo) == initial
    assert repo.read("VERSION") == "1.0.0\n"


PRE_COMMIT_CONFIG = """repos:
  - repo: local
    hooks:
      - id: check
        name: check
        language: system
        entry: "{entry}"
        pass_filenames: false
        always_run: true
"""


def pre_commit_env(tmp_path_factory):
    return {"PATH": f"{VENV_BIN}:{os.environ.get('PATH', '/usr/bin:/bin')}",
            "PRE_COMMIT_HOME": str(tmp_path_factory.mktemp("pre-commit-home"))}


def assert_hook_run(result, messages, error):
    """Asserts qelm's own lines (the hook messages, then the git steps unless
    the hooks stopped the bump) and the outcome; returns all output lines."""
    lines = result.stdout.decode().splitlines()
    ours = [line for line in lines if line.startswith(("Running", "pre-commit hooks"))]
    git = [] if error else ["Running: git add --all", f"Running: git commit -m {BUMPED}",
                            "Running: git tag -a 1.0.1 -m Release 1.0.1"]
    assert ours == ["Running pre-commit hooks...", *messages, *git]
    assert (result.returncode, result.stderr) == (
        (1, f"Error: {error}\n".encode()) if error else (0, b""))
    return lines


@pytest.mark.parametrize(
    "entry, messages, error",
    [
        ("grep -q 1.0.1 VERSION", ["pre-commit hooks passed."], None),
        ("sh -c 'test -e .second || { touch .second; exit 1; }'",
         ["pre-commit hooks failed, running again...", "pre-commit hooks passed on second run."],
         None),
        ("false", ["pre-commit hooks failed, running again..."],
         "pre-commit hooks failed twice, aborting bump"),
    ],
    ids=["passing", "passing_second", "failing"],
)
def test_real_pre_commit_hooks(qelm, repo, tmp_path_factory, entry, messages, error):
    env = pre_commit_env(tmp_path_factory)
    repo.write("qelm.toml", config("VERSION", git=""))
    repo.write(".pre-commit-config.yaml", PRE_COMMIT_CONFIG.format(entry=entry))
    repo.commit_all()
    subprocess.run([str(VENV_BIN / "pre-commit"), "install"], cwd=repo.path,
                   env=clean_env(env), check=True, capture_output=True)

    lines = assert_hook_run(qelm("bump", "--yes", cwd=repo.path, env=env), messages, error)
    # The runner's own output sits between its start and its verdict.
    start = lines.index("Running pre-commit hooks...")
    assert any(line.startswith("check") for line in lines[start:lines.index(messages[0])])
    assert head(repo).endswith(" initial" if error else " " + BUMPED)


# A hook file that is a symbolic link to nothing (the tool that installed it
# is gone) is still an installed hook: pre-commit runs, and its verdict
# counts under either policy; it is never skipped as if there were no hook.
@pytest.mark.parametrize(
    "policy, entry, messages, error",
    [
        ("enabled", "false", ["pre-commit hooks failed, running again..."],
         "pre-commit hooks failed twice, aborting bump"),
        ("when-present", "false", ["pre-commit hooks failed, running again..."],
         "pre-commit hooks failed twice, aborting bump"),
        ("when-present", "true", ["pre-commit hooks passed."], None),
    ],
    ids=["enabled", "when_present", "when_present_passing"],
)
def test_dangling_hook_link_counts_as_installed(qelm, repo, tmp_path_factory, policy, entry,
                                                messages, error):
    env = pre_commit_env(tmp_path_factory)
    repo.write("qelm.toml", config("VERSION", git=f'run-pre-commit = "{policy}"'))
    repo.write(".pre-commit-config.yaml", PRE_COMMIT_CONFIG.format(entry=entry))
    repo.commit_all()
    hook = repo / ".git" / "hooks" / "pre-commit"
    hook.parent.mkdir(exist_ok=True)
    hook.symlink_to(repo / "uninstalled" / "hook")

    assert_hook_run(qelm("bump", "--yes", cwd=repo.path, env=env), messages, error)
    assert repo.read("VERSION") == "1.0.1\n"
