/*
 * Finds the first reason git would refuse a text as a tag or branch name. ref_name_problem checks
 * in a fixed order: empty, a leading "-" or "+", exactly "@" or "HEAD", then forbidden bytes.
 * After those come "..", "@{", a trailing dot, and finally the rules for each slash-separated
 * part. Only the first problem found is reported.
 */
#include "git/ref_name.hpp"

namespace qelm {
namespace {

// The characters git never takes in a name: controls, space and these.
std::optional<std::string> bad_character(std::string_view name) {
    // Bytes compare as unsigned, so UTF-8 bytes from 0x80 up pass, while DEL (0x7F) is refused
    // with the controls.
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7F) return std::string("it holds a control character");
        if (c == ' ') return std::string("it holds a space");
        for (char refused : std::string_view("~^:?*[\\"))
            if (c == static_cast<unsigned char>(refused))
                return "it holds '" + std::string(1, refused) + "'";
    }
    return std::nullopt;
}

// Each "/"-separated component: not empty, not starting with "." and not
// ending with ".lock".
std::optional<std::string> bad_component(std::string_view name) {
    // The bound is <= so a trailing slash yields one last empty part: "a/" gives "a" and "", and
    // is refused.
    for (std::size_t begin = 0; begin <= name.size();) {
        std::size_t end = name.find('/', begin);
        if (end == std::string_view::npos) end = name.size();
        std::string_view part = name.substr(begin, end - begin);
        if (part.empty()) return std::string("it has an empty part between slashes");
        if (part.starts_with('.')) return std::string("a part of it begins with '.'");
        if (part.ends_with(".lock")) return std::string("a part of it ends with '.lock'");
        begin = end + 1;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> ref_name_problem(std::string_view name) {
    // Empty is checked first because front() below needs a character.
    if (name.empty()) return std::string("it is empty");
    for (char first : {'-', '+'})
        if (name.front() == first) return "it must not begin with '" + std::string(1, first) + "'";
    if (name == "@") return std::string("it is '@'");
    // Only the exact name is refused; "HEADS" passes.
    if (name == "HEAD") return std::string("it is 'HEAD'");
    if (auto bad = bad_character(name)) return bad;
    if (name.find("..") != std::string_view::npos) return std::string("it holds '..'");
    if (name.find("@{") != std::string_view::npos) return std::string("it holds '@{'");
    if (name.ends_with('.')) return std::string("it ends with '.'");
    return bad_component(name);
}

}  // namespace qelm
