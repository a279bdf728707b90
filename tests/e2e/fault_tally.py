"""The counts of one kill loop of test_write_faults.py: how each killed run
left the files, and the three things that must never happen (a file half
written, a file of the user's removed, a stray name). Each loop's counts are
printed and, when QELM_FAULT_SUMMARY names a file, appended to it as one
JSON line (`make faults` renders docs/RELIABILITY.md from those lines with
scripts/render_reliability.py).
"""

import collections
import dataclasses
import json
import os
import queue
import shutil
import signal
import threading
import time


@dataclasses.dataclass
class Seen:
    """What one run left behind."""

    kind: str  # how the files stand: "all old", "some new", "old with the copy", ...
    half_written: int = 0  # files neither old nor new, with no whole copy of the old beside
    removed: int = 0  # files that were there before the run and are gone
    stray: list = dataclasses.field(default_factory=list)  # names nobody may leave
    left: list = dataclasses.field(default_factory=list)  # new names of listed files


class Tally:
    """The counts of one loop of `case` through `command` with `sig`."""

    def __init__(self, case, command, sig):
        self.case, self.command, self.sig = case, command, sig
        self.began = time.monotonic()
        self.runs = self.killed = self.half_written = self.removed = 0
        self.names_left = self.names_removed_next = 0
        self.kinds = collections.Counter()
        self.stray = []

    def add(self, seen, killed):
        """Counts one run; `killed`: the signal ended it (it had not
        finished on its own)."""
        self.runs += 1
        self.killed += bool(killed)
        self.kinds[seen.kind + (" + name left" if seen.left else "")] += 1
        self.half_written += seen.half_written
        self.removed += seen.removed
        self.stray += seen.stray
        self.names_left += len(seen.left)

    def removed_next(self, count):
        """`count` names a killed run left were gone after the next run."""
        self.names_removed_next += count

    def record(self):
        return {"case": self.case, "command": self.command,
                "signal": signal.Signals(self.sig).name, "runs": self.runs,
                "killed": self.killed, "outcomes": dict(self.kinds),
                "half_written": self.half_written, "user_files_removed": self.removed,
                "stray_names": len(self.stray), "names_left": self.names_left,
                "names_removed_by_next_run": self.names_removed_next,
                "seconds": round(time.monotonic() - self.began, 1)}

    def finish(self):
        """Prints and records the counts, then holds the rules: nothing half
        written, nothing of the user's removed, no stray name, names left
        only by an uncatchable kill and each removed by the next run."""
        record = self.record()
        print(f"\n{self.command}, {record['signal']}: {record}")
        summary = os.environ.get("QELM_FAULT_SUMMARY")
        if summary:
            with open(summary, "a") as out:
                out.write(json.dumps(record) + "\n")
        # Ten or more runs signalled at random points: some must have been
        # ended by the signal, or the loop tested nothing.
        assert self.runs < 10 or self.killed > 0
        assert self.half_written == 0
        assert self.removed == 0
        assert self.stray == []
        if self.sig != signal.SIGKILL:  # the signal handler removes its names itself
            assert self.names_left == 0
        assert self.names_removed_next == self.names_left


class Renewed:
    """A directory made afresh before every run by `fill(path)`. The one
    before is moved aside and removed by a thread of its own meanwhile:
    truncating or removing a file whose data is being written out waits for
    that write, which would make each reset wait for the disk."""

    def __init__(self, path, fill):
        self.path, self.fill = path, fill
        self.made = 0
        self.old = queue.Queue()
        self.remover = threading.Thread(target=self._remove, daemon=True)
        self.remover.start()

    def _remove(self):
        while (path := self.old.get()) is not None:
            shutil.rmtree(path, ignore_errors=True)

    def __call__(self):
        if self.path.exists():
            self.made += 1
            aside = self.path.with_name(f"{self.path.name}.old-{self.made}")
            os.rename(self.path, aside)
            self.old.put(aside)
        self.path.mkdir()
        self.fill(self.path)

    def close(self):
        """Waits until every directory moved aside is gone."""
        self.old.put(None)
        self.remover.join()
