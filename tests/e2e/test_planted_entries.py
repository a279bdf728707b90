"""The recorded faults of tests/planted/*.toml (scripts/planted.py replays
them with `make planted`): each can still be planted, and
docs/PLANTED_FAULTS.md is the one written from them."""

import sys

import pytest

from conftest import ROOT

sys.path.insert(0, str(ROOT / "scripts"))
from planted import load_entries, where_stale  # noqa: E402
from planted_doc import DOC, document  # noqa: E402


def test_every_recorded_fault_can_still_be_planted():
    stale = [f"{entry['name']}: {why}" for entry in load_entries()
             if (why := where_stale(entry, ROOT))]
    assert stale == []


@pytest.mark.parametrize("text, why", [
    ("a\nif (x) return;\nb\n", None),
    ("if (x) return;\nif (x) return;\n", "the text to replace is found 2 times in f.cpp"),
    ("if (y) return;\n", "the text to replace is found 0 times in f.cpp"),
    (None, "the text to replace is found 0 times in f.cpp"),
], ids=["once", "twice", "never", "no_file"])
def test_a_text_found_other_than_once_is_stale(tmp_path, text, why):
    if text is not None:
        (tmp_path / "f.cpp").write_text(text)
    assert where_stale({"file": "f.cpp", "find": "if (x) return;"}, tmp_path) == why


def test_the_document_is_written_from_the_entries():
    assert DOC.read_text() == document(), "run scripts/planted_doc.py"
