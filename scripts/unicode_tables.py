#!/usr/bin/env python3
"""Writes the C++ tables of the character properties qelm asks for, from the
Unicode Character Database (Debian's unicode-data puts it in /usr/share/unicode).

    scripts/unicode_tables.py UCD_DIR OUTPUT.cpp

Per code point, sixteen bits: the general category (its index in CATEGORIES,
five bits), then White_Space, Default_Ignorable_Code_Point, East Asian width
Wide or Fullwidth, Cased and Case_Ignorable. Stored in two stages: for each
block of 128 code points the index of its row among the distinct rows.
Lower-case mappings: the simple ones, replaced by the unconditional full ones
of SpecialCasing.txt (U+0130 gives two code points); the conditional ones are
left to the code (final sigma) or to languages qelm does not tailor to."""

import pathlib
import sys

# The order of the Category enumeration in src/common/unicode_data.hpp.
CATEGORIES = ["Cn", "Lu", "Ll", "Lt", "Lm", "Lo", "Mn", "Mc", "Me", "Nd", "Nl", "No", "Pc",
              "Pd", "Ps", "Pe", "Pi", "Pf", "Po", "Sm", "Sc", "Sk", "So", "Zs", "Zl", "Zp",
              "Cc", "Cf", "Cs", "Co"]
WHITE_SPACE, DEFAULT_IGNORABLE, WIDE, CASED, CASE_IGNORABLE = (1 << b for b in range(5, 10))
LIMIT = 0x110000
ROW = 128


def records(path):
    """(first, last, fields) for each data line; `# @missing:` lines too."""
    for line in path.read_text(encoding="utf-8").splitlines():
        missing = line.startswith("# @missing:")
        if missing:
            line = line[len("# @missing:"):]
        line = line.split("#", 1)[0].strip()
        if not line:
            continue
        fields = [f.strip() for f in line.split(";")]
        first, _, last = fields[0].partition("..")
        yield int(first, 16), int(last or first, 16), fields[1:]


def properties(ucd):
    values = [0] * LIMIT
    for first, last, fields in records(ucd / "extracted" / "DerivedGeneralCategory.txt"):
        category = CATEGORIES.index(fields[0]) if fields[0] in CATEGORIES else 0
        for c in range(first, last + 1):
            values[c] = category
    flags = [
        (ucd / "PropList.txt", "White_Space", WHITE_SPACE),
        (ucd / "DerivedCoreProperties.txt", "Default_Ignorable_Code_Point", DEFAULT_IGNORABLE),
        (ucd / "DerivedCoreProperties.txt", "Cased", CASED),
        (ucd / "DerivedCoreProperties.txt", "Case_Ignorable", CASE_IGNORABLE),
    ]
    for path, name, bit in flags:
        for first, last, fields in records(path):
            if fields[0] == name:
                for c in range(first, last + 1):
                    values[c] |= bit
    # Later lines win: the defaults (@missing) come first in the file.
    wide = [False] * LIMIT
    for first, last, fields in records(ucd / "extracted" / "DerivedEastAsianWidth.txt"):
        for c in range(first, last + 1):
            wide[c] = fields[0] in ("W", "F", "Wide", "Fullwidth")
    for c in range(LIMIT):
        if wide[c]:
            values[c] |= WIDE
    return values


def lower_mappings(ucd):
    mapping = {}
    for first, _, fields in records(ucd / "UnicodeData.txt"):
        if fields[12]:
            mapping[first] = [int(fields[12], 16)]
    for first, _, fields in records(ucd / "SpecialCasing.txt"):
        if len(fields) < 4 or fields[3]:
            continue  # a condition: a context or a language
        lower = [int(x, 16) for x in fields[0].split()]
        if lower != [first]:
            mapping[first] = lower
    return sorted(mapping.items())


def emit(values, lowers):
    rows, index = {}, []
    for start in range(0, LIMIT, ROW):
        row = tuple(values[start:start + ROW])
        index.append(rows.setdefault(row, len(rows)))
    out = ["// Written by scripts/unicode_tables.py from the Unicode Character Database.",
           '#include "common/unicode_tables.hpp"', "", "namespace qelm::unicode_tables {", "",
           f"const std::uint16_t row_of_block[{len(index)}] = {{"]
    out += ["    " + ", ".join(map(str, index[i:i + 24])) + "," for i in range(0, len(index), 24)]
    out += ["};", "", f"const std::uint16_t rows[{len(rows)}][{ROW}] = {{"]
    for row in rows:
        out.append("    {" + ",".join(map(str, row)) + "},")
    out += ["};", "", f"const LowerMapping lower_mappings[{len(lowers)}] = {{"]
    for c, lower in lowers:
        padded = lower + [0] * (3 - len(lower))
        out.append(f"    {{{c:#x}, {{{', '.join(f'{x:#x}' for x in padded)}}}}},")
    out += ["};", f"const std::size_t lower_mapping_count = {len(lowers)};", "",
            "}  // namespace qelm::unicode_tables", ""]
    return "\n".join(out)


def main():
    ucd, output = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    text = emit(properties(ucd), lower_mappings(ucd))
    output.parent.mkdir(parents=True, exist_ok=True)
    if not output.exists() or output.read_text() != text:
        output.write_text(text)


if __name__ == "__main__":
    main()
