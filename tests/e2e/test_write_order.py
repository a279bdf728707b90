"""The order of the calls that decide what a crash leaves, on every way a
file is written, through both commands: a preloaded library (shims/call_log.c)
records each write, flush, link, rename and removal with the inode it
concerns, and the log is checked against the rules a crash at any point
relies on."""

import os
import re
import resource
import subprocess

import pytest

from conftest import clean_env, preload_env
from test_bump import applied, config, outcome
from test_write_faults import build_shim, no_unnamed_files  # noqa: F401

NEW_NAME = re.compile(r"/\.[^/]+\.qelm-new-[a-z0-9]{12}$")
COPY = re.compile(r"(\.qelm-backup|/qelm-backup-\d+-\d+)$")


@pytest.fixture(scope="session")
def call_log(tmp_path_factory):
    return build_shim(tmp_path_factory, "call_log")


def read_calls(log):
    calls = []
    for line in log.read_text().splitlines():
        kind, inode, *rest = line.split(" ")
        calls.append((kind, int(inode), rest))
    return calls


def assert_sound_order(calls, targets):
    """`targets`: the inodes of the listed files before the run, by real path
    (a file renamed over is gone, and its inode may be used again). The rules:
    a content is whole and flushed before any name is given to it and before
    it is renamed over a file (flushed itself, or written out and followed by
    a full flush of another file, which on a file system with one journal
    commits it too); at most one new name exists at a time; a file
    rewritten in place changes only once a copy of its old content is named
    and that name flushed; the copy goes only once the rewrite is flushed;
    every directory a rename went into is flushed after it, before anything
    more is printed (an "Updated" line tells that the change is on disk)."""
    flushed, written, dirty_dirs = set(), set(), set()
    written_out = set()  # written out, waiting for a full flush of any file
    named = None
    copy_ready = False
    copy_linked = None  # the directory of a copy named but not yet flushed
    for at, (kind, inode, rest) in enumerate(calls):
        where = f"call {at}: {kind} {inode} {' '.join(rest)}"
        if kind == "write":
            if inode in targets.values():
                assert copy_ready, "a file changed before its old content was kept: " + where
            flushed.discard(inode)
            written_out.discard(inode)
            written.add(inode)
        elif kind == "writeout":
            written_out.add(inode)
        elif kind == "flush":
            flushed.add(inode)
            flushed |= written_out
            written_out.clear()
        elif kind == "flush-dir":
            dirty_dirs.discard(inode)
            if copy_linked == inode:
                copy_ready, copy_linked = True, None
        elif kind == "link":
            assert inode in flushed, "named before its content was flushed: " + where
            if NEW_NAME.search(rest[0]):
                assert named is None, f"a second new name while {named} exists: " + where
                named = rest[0]
            elif COPY.search(rest[0]):
                copy_linked = os.stat(os.path.dirname(rest[0])).st_ino
        elif kind == "rename":
            assert inode in flushed, "renamed before its content was flushed: " + where
            named = None
            dirty_dirs.add(int(rest[1]))
            targets.pop(rest[0], None)
        elif kind == "output":
            assert not dirty_dirs, "printed before a rename's directory was flushed: " + where
        elif kind == "unlink":
            if COPY.search(rest[0]):
                assert written & set(targets.values()) <= flushed, "the copy went before the rewrite was flushed: " + where
                copy_ready = False
            elif rest[0] == named:
                named = None
    assert named is None, "a new name is left"
    assert not dirty_dirs, "a directory was not flushed after a rename into it"


def run_logged(qelm, project, log, preload):
    env = preload_env(":".join(preload), QELM_CALL_LOG=str(log))
    return qelm("bump", "--yes", cwd=project.path, env=env)


def renamed(project):
    for name in ("a.txt", "b.txt", "d/c.txt"):
        project.write(name, "v 1.0.0\n")
    return ["a.txt", "b.txt", "d/c.txt"]


def hard_linked(project):
    project.write("a.txt", "v 1.0.0\n" + "filler line\n" * 1000)
    os.link(project / "a.txt", project / "twin.txt")
    project.write("b.txt", "v 1.0.0\n")
    return ["a.txt", "b.txt"]


@pytest.mark.parametrize("unnamed", [True, False], ids=["unnamed", "no_unnamed_files"])
@pytest.mark.parametrize("files", [renamed, hard_linked])
def test_calls_come_in_a_crash_safe_order(qelm, project, tmp_path, call_log, no_unnamed_files,
                                          files, unnamed):
    listed = files(project)
    project.write("qelm.toml", config(*listed))
    targets = {os.path.realpath(project / name): os.stat(project / name).st_ino
               for name in listed}
    log = tmp_path / "calls.log"
    preload = [call_log] if unnamed else [no_unnamed_files, call_log]
    result = run_logged(qelm, project, log, preload)
    assert outcome(result) == (0, applied(*[(name, 1) for name in listed]), b"")
    calls = read_calls(log)
    renamed_files = [rest[0] for kind, _, rest in calls if kind == "rename"]
    copies = [rest[0] for kind, _, rest in calls if kind == "link" and COPY.search(rest[0])]
    in_place = ["a.txt"] if files is hard_linked else []
    assert sorted(renamed_files) == sorted(os.path.realpath(project / name) for name in listed
                                           if name not in in_place)
    assert copies == [str(project / name) + ".qelm-backup" for name in in_place]
    assert_sound_order(calls, targets)


def few_descriptors():
    resource.setrlimit(resource.RLIMIT_NOFILE, (40, 40))


def test_each_directory_flushed_once_however_many_batches(qelm, project, tmp_path, call_log):
    # 40 descriptors allow 10 new contents held open at a time: 120 files
    # take 12 batches, and still each directory is flushed once, after the
    # last rename into it.
    listed = [f"{folder}/f{i:02d}.txt" for folder in ("d1", "d2") for i in range(60)]
    for name in listed:
        project.write(name, "v 1.0.0\n")
    project.write("qelm.toml", config(*listed))
    targets = {os.path.realpath(project / name): os.stat(project / name).st_ino
               for name in listed}
    log = tmp_path / "calls.log"
    env = preload_env(call_log, QELM_CALL_LOG=str(log))
    result = subprocess.run(qelm.argv + ["bump", "--yes"], cwd=project.path, env=clean_env(env),
                            stdin=subprocess.DEVNULL, capture_output=True, timeout=60,
                            preexec_fn=few_descriptors)
    assert outcome(result) == (0, applied(*[(name, 1) for name in listed]), b"")
    calls = read_calls(log)
    flushed_dirs = [inode for kind, inode, _ in calls if kind == "flush-dir"]
    assert sorted(flushed_dirs) == sorted(os.stat(project / d).st_ino for d in ("d1", "d2"))
    assert len([kind for kind, _, _ in calls if kind == "rename"]) == 120
    assert_sound_order(calls, targets)
