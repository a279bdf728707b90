// Where a Python project whose version is not written in pyproject.toml keeps
// it: the build tool's own setting (setuptools `attr` or `file`, hatch and
// PDM `path`, flit's module), else the usual version modules. Pure: no I/O.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qelm {

// A file that may hold the version: as the value assigned to `name`, or, with
// no name, as the file's whole text.
struct VersionPointer {
    std::string path;
    std::string name;

    bool operator==(const VersionPointer&) const = default;
};

// The files pyproject.toml's text points at, most specific first. Paths that
// leave the project (absolute, or through "..") are passed over.
std::vector<VersionPointer> version_pointers(std::string_view pyproject);

// A string assigned to `name` at the start of a line of Python source:
// `name = "1.0"`, `name: str = '1.0'`.
struct Assignment {
    std::string value;
    std::string search;  // the line's text with "{version}" for the value
};
std::optional<Assignment> python_assignment(std::string_view source, std::string_view name);

}  // namespace qelm
