#!/usr/bin/env python3
"""Writes docs/PLANTED_FAULTS.md from tests/planted/*.toml: the prose below,
then one table per file of entries. `--check` only says whether the document
is up to date (status 1 when not)."""

import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from planted import FAULTS, ROOT, load_entries  # noqa: E402

DOC = ROOT / "docs" / "PLANTED_FAULTS.md"

INTRO = """\
# Planted faults

<!-- Written by scripts/planted_doc.py from tests/planted/*.toml: change those, then run it. -->

Slips a developer could make in one line (a dropped check, a wrong flag, a
wrong order), the tests that catch each, and what the user would get were it
shipped. Each is an entry of a file in `tests/planted/`: the file, the exact
text replaced (found exactly once), its replacement, and the unit tests
(`unit_<folder>:<gtest filter>`), end-to-end tests (pytest node ids, or a
file and `-k`) or commands (`check`) that must fail with it; with
`build_fails = true` the fault is caught by the unit tests' build itself.

`make planted` replays every entry in a scratch copy of the tree
(`build/planted/tree`, with a build of its own kept from run to run): it
plants the fault, rebuilds only what the entry's tests need, runs exactly
those tests and puts the file back, then prints a table of the entries, the
tests that caught each and the seconds each took (also in
`build/planted/summary.json`). It fails on a fault no test catches and on an
entry whose text is no longer in its file. `make planted AREA=writer` replays
the entries of one folder (`src/writer`; files outside `src/` go by their top
folder), `make planted ENTRY=sigchain` those whose name, file or rule holds
the text. A first run builds the scratch tree whole, as `make build` does;
after that the whole set takes about ten minutes on two cores (each entry
from a second to a minute: the module's reinstall, the seams' and the thread
sanitizer's builds are the slow ones), so it is not part of `make test`.
`make planted BASELINE=1` first runs each entry's tests without its fault:
they must pass.

Some rules hold only for a user without root's powers; `make test` runs both
suites once more as the user nobody (`make unit-unprivileged`,
`make e2e-unprivileged`), and the entries marked "as nobody" are caught only
there (`make planted` runs their tests as nobody when started as root).

End-to-end entries mostly run the native command alone (`-k 'native and
...'`): the module needs a reinstall for each fault, which `make planted`
does only for entries whose tests may run it.
"""


def code(text):
    """`text` as a code span in a table cell; line breaks shown as ⏎."""
    text = " ⏎ ".join(line.strip() for line in text.strip("\n").split("\n")).replace("|", "\\|")
    if not text:
        return "(nothing)"
    fence = "``" if "`" in text else "`"
    pad = " " if fence == "``" else ""
    return f"{fence}{pad}{text}{pad}{fence}"


def cell(text):
    return text.replace("|", "\\|").replace("\n", " ")


def caught_by(entry):
    tests = [code(t) for t in entry["unit"] + entry["e2e"] + entry["check"]]
    parts = [", ".join(tests)]
    if entry.get("build_fails"):
        parts.append("the fault stops them building")
    if entry.get("user") == "nobody":
        parts.append("as nobody")
    if entry["env"]:
        parts.append(", ".join(code(f"{k}={v}") for k, v in entry["env"].items()))
    return "; ".join(parts)


def section(path, entries):
    lines = [f"## {path.name}", "",
             "| Rule | File | Text replaced | Replacement | What the user gets | Caught by |",
             "|---|---|---|---|---|---|"]
    for e in entries:
        lines.append(f"| {cell(e['rule'])} | `{e['file']}` | {code(e['find'])} | {code(e['replace'])} "
                     f"| {cell(e.get('user_sees', ''))} | {caught_by(e)} |")
    return "\n".join(lines) + "\n"


def document():
    entries = load_entries()
    parts = [INTRO]
    for path in sorted(FAULTS.glob("*.toml")):
        own = [e for e in entries if e["name"].startswith(path.stem + ":")]
        if own:
            parts.append(section(path, own))
    return "\n".join(parts)


def main():
    text = document()
    if sys.argv[1:] == ["--check"]:
        if DOC.read_text() != text:
            print(f"{DOC.relative_to(ROOT)} is out of date: run scripts/planted_doc.py", file=sys.stderr)
            return 1
        return 0
    DOC.write_text(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
