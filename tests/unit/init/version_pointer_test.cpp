/*
 * Tests two Python helpers. `version_pointers` turns a pyproject.toml's build-tool settings into
 * candidate files, each paired with the name of the variable to read. `python_assignment` finds a
 * module-level string assignment to a name and returns its value together with a search template
 * built from that line.
 */
#include "init/version_pointer.hpp"

#include <gtest/gtest.h>

namespace qelm {
namespace {

using Pointers = std::vector<VersionPointer>;

TEST(VersionPointers, EachBuildToolsSetting) {
    struct Case {
        const char* pyproject;
        Pointers pointers;
    };
    // A setuptools attr yields src-layout then flat candidates, package module before single
    // module, named by the attribute's last part. A file pointer has the name "", meaning the
    // whole file. A Hatch path is tried with __version__ and then VERSION. PDM counts only with
    // source "file". Flit takes the module from project.name, with "-" as "_", or from
    // tool.flit.module. Other backends, paths outside the project and invalid TOML give no
    // pointers rather than an error.
    const Case cases[] = {
        {"[tool.setuptools.dynamic]\nversion = {attr = \"a.b.__version__\"}\n",
         {{"src/a/b/__init__.py", "__version__"}, {"src/a/b.py", "__version__"},
          {"a/b/__init__.py", "__version__"}, {"a/b.py", "__version__"}}},
        {"[tool.setuptools.dynamic]\nversion = {file = \"pkg/VERSION\"}\n", {{"pkg/VERSION", ""}}},
        {"[tool.hatch.version]\npath = \"src/p/__about__.py\"\n",
         {{"src/p/__about__.py", "__version__"}, {"src/p/__about__.py", "VERSION"}}},
        {"[tool.pdm.version]\nsource = \"file\"\npath = \"p/_version.py\"\n",
         {{"p/_version.py", "__version__"}}},
        {"[tool.pdm.version]\nsource = \"scm\"\npath = \"p/_version.py\"\n", {}},
        {"[build-system]\nbuild-backend = \"flit_core.buildapi\"\n[project]\nname = \"a-b\"\n",
         {{"src/a_b/__init__.py", "__version__"}, {"src/a_b.py", "__version__"},
          {"a_b/__init__.py", "__version__"}, {"a_b.py", "__version__"}}},
        {"[build-system]\nbuild-backend = \"flit_core.buildapi\"\n[tool.flit.module]\nname = \"m\"\n",
         {{"src/m/__init__.py", "__version__"}, {"src/m.py", "__version__"},
          {"m/__init__.py", "__version__"}, {"m.py", "__version__"}}},
        {"[build-system]\nbuild-backend = \"setuptools.build_meta\"\n[project]\nname = \"a\"\n", {}},
        // Paths that leave the project are passed over.
        {"[tool.hatch.version]\npath = \"../x.py\"\n", {}},
        {"[tool.hatch.version]\npath = \"a/../../x.py\"\n", {}},
        {"[tool.setuptools.dynamic]\nversion = {file = \"/etc/VERSION\"}\n", {}},
        {"not toml [", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(version_pointers(c.pyproject), c.pointers) << c.pyproject;
}

TEST(PythonAssignment, TheLineAndItsVersion) {
    struct Case {
        const char* source;
        const char* value;   // nullptr: none
        const char* search;
    };
    // Only an unindented assignment to exactly the name, with a non-empty quoted string and no
    // escapes, counts; an annotation is allowed. The search keeps the line's own spacing and
    // quotes.
    const Case cases[] = {
        {"__version__ = \"1.0\"\n", "1.0", "__version__ = \"{version}\""},
        {"x = 1\n__version__='2.0'\n", "2.0", "__version__='{version}'"},
        {"__version__: str = \"3.0\"", "3.0", "__version__: str = \"{version}\""},
        {"    __version__ = \"1.0\"\n", nullptr, ""},     // not at module level
        {"__version__x = \"1.0\"\n", nullptr, ""},
        {"__version__ = get_version()\n", nullptr, ""},
        {"__version__ = \"1.0\n", nullptr, ""},          // no closing quote
        {"__version__ = \"\"\n", nullptr, ""},
        {"__version__ = \"\\x31\"\n", nullptr, ""},      // an escape: not the text as written
        {"VERSION = \"1.0\"\n__version__ = \"1.1\"\n", "1.1", "__version__ = \"{version}\""},
    };
    for (const Case& c : cases) {
        auto found = python_assignment(c.source, "__version__");
        ASSERT_EQ(found.has_value(), c.value != nullptr) << c.source;
        if (!found) continue;
        EXPECT_EQ(found->value, c.value) << c.source;
        EXPECT_EQ(found->search, c.search) << c.source;
    }
}

}  // namespace
}  // namespace qelm
