"""Writes the counts of the last `make faults` run (the summary that
scripts/run_faults.py writes) into docs/RELIABILITY.md, between the two
marker lines; the rest of the document is left as it is. Standard library
only.

Usage: render_reliability.py SUMMARY.json docs/RELIABILITY.md
"""

import json
import sys
from pathlib import Path

BEGIN = "<!-- fault counts: written by scripts/render_reliability.py from `make faults`; do not edit -->"
END = "<!-- end of fault counts -->"
SIGNALS = ("SIGKILL", "SIGTERM", "SIGHUP")
COMMANDS = ("python", "native")


def plural(count, word):
    return f"{count:,} {word}" + ("" if count == 1 else "s")


def outcomes(loop):
    kinds = sorted(loop["outcomes"].items(), key=lambda kv: (-kv[1], kv[0]))
    return ", ".join(f"{count} {kind}" for kind, count in kinds)


def table(loops):
    head = ["case", "command", "signal", "runs", "ended by the signal", "how the files stood",
            "half-written files", "user files removed", "stray names",
            "new names left / removed by the next run"]
    lines = ["| " + " | ".join(head) + " |", "|" + "---|" * len(head)]
    order = {case: i for i, case in enumerate(dict.fromkeys(loop["case"] for loop in loops))}
    for loop in sorted(loops, key=lambda l: (order[l["case"]], SIGNALS.index(l["signal"]),
                                             COMMANDS.index(l["command"]))):
        row = [loop["case"], loop["command"], loop["signal"], loop["runs"], loop["killed"],
               outcomes(loop), loop["half_written"], loop["user_files_removed"],
               loop["stray_names"],
               f"{loop['names_left']} / {loop['names_removed_by_next_run']}"]
        lines.append("| " + " | ".join(str(cell) for cell in row) + " |")
    return "\n".join(lines) + "\n"


def test_results(tests):
    passed = sum(result == "passed" for result in tests.values())
    failed = sorted(test for test, result in tests.items() if result == "failed")
    skipped = sorted((test, result) for test, result in tests.items()
                     if result.startswith("skipped"))
    text = (f"Tests: {passed} passed, {len(failed)} failed, {len(skipped)} skipped "
            "(each test once per command).\n")
    if failed:
        text += "\nFailed:\n\n" + "".join(f"- `{test}`\n" for test in failed)
    if skipped:
        text += "\nSkipped:\n\n" + "".join(f"- `{test}`: {result.removeprefix('skipped: ')}\n"
                                          for test, result in skipped)
    return text


def runs_note(s, loops):
    """How many runs each loop made, and why fewer where they were."""
    short = [loop for loop in loops if loop["runs"] < s["runs"]]
    if not short:
        return f"Kill loops: {s['runs']} runs per case, command and signal"
    return (f"Kill loops: {s['runs']} runs per case, command and signal were asked for; "
            f"{len(short)} of the {len(loops)} loops made fewer (no run was started after "
            f"{s['minutes']:g} minutes; the runs column gives each loop's number)")


def render(s):
    minutes, seconds = divmod(s["seconds"], 60)
    loops = s["loops"]
    totals = {key: sum(loop[key] for loop in loops)
              for key in ("runs", "killed", "half_written", "user_files_removed", "stray_names",
                          "names_left", "names_removed_by_next_run")}
    commit = f"`{s['commit']}`" + (" with uncommitted changes" if s["dirty"] else "")
    return (
        f"Last run: `{s['command']}` on {s['date']}, commit {commit}, "
        f"{s['jobs']} test processes at once on a {s['cores']}-core machine (Linux "
        f"{s['kernel']}) shared with other builds: load average "
        f"{s['load_before'][0]:.1f} when it began, {s['load_after'][0]:.1f} when it ended. "
        f"It took {minutes} min {seconds} s; pytest ended with status {s['pytest_status']}.\n\n"
        + test_results(s["tests"]) + "\n"
        + runs_note(s, loops) + ", each signalled at a random point of a whole run's time "
        "(a run that had already finished counts as not ended by the signal). In all "
        f"{plural(totals['runs'], 'run')}, {totals['killed']:,} ended by the signal: "
        f"{totals['half_written']} half-written files, {totals['user_files_removed']} user "
        f"files removed, {totals['stray_names']} stray names; {totals['names_left']} new "
        f"names left by kill -9, {totals['names_removed_by_next_run']} of them removed by "
        "the next run.\n\n" + table(loops))


def main():
    summary_path, document_path = map(Path, sys.argv[1:3])
    summary = json.loads(summary_path.read_text())
    document = document_path.read_text()
    if BEGIN not in document or END not in document:
        sys.exit(f"render_reliability: {document_path} lacks the marker lines")
    head, rest = document.split(BEGIN, 1)
    _, tail = rest.split(END, 1)
    document_path.write_text(head + BEGIN + "\n\n" + render(summary) + "\n" + END + tail)
    print(f"render_reliability: wrote the fault counts into {document_path}")


if __name__ == "__main__":
    main()
