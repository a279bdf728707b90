// The names new file contents take for the instant between being linked into
// their directory and being renamed over their file, and the removal of such
// names that a run killed outright (SIGKILL, power loss) left behind.
//
// A name is "." + the file's name + ".qelm-new-" + twelve random lowercase
// letters or digits: no person or other tool makes such a name, and it says
// which file it was meant to replace. A name too long for the file system
// keeps only the start of the file's name (see new_name_for).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qelm {

// A fresh name for a new content of `target`, in its directory.
std::string new_name_for(const std::filesystem::path& target);

// Whether `entry` (a file name) is a name new_name_for gives a file called
// `target_name`.
bool is_new_name_of(std::string_view entry, std::string_view target_name);

// Those of `names` (entries of `dir`) that have the shape of a new name of
// some file and are regular files: gathered once per directory, then sorted
// out per file.
std::vector<std::string> leftover_names(const std::filesystem::path& dir,
                                       const std::vector<std::string>& names);

// Removes from `dir` those of `leftovers` that are new names of the file
// called `target_name`. Nothing else is touched: only qelm makes such names,
// each for the file it names, and the file is about to be replaced anyway.
void remove_leftovers_of(const std::filesystem::path& dir,
                         const std::vector<std::string>& leftovers, std::string_view target_name);

}  // namespace qelm
