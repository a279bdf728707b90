#include "init/propose.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace qelm {
namespace {

using Files = std::vector<ProjectFile>;
using Proposed = std::vector<ProposedFile>;

ProposedFile keyed(std::string src, std::string key) { return {std::move(src), key, {}}; }
ProposedFile searched(std::string src, std::string search) {
    return {std::move(src), {}, std::move(search)};
}
const ProposedFile self = keyed("qelm.toml", "current-version");

const char* const cargo_toml =
    "[package]\nname = \"my_crate\"\ndescription = \"x\"\nreadme = \"README.md\"\n"
    "version = \"1.20.0\"\n\n[dependencies]\nserde = \"1.20.0\"\n";
const char* const cargo_lock =
    "version = 3\n\n[[package]]\nname = \"my_crate\"\nversion = \"1.20.0\"\n\n"
    "[[package]]\nname = \"serde\"\nversion = \"1.20.0\"\n";

TEST(ProposeConfig, AnchorsEachFileToTheProjectsOwnEntry) {
    struct Case {
        const char* name;
        Files files;
        std::string version;
        Proposed proposed;
    };
    const Case cases[] = {
        {"rust_crate_with_lock",
         {{"Cargo.toml", cargo_toml}, {"Cargo.lock", cargo_lock}},
         "1.20.0",
         {self, keyed("Cargo.toml", "package.version"),
          searched("Cargo.lock", "name = \"my_crate\"\nversion = \"{version}\"")}},
        {"stale_lock_left_out",
         {{"Cargo.toml", cargo_toml},
          {"Cargo.lock", "[[package]]\nname = \"my_crate\"\nversion = \"1.19.0\"\n"}},
         "1.20.0",
         {self, keyed("Cargo.toml", "package.version")}},
        {"node_package_with_lock",
         {{"package.json", "{\"name\": \"demo\", \"version\": \"2.0.0\"}"},
          {"package-lock.json", "{\"name\": \"demo\", \"version\": \"2.0.0\", \"packages\": {"
                                "\"node_modules/x\": {\"version\": \"2.0.0\"},"
                                "\"\": {\"version\": \"2.0.0\"}}}"}},
         "2.0.0",
         {self, keyed("package.json", "version"), keyed("package-lock.json", "version"),
          keyed("package-lock.json", "packages.\"\".version")}},
        {"node_lock_with_stale_root",
         {{"package.json", "{\"version\": \"2.0.0\"}"},
          {"package-lock.json",
           "{\"version\": \"2.0.0\", \"packages\": {\"\": {\"version\": \"1.0.0\"}}}"}},
         "2.0.0",
         {self, keyed("package.json", "version"), keyed("package-lock.json", "version")}},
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
         {self, keyed("pyproject.toml", "project.version"),
          searched("uv.lock", "name = \"my-package\"\nversion = \"{version}\""),
          {"VERSION", {}, {}},
          searched("src/my_package/__init__.py", "__version__ = '{version}'")}},
        {"version_file_ending_in_crlf",
         {{"Cargo.toml", cargo_toml}, {"VERSION", "1.20.0\r\n"}},
         "1.20.0",
         {self, keyed("Cargo.toml", "package.version"), {"VERSION", {}, {}}}},
        {"poetry_project",
         {{"pyproject.toml", "[tool.poetry]\nname = \"p\"\nversion = \"1.0\"\n"}},
         "1.0",
         {self, keyed("pyproject.toml", "tool.poetry.version")}},
        {"manifests_that_disagree",
         {{"pyproject.toml", "[project]\nversion = \"1.0\"\n"},
          {"package.json", "{\"version\": \"2.0\"}"}},
         "1.0",
         {self, keyed("pyproject.toml", "project.version")}},
        {"dynamic_version_passed_over",
         {{"pyproject.toml", "[project]\ndynamic = [\"version\"]\n"},
          {"Cargo.toml", cargo_toml}},
         "1.20.0",
         {self, keyed("Cargo.toml", "package.version")}},
    };
    for (const Case& c : cases) {
        auto proposal = propose_config(c.files);
        ASSERT_TRUE(proposal) << c.name << ": " << proposal.error();
        EXPECT_EQ(proposal->version, c.version) << c.name;
        EXPECT_EQ(proposal->files, c.proposed) << c.name;
    }
}

TEST(ProposeConfig, NoVersionNoProposal) {
    for (const Files& files : {Files{}, Files{{"pyproject.toml", "[project]\nversion = 1\n"}},
                               Files{{"package.json", "{\"version\": \"1.0\",}"}}}) {
        auto proposal = propose_config(files);
        ASSERT_FALSE(proposal);
        EXPECT_EQ(proposal.error(),
                  "No version found: none of pyproject.toml, Cargo.toml and package.json "
                  "states one");
    }
}

TEST(ProposalToml, ListsItselfAndQuotesEveryText) {
    Proposal proposal{"1\"2", "Cargo.toml",
                      {self, keyed("package-lock.json", "packages.\"\".version"),
                       searched("Cargo.lock", "name = \"a\"\nversion = \"{version}\""),
                       {"VERSION", {}, {}}}};
    EXPECT_EQ(proposal_toml(proposal),
              "# qelm's configuration: `qelm check` explains it.\n"
              "current-version = \"1\\\"2\"\n"
              "\n[[file]]\nsrc = \"qelm.toml\"\nkey = \"current-version\"\n"
              "\n[[file]]\nsrc = \"package-lock.json\"\nkey = \"packages.\\\"\\\".version\"\n"
              "\n[[file]]\nsrc = \"Cargo.lock\"\n"
              "search = '''name = \"a\"\nversion = \"{version}\"'''\n"
              "\n[[file]]\nsrc = \"VERSION\"\n");
}

}  // namespace
}  // namespace qelm
