"""`make layers` (scripts/check_layers.py) on small trees: an include that runs
upward and a dependency that no include uses are both named, with the line
to look at; a tree in order passes."""

import subprocess
import sys

import pytest

from conftest import ROOT

CHECK = [sys.executable, str(ROOT / "scripts" / "check_layers.py")]

CMAKE = """qelm_subject(common)
qelm_subject(config DEPS qelm_common)
qelm_subject(bump DEPS {bump_deps})
"""


def tree(tmp_path, bump_deps, bump_source):
    (tmp_path / "CMakeLists.txt").write_text(CMAKE.format(bump_deps=bump_deps))
    for folder, text in {"common": "", "config": '#include "common/a.hpp"\n',
                         "bump": bump_source}.items():
        (tmp_path / "src" / folder).mkdir(parents=True)
        (tmp_path / "src" / folder / "a.cpp").write_text(text)
    return tmp_path


@pytest.mark.parametrize("bump_deps, bump_source, problem", [
    ("qelm_config qelm_common", '#include "config/a.hpp"\n#include "common/a.hpp"\n', None),
    ("qelm_config", '#include "config/a.hpp"\n#include "common/a.hpp"\n', None),
    ("qelm_common", '#include "common/a.hpp"\n\n#include "config/a.hpp"\n',
     "src/bump/a.cpp:3: includes config/a.hpp, above bump"),
    ("qelm_config qelm_common", '#include "config/a.hpp"\n',
     "CMakeLists.txt: qelm_bump lists qelm_common, "
     "but no file of src/bump includes a header of src/common"),
], ids=["in-order", "reached-through-a-dependency", "upward", "unused-dependency"])
def test_layers(tmp_path, bump_deps, bump_source, problem):
    result = subprocess.run(CHECK + [str(tree(tmp_path, bump_deps, bump_source))],
                            capture_output=True, text=True)
    assert result.stdout == (problem + "\n" if problem else "")
    assert result.returncode == (1 if problem else 0)


def test_sketch_is_the_include_graph_without_implied_edges(tmp_path):
    root = tree(tmp_path, "qelm_config qelm_common",
                '#include "config/a.hpp"\n#include "common/a.hpp"\n')
    sketch = subprocess.run(CHECK + [str(root), "--sketch"], capture_output=True, text=True)
    assert sketch.stdout == "bump → config\nconfig → common\n"
    readme = root / "README.md"
    readme.write_text("# x\n\n<!-- layers -->\n```text\n" + sketch.stdout + "```\n")
    assert subprocess.run(CHECK + [str(root)], capture_output=True).returncode == 0
    readme.write_text("# x\n\n<!-- layers -->\n```text\nbump → config, common\n```\n")
    stale = subprocess.run(CHECK + [str(root)], capture_output=True, text=True)
    assert stale.stdout == ("README.md: the sketch after <!-- layers --> is not the include "
                            "graph (--sketch prints it)\n")
    assert stale.returncode == 1
