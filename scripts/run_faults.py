"""`make faults`: runs the writer's fault tests (tests/e2e/test_write_faults.py,
test_write_order.py and test_restore.py) with QELM_FAULT_RUNS killed runs per case, spread
over several test processes, and writes a summary as JSON: when, on which
commit and machine, the load before and after, how long it took, each test's
result and each kill loop's counts (tests/e2e/fault_tally.py). Exits with
pytest's status, after writing the summary either way.

Usage: run_faults.py --runs N --jobs J --native PATH --out SUMMARY.json [--minutes M]

With --minutes, no kill loop starts a run after M minutes; each loop's
counts say how many runs it made.
"""

import argparse
import datetime
import json
import os
import platform
import subprocess
import sys
import time
import xml.etree.ElementTree as ElementTree
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
TESTS = ["tests/e2e/test_write_faults.py", "tests/e2e/test_write_order.py",
         "tests/e2e/test_restore.py"]


def git(*args):
    return subprocess.run(["git", "-C", str(ROOT), *args], capture_output=True,
                          text=True).stdout.strip()


def results(junit):
    """Each test's id and result ("passed", "failed", "skipped: reason")."""
    outcome = {}
    for case in ElementTree.parse(junit).iter("testcase"):
        test = case.get("classname", "").split(".")[-1] + ".py::" + case.get("name", "")
        result = "passed"
        for child in case:
            if child.tag in ("failure", "error"):
                result = "failed"
            elif child.tag == "skipped":
                result = "skipped: " + child.get("message", "").removeprefix("Skipped: ")
        outcome[test] = result
    return outcome


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--runs", type=int, required=True)
    parser.add_argument("--jobs", type=int, required=True)
    parser.add_argument("--native", type=Path, required=True)
    parser.add_argument("--out", type=Path, required=True)
    parser.add_argument("--minutes", type=float, default=0)
    args = parser.parse_args()
    args.out.parent.mkdir(parents=True, exist_ok=True)
    loops, junit = args.out.with_suffix(".loops.jsonl"), args.out.with_suffix(".junit.xml")
    loops.unlink(missing_ok=True)
    junit.unlink(missing_ok=True)
    argv = [sys.executable, "-m", "pytest", "-q", "-rs", "-p", "xdist", "-n", str(args.jobs),
            f"--junitxml={junit}", *TESTS]
    env = dict(os.environ, QELM_FAULT_RUNS=str(args.runs), QELM_FAULT_SUMMARY=str(loops),
               QELM_NATIVE=str(args.native.resolve()))
    if args.minutes:
        env["QELM_FAULT_DEADLINE"] = str(time.time() + 60 * args.minutes)
    summary = {
        "date": datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC"),
        "command": f"FAULT_RUNS={args.runs} FAULT_JOBS={args.jobs}"
                   + (f" FAULT_MINUTES={args.minutes:g}" if args.minutes else "") + " make faults",
        "commit": git("rev-parse", "--short=12", "HEAD"),
        "dirty": bool(git("status", "--porcelain", "--untracked-files=no", "--", ".",
                          ":!docs/RELIABILITY.md")),
        "runs": args.runs, "jobs": args.jobs, "minutes": args.minutes,
        "cores": os.cpu_count(),
        "kernel": platform.release(), "load_before": os.getloadavg(),
    }
    began = time.monotonic()
    status = subprocess.run(argv, cwd=ROOT, env=env).returncode
    summary["seconds"] = round(time.monotonic() - began)
    summary["load_after"] = os.getloadavg()
    summary["pytest_status"] = status
    summary["tests"] = results(junit) if junit.exists() else {}
    summary["loops"] = ([json.loads(line) for line in loops.read_text().splitlines()]
                        if loops.exists() else [])
    args.out.write_text(json.dumps(summary, indent=1) + "\n")
    print(f"faults: summary in {args.out}")
    return status


if __name__ == "__main__":
    sys.exit(main())
