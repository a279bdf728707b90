// What `qelm check` finds: each configuration source and what became of it,
// the current version, each listed file with the lines where its form of the
// version stands, and what would stop a bump. Rendering is pure.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "config/source_report.hpp"

namespace qelm {

// A line of a file that holds the version: its 1-based number and its text.
struct FoundLine {
    std::size_t number = 0;
    std::string text;

    bool operator==(const FoundLine&) const = default;
};

struct FileCheck {
    std::string src;
    std::string kind;  // the flavour's spelling, the default filled in
    std::optional<std::string> key;     // as a dotted key
    std::optional<std::string> search;
    std::vector<FoundLine> lines;
    std::optional<std::string> error;   // what a bump would stop with here
};

struct CheckReport {
    std::vector<SourceReport> sources;  // `path` as shown: relative to the working directory
    bool found = false;                 // a configuration was loaded
    std::optional<std::string> current_version;
    std::vector<FileCheck> files;
    std::vector<std::string> problems;  // what would stop a bump, in the order met
    // What does not stop a bump but is almost surely not what the user meant:
    // a misspelt key of the source used, no file listed.
    std::vector<std::string> mistakes;
    // "Warning: ..." where the patch version sorts before the current one.
    std::vector<std::string> warnings;
    // The user's commands a patch bump would run, in order, as echoed.
    std::vector<std::string> commands;
    // What the commit would take besides the edits.
    std::vector<std::string> also_committed;
};

// Exit status 0 when a bump could run as configured, 1 otherwise.
inline int check_status(const CheckReport& report) {
    return report.problems.empty() && report.mistakes.empty() ? 0 : 1;
}

// For people: every outside text made safe to print.
std::string check_text(const CheckReport& report);
// For scripts: one JSON document.
std::string check_json(const CheckReport& report);

}  // namespace qelm
