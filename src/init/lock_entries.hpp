// The `[[package]]` entries of a Cargo.lock, read line by line as cargo writes
// them. Pure: no I/O.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qelm {

struct LockEntry {
    std::string name;
    std::string version;
    bool has_source = false;  // from a registry or git; a workspace member has none

    bool operator==(const LockEntry&) const = default;
};

std::vector<LockEntry> lock_entries(std::string_view text);

}  // namespace qelm
