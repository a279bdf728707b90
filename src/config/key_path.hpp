// A path of keys from a document's root through nested tables, such as
// {"tool", "qelm"} for pyproject.toml's [tool.qelm].
#pragma once

#include <initializer_list>
#include <string_view>

namespace qelm {

using KeyPath = std::initializer_list<std::string_view>;

}  // namespace qelm
