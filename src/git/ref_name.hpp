// Whether git takes a text as the name of a tag or a branch, by the rules of
// its reference names. Pure: no I/O.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qelm {

// Why git would refuse `name` as a tag or branch name ("it holds '..'"), or
// nothing when it takes it. A name that begins with "-" is refused too, as
// git would read it as an option, and one that begins with "+", as a push
// would read it as a forced update.
std::optional<std::string> ref_name_problem(std::string_view name);

}  // namespace qelm
