// Flavour `semver`: major.minor.patch, then an optional "-" pre-release and an
// optional "+" build metadata. Letters of either case; nothing is lower-cased.
#include "version/semver.hpp"

#include <optional>

#include "version/component.hpp"

namespace qelm {
namespace {

bool is_identifier_char(char c) { return is_ascii_alnum(c) || c == '-'; }

bool is_identifier_list(std::string_view text) { return every_piece(text, is_identifier_char); }

}  // namespace

Result<void> validate_semver(std::string_view version) {
    if (version.empty()) return fail(std::string(empty_version_message));

    std::string_view text = version;
    if (auto plus = text.find('+'); plus != std::string_view::npos) {
        std::string_view build = text.substr(plus + 1);
        // A second '+' lands in the build text and fails here, since '+' is not an identifier
        // character.
        if (!is_identifier_list(build))
            return fail("Invalid build metadata: " + std::string(build));
        // Build metadata is cut off first, so a hyphen inside it, as in 1.0.0+x-y, never splits
        // the core.
        text = text.substr(0, plus);
    }

    std::string_view core = text;
    std::optional<std::string_view> pre_release;
    // Only the first hyphen splits: 1.0.0-rc-1 has core 1.0.0 and pre-release rc-1.
    if (auto dash = text.find('-'); dash != std::string_view::npos) {
        core = text.substr(0, dash);
        pre_release = text.substr(dash + 1);
    }

    // The core is checked before the pre-release, so a text wrong in both gets the core's message.
    if (auto numbers = check_major_minor_patch(core, "semver", " version: "); !numbers)
        return numbers;

    if (pre_release && !is_identifier_list(*pre_release))
        return fail("Invalid prerelease: " + std::string(*pre_release));
    return {};
}

}  // namespace qelm
