// The semver pre-release tag a cast keeps from a version's suffix.
#pragma once

#include <string>
#include <string_view>

namespace qelm {

// "-alpha.{n}", "-beta.{n}" or "-rc.{n}" for a suffix holding a recognised
// pre-release, else the empty text (post and dev releases are dropped).
std::string semver_tag(std::string_view suffix);

}  // namespace qelm
