#!/usr/bin/env python3
"""Prints each unit test that ctest reports as skipped, with the reason its
GTEST_SKIP gave; exit status 1 when a skip gives none.

Reads ctest's log (Testing/Temporary/LastTest.log): one block per test, its
output between "Output:" and "<end of output>". GoogleTest writes a skip as
"file:line: Skipped", the message lines, then "[  SKIPPED ] Suite.Name".
"""
import re
import sys

BLOCK = re.compile(r'^\d+/\d+ Test: (?P<name>.+?)\n(?P<body>.*?)^"(?P=name)" end time', re.M | re.S)
SKIP = re.compile(r": Skipped\n(?P<reason>.*?)\n\[  SKIPPED \]", re.S)


def skips(log_text):
    """(name, reason) for each skipped test; reason "" when none was given."""
    for block in BLOCK.finditer(log_text):
        body = block["body"]
        if "Skip regular expression found in output" not in body:
            continue
        found = SKIP.search(body)
        yield block["name"], " ".join(found["reason"].split()) if found else ""


def main(path):
    with open(path, encoding="utf-8", errors="replace") as log:
        found = list(skips(log.read()))
    unexplained = 0
    for name, reason in found:
        print(f"SKIPPED {name}: {reason or 'no reason given'}")
        unexplained += not reason
    if unexplained:
        print(f"{unexplained} skipped test(s) give no reason: add a message to GTEST_SKIP()",
              file=sys.stderr)
    return 1 if unexplained else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
