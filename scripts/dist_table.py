#!/usr/bin/env python3
"""Prints tab-separated rows (the first is the heading) from standard input as
a Markdown table with aligned columns, as docs/PACKAGING.md shows it."""

import sys


def table(rows):
    widths = [max(len(row[i]) for row in rows) for i in range(len(rows[0]))]
    line = lambda cells: "| " + " | ".join(c.ljust(w) for c, w in zip(cells, widths)) + " |"
    rule = "| " + " | ".join("-" * w for w in widths) + " |"
    return "\n".join([line(rows[0]), rule] + [line(row) for row in rows[1:]])


if __name__ == "__main__":
    print(table([line.rstrip("\n").split("\t") for line in sys.stdin if line.strip()]))
