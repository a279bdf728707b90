/*
 * Tests `propose_config`, which reads a project's files and proposes the version, the file that
 * states it, the default kind and the files qelm should keep in step. Each Shape pairs input files
 * with the expected proposal, and `expect_proposal` checks every field of it. The cases cover
 * Rust, Node and Python manifests with their lock files, dynamic Python versions reached through
 * build-tool settings, and inputs where no version is found.
 */
#include "init/propose.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace qelm {
namespace {

using Files = std::vector<ProjectFile>;
using Proposed = std::vector<ProposedFile>;
using Parts = std::vector<std::string>;

constexpr FileKind python = FileKind::python;
constexpr FileKind semver = FileKind::semver;

// A proposed file located by a key path into a structured file.
ProposedFile keyed(std::string src, Parts key, FileKind kind) {
    return {std::move(src), std::move(key), {}, kind};
}
// A proposed file located by a search template in which `{version}` stands for the version.
ProposedFile searched(std::string src, std::string search, FileKind kind) {
    return {std::move(src), {}, std::move(search), kind};
}
// qelm.toml itself, always the first proposed file, keyed by current-version.
ProposedFile self(FileKind kind) { return keyed("qelm.toml", {"current-version"}, kind); }

// The serde dependency pins the same 1.20.0 but is not proposed; only [package] version is.
const char* const cargo_toml =
    "[package]\nname = \"my_crate\"\ndescription = \"x\"\nreadme = \"README.md\"\n"
    "version = \"1.20.0\"\n\n[dependencies]\nserde = \"=1.20.0\"\n";
// serde's lock entry has the same version but a registry source and is left out. Only my_crate's
// entry is proposed, anchored by its `name` line so the search matches that package only.
const char* const cargo_lock =
    "version = 3\n\n[[package]]\nname = \"my_crate\"\nversion = \"1.20.0\"\n\n"
    "[[package]]\nname = \"serde\"\nversion = \"1.20.0\"\n"
    "source = \"registry+https://github.com/rust-lang/crates.io-index\"\n";
// The workspace version and the path dependency `core`'s version are proposed. The registry
// dependency serde, which has the same number, is not.
const char* const workspace_toml =
    "[workspace]\nmembers = [\"crates/*\"]\n\n[workspace.package]\nversion = \"0.4.2\"\n\n"
    "[workspace.dependencies]\ncore = { path = \"crates/core\", version = \"0.4.2\" }\n"
    "serde = \"0.4.2\"\n";
// The lock entries for the workspace members core and cli have no source and are proposed. serde,
// which comes from a registry, and old, which is at 0.4.1, are not.
const char* const workspace_lock =
    "version = 3\n\n[[package]]\nname = \"core\"\nversion = \"0.4.2\"\n\n"
    "[[package]]\nname = \"cli\"\nversion = \"0.4.2\"\ndependencies = [\n \"core\",\n]\n\n"
    "[[package]]\nname = \"serde\"\nversion = \"0.4.2\"\nsource = \"registry+x\"\n\n"
    "[[package]]\nname = \"old\"\nversion = \"0.4.1\"\n";

// One case: `name` labels failures. `files` is the input. `version`, `source` and `kind` are the
// expected version, the file that states it and the default kind. `proposed` is the expected file
// list, in order.
struct Shape {
    const char* name;
    Files files;
    std::string version;
    std::string source;
    FileKind kind;
    Proposed proposed;
};

// Every case runs as if inside a repository; a failed proposal stops the case with its error.
void expect_proposal(const Shape& c) {
    auto proposal = propose_config(c.files, GitPlace::repository);
    ASSERT_TRUE(proposal) << c.name << ": " << proposal.error();
    EXPECT_EQ(proposal->version, c.version) << c.name;
    EXPECT_EQ(proposal->version_source, c.source) << c.name;
    EXPECT_EQ(proposal->kind, c.kind) << c.name;
    EXPECT_EQ(proposal->files, c.proposed) << c.name;
}

TEST(ProposeConfig, ManifestsAndLocksAnchoredInTheirEcosystemsFlavour) {
    // Rust and Node cases come first. A lock whose entry is 1.19.0 is dropped entirely. A VERSION
    // file ending in CRLF still matches. A Node lock contributes its top-level version and the
    // root package "" but not node_modules/x. When the lock's root is stale, only its top-level
    // version stays.
    const Shape shapes[] = {
        {"rust_crate_with_lock",
         {{"Cargo.toml", cargo_toml}, {"Cargo.lock", cargo_lock}},
         "1.20.0",
         "Cargo.toml",
         semver,
         {self(semver), keyed("Cargo.toml", {"package", "version"}, semver),
          searched("Cargo.lock", "name = \"my_crate\"\nversion = \"{version}\"", semver)}},
        {"stale_lock_left_out",
         {{"Cargo.toml", cargo_toml},
          {"Cargo.lock", "[[package]]\nname = \"my_crate\"\nversion = \"1.19.0\"\n"}},
         "1.20.0",
         "Cargo.toml",
         semver,
         {self(semver), keyed("Cargo.toml", {"package", "version"}, semver)}},
        {"version_file_ending_in_crlf",
         {{"Cargo.toml", cargo_toml}, {"VERSION", "1.20.0\r\n"}},
         "1.20.0",
         "Cargo.toml",
         semver,
         {self(semver), keyed("Cargo.toml", {"package", "version"}, semver),
          {"VERSION", {}, {}, semver}}},
        {"cargo_workspace_members_and_their_dependency",
         {{"Cargo.toml", workspace_toml}, {"Cargo.lock", workspace_lock}},
         "0.4.2",
         "Cargo.toml",
         semver,
         {self(semver), keyed("Cargo.toml", {"workspace", "package", "version"}, semver),
          keyed("Cargo.toml", {"workspace", "dependencies", "core", "version"}, semver),
          searched("Cargo.lock", "name = \"core\"\nversion = \"{version}\"", semver),
          searched("Cargo.lock", "name = \"cli\"\nversion = \"{version}\"", semver)}},
        {"node_package_with_lock",
         {{"package.json", "{\"name\": \"demo\", \"version\": \"2.0.0\"}"},
          {"package-lock.json", "{\"name\": \"demo\", \"version\": \"2.0.0\", \"packages\": {"
                                "\"node_modules/x\": {\"version\": \"2.0.0\"},"
                                "\"\": {\"version\": \"2.0.0\"}}}"}},
         "2.0.0",
         "package.json",
         semver,
         {self(semver), keyed("package.json", {"version"}, semver),
          keyed("package-lock.json", {"version"}, semver),
          keyed("package-lock.json", {"packages", "", "version"}, semver)}},
        {"node_lock_with_stale_root",
         {{"package.json", "{\"version\": \"2.0.0\"}"},
          {"package-lock.json",
           "{\"version\": \"2.0.0\", \"packages\": {\"\": {\"version\": \"1.0.0\"}}}"}},
         "2.0.0",
         "package.json",
         semver,
         {self(semver), keyed("package.json", {"version"}, semver),
          keyed("package-lock.json", {"version"}, semver)}},
        {"python_package",
         {{"pyproject.toml", "[project]\nname = \"My.Package\"\nversion = \"0.3.0\"\n"
                             "dependencies = [\"x==0.3.0\"]\n"},
          {"uv.lock",
           "[[package]]\nname = \"my-package\"\nversion = \"0.3.0\"\n"
           "source = { editable = \".\" }\n"},
          {"VERSION", "0.3.0\n"},
          {"version.txt", "0.3.0 beta\n"},
          {"src/my_package/__init__.py", "__version__ = '0.3.0'\n"},
          {"src/other/__init__.py", "VERSION = '0.3.0'\n"}},
         "0.3.0",
         "pyproject.toml",
         python,
         {self(python), keyed("pyproject.toml", {"project", "version"}, python),
          searched("uv.lock", "name = \"my-package\"\nversion = \"{version}\"", python),
          {"VERSION", {}, {}, python},
          searched("src/my_package/__init__.py", "__version__ = '{version}'", python)}},
        {"poetry_project",
         {{"pyproject.toml", "[tool.poetry]\nname = \"p\"\nversion = \"1.0\"\n"},
          {"p/__init__.py", "__version__ = \"1.0\"\n"}},
         "1.0",
         "pyproject.toml",
         python,
         {self(python), keyed("pyproject.toml", {"tool", "poetry", "version"}, python),
          searched("p/__init__.py", "__version__ = \"{version}\"", python)}},
        {"ecosystems_mixed_each_file_its_own",
         {{"pyproject.toml", "[project]\nversion = \"1.0.0\"\n"},
          {"package.json", "{\"version\": \"1.0.0\"}"}},
         "1.0.0",
         "pyproject.toml",
         python,
         {self(python), keyed("pyproject.toml", {"project", "version"}, python),
          keyed("package.json", {"version"}, semver)}},
        {"manifests_that_disagree",
         {{"pyproject.toml", "[project]\nversion = \"1.0\"\n"},
          {"package.json", "{\"version\": \"2.0\"}"}},
         "1.0",
         "pyproject.toml",
         python,
         {self(python), keyed("pyproject.toml", {"project", "version"}, python)}},
        {"dynamic_python_version_beside_a_crate",
         {{"pyproject.toml", "[project]\ndynamic = [\"version\"]\n"},
          {"Cargo.toml", cargo_toml}},
         "1.20.0",
         "Cargo.toml",
         semver,
         {self(semver), keyed("Cargo.toml", {"package", "version"}, semver)}},
    };
    for (const Shape& shape : shapes) expect_proposal(shape);
}

// A pyproject.toml whose version is dynamic, so the version must be found elsewhere.
const char* const dynamic = "[project]\nname = \"pkg\"\ndynamic = [\"version\"]\n";

// Each case follows a dynamic version to its file. A src-layout module is found with no setting
// pointing to it. A setuptools attr reaches pkg/meta.py, keeping its annotation in the search. A
// setuptools file reaches VERSION. Hatch's path points to __about__.py, which wins over
// __init__.py's 0.0.0. PDM's file source and flit's module named after the project, with "-" as
// "_", are also followed. A setup.py project gets VERSION while "git" is passed over. A lone
// version.txt gives kind `any`.
TEST(ProposeConfig, DynamicVersionFollowedToWhereItLives) {
    const Shape shapes[] = {
        {"src_layout_package_found_without_a_pointer",
         {{"pyproject.toml", dynamic},
          {"src/click/__init__.py", "\"\"\"Click.\"\"\"\n\n__version__ = \"8.2.0\"\n"}},
         "8.2.0",
         "src/click/__init__.py",
         python,
         {self(python), searched("src/click/__init__.py", "__version__ = \"{version}\"", python)}},
        {"setuptools_attr_other_name_flat_layout",
         {{"pyproject.toml",
           std::string(dynamic) + "[tool.setuptools.dynamic]\nversion = {attr = \"pkg.meta.VERSION\"}\n"},
          {"pkg/meta.py", "VERSION: str = '1.4.0'\n"}},
         "1.4.0",
         "pkg/meta.py",
         python,
         {self(python), searched("pkg/meta.py", "VERSION: str = '{version}'", python)}},
        {"setuptools_file",
         {{"pyproject.toml",
           std::string(dynamic) + "[tool.setuptools.dynamic]\nversion = {file = \"VERSION\"}\n"},
          {"VERSION", "2.0.1\n"}},
         "2.0.1",
         "VERSION",
         python,
         {self(python), {"VERSION", {}, {}, python}}},
        {"hatch_path_about_module",
         {{"pyproject.toml", std::string(dynamic) +
                                 "[tool.hatch.version]\npath = \"src/pkg/__about__.py\"\n"},
          {"src/pkg/__about__.py", "__version__ = \"0.9.1\"\n"},
          {"src/pkg/__init__.py", "__version__ = \"0.0.0\"\n"}},
         "0.9.1",
         "src/pkg/__about__.py",
         python,
         {self(python), searched("src/pkg/__about__.py", "__version__ = \"{version}\"", python)}},
        {"pdm_file_source",
         {{"pyproject.toml", std::string(dynamic) +
                                 "[tool.pdm.version]\nsource = \"file\"\npath = \"pkg/_version.py\"\n"},
          {"pkg/_version.py", "__version__='3.3.3'\n"}},
         "3.3.3",
         "pkg/_version.py",
         python,
         {self(python), searched("pkg/_version.py", "__version__='{version}'", python)}},
        {"flit_module_named_after_the_project",
         {{"pyproject.toml", "[build-system]\nbuild-backend = \"flit_core.buildapi\"\n"
                             "[project]\nname = \"my-mod\"\ndynamic = [\"version\"]\n"},
          {"my_mod.py", "__version__ = \"0.1.0\"\n"}},
         "0.1.0",
         "my_mod.py",
         python,
         {self(python), searched("my_mod.py", "__version__ = \"{version}\"", python)}},
        {"version_file_of_a_setup_py_project_placeholder_module_passed_over",
         {{"VERSION", "3.1.43\n"},
          {"setup.py", "setup(version=open('VERSION').read())\n"},
          {"git/__init__.py", "__version__ = \"git\"\n"}},
         "3.1.43",
         "VERSION",
         python,
         {self(python), {"VERSION", {}, {}, python}}},
        {"version_txt_alone",
         {{"version.txt", "4.0.0\n"}},
         "4.0.0",
         "version.txt",
         FileKind::any,
         {self(FileKind::any), {"version.txt", {}, {}, FileKind::any}}},
    };
    for (const Shape& shape : shapes) expect_proposal(shape);
}

// None of these states a usable version. The inputs are no files, a number instead of a string,
// JSON with a trailing comma, "dev", and an empty VERSION. Each gets the same message.
TEST(ProposeConfig, NoVersionNoProposal) {
    for (const Files& files :
         {Files{}, Files{{"pyproject.toml", "[project]\nversion = 1\n"}},
          Files{{"package.json", "{\"version\": \"1.0\",}"}},
          Files{{"pyproject.toml", dynamic}, {"src/pkg/__init__.py", "__version__ = \"dev\"\n"}},
          Files{{"VERSION", "\n"}}}) {
        auto proposal = propose_config(files, GitPlace::repository);
        ASSERT_FALSE(proposal);
        EXPECT_EQ(proposal.error(),
                  "No version found: none of pyproject.toml, Cargo.toml, package.json, a Python "
                  "module's __version__, VERSION and version.txt states one");
    }
}

}  // namespace
}  // namespace qelm
