// Flavour `python`: [epoch!]release[pre-release][.post][.dev][+local].
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace qelm {

// A valid python version's parts, lower-cased, as its ordering reads them:
// digit runs of any length (empty where the text gives no number).
struct PythonParts {
    std::string epoch;
    std::string release;      // "1.2.0"
    std::string pre_tag;      // "alpha", "a", "rc", ... or empty
    std::string pre_number;
    std::optional<std::string> post;  // the number after "post", when there is one
    std::optional<std::string> dev;
    std::optional<std::string> local;
};

Result<PythonParts> read_python(std::string_view version);

Result<void> validate_python(std::string_view version);

}  // namespace qelm
