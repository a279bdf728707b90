// Flavour `python`: [epoch!]release[pre-release][.post][.dev][+local], checked
// on the lower-cased text; every message quotes the lower-cased text.
#include "version/python.hpp"

#include <algorithm>

#include "common/text.hpp"
#include "version/component.hpp"
#include "version/marker.hpp"

namespace qelm {
namespace {

constexpr auto npos = std::string_view::npos;

// Removes `prefix` from the front of `text` when it is there.
bool skip(std::string_view& text, std::string_view prefix) {
    if (!text.starts_with(prefix)) return false;
    text.remove_prefix(prefix.size());
    return true;
}

std::string take_digits(std::string_view& text) {
    std::string digits(text.substr(0, digit_run(text)));
    text.remove_prefix(digits.size());
    return digits;
}

// The long tags are tried before the one-letter ones.
void take_pre_release(std::string_view& text, PythonParts& parts) {
    for (std::string_view tag : {"alpha", "beta", "preview", "rc", "a", "b", "c"}) {
        if (skip(text, tag)) {
            parts.pre_tag = tag;
            parts.pre_number = take_digits(text);
            return;
        }
    }
}

// "post" or "dev", with or without a leading ".", repeated words skipped as
// one, then the number.
std::optional<std::string> take_release_stage(std::string_view& text, std::string_view word) {
    std::string_view rest = text;
    skip(rest, ".");
    if (!rest.starts_with(word)) return std::nullopt;
    while (skip(rest, word)) {
    }
    std::string number = take_digits(rest);
    text = rest;
    return number;
}

// Where the suffix starts: the earliest counting pre-release marker, or the
// first ".post" or ".dev" wherever it stands; the end when there is none.
std::size_t suffix_start(std::string_view text) {
    std::size_t start = earliest_counting(text, {"alpha", "beta", "preview", "rc", "a", "b", "c"})
                            .value_or(text.size());
    for (std::string_view marker : {".post", ".dev"}) start = std::min(start, text.find(marker));
    return start;
}

bool is_local_label(std::string_view text) { return every_piece(text, is_ascii_alnum); }

bool is_release(std::string_view text) { return every_piece(text, is_ascii_digit); }

}  // namespace

Result<PythonParts> read_python(std::string_view version) {
    if (version.empty()) return fail(std::string(empty_version_message));
    const std::string lowered = lower_unicode(version);
    std::string_view text = lowered;
    PythonParts parts;

    if (auto bang = text.find('!'); bang != npos) {
        std::string_view epoch = text.substr(0, bang);
        if (!all_chars(epoch, is_ascii_digit)) return fail("Invalid epoch: " + std::string(epoch));
        parts.epoch = epoch;
        text.remove_prefix(bang + 1);
    }

    if (auto plus = text.find('+'); plus != npos) {
        std::string_view local = text.substr(plus + 1);
        if (!is_local_label(local)) return fail("Invalid local version: " + std::string(local));
        parts.local = local;
        text = text.substr(0, plus);
    }
    if (text.empty()) return fail(std::string(empty_version_message));

    std::size_t start = suffix_start(text);
    std::string_view release = text.substr(0, start);
    if (!is_release(release)) return fail("Invalid release version: " + std::string(release));
    parts.release = release;

    std::string_view suffix = text.substr(start);
    take_pre_release(suffix, parts);
    parts.post = take_release_stage(suffix, "post");
    parts.dev = take_release_stage(suffix, "dev");
    if (!suffix.empty()) return fail("Invalid version suffix: " + std::string(suffix));
    return parts;
}

Result<void> validate_python(std::string_view version) {
    auto parts = read_python(version);
    if (!parts) return fail(parts.error());
    return {};
}

}  // namespace qelm
