// Finding the lines that hold the current version and building the changes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "change/change.hpp"
#include "common/result.hpp"
#include "config/config.hpp"

namespace qelm {

inline constexpr std::uint64_t default_context_lines = 3;

Result<std::vector<Change>> collect_changes(const Config& config, const std::filesystem::path& root,
                                            std::string_view current_version,
                                            std::string_view new_version);

}  // namespace qelm
