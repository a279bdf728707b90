/*
 * Builds and recognizes the hidden names that new contents take briefly in a target's directory: a
 * dot, the target's name cut to fit, a fixed marker and twelve random characters. new_name_for
 * makes one name. leftover_names screens a directory listing once for regular files of that shape,
 * and remove_leftovers_of then unlinks only those whose prefix matches a given target. prefix_of
 * serves both making and matching, so both agree on where the name is cut.
 */
#include "writer/new_name.hpp"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "common/system_calls.hpp"

namespace qelm {
namespace {

constexpr std::string_view marker = ".qelm-new-";
constexpr std::size_t random_length = 12;
// With the ten-character marker and twelve random characters, kept_max is 255 - 1 - 10 - 12 = 232.
constexpr std::size_t name_max = 255;  // NAME_MAX of the usual file systems
// The part of the file's name kept: the whole name fits in name_max.
constexpr std::size_t kept_max = name_max - 1 - marker.size() - random_length;

bool is_random_part(std::string_view text) {
    return text.size() == random_length && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
           });
}

// The start of a new name of `target_name`: "." and the kept part of it.
std::string prefix_of(std::string_view target_name) {
    std::string prefix = ".";
    prefix += target_name.substr(0, kept_max);
    prefix += marker;
    return prefix;
}

}  // namespace

std::string new_name_for(const std::filesystem::path& target) {
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[random_length] = {};
    // A short read of random bytes falls back to random() for every byte.
    if (random_bytes(bytes, sizeof bytes) != sizeof bytes)
        for (unsigned char& byte : bytes) byte = static_cast<unsigned char>(::random());
    std::string name = prefix_of(target.filename().native());
    // Each byte picks one of the 36 letters and digits; sizeof counts the closing NUL, hence the
    // minus one.
    for (unsigned char byte : bytes) name += letters[byte % (sizeof letters - 1)];
    return (target.parent_path() / name).native();
}

bool is_new_name_of(std::string_view entry, std::string_view target_name) {
    std::string prefix = prefix_of(target_name);
    // The exact length stops a longer file name that starts the same way from matching.
    return entry.size() == prefix.size() + random_length && entry.starts_with(prefix) &&
           is_random_part(entry.substr(prefix.size()));
}

std::vector<std::string> leftover_names(const std::filesystem::path& dir,
                                       const std::vector<std::string>& names) {
    std::vector<std::string> leftovers;
    for (const std::string& name : names) {
        std::size_t at = name.rfind(marker);
        // The marker must sit at index 2 or later, so at least one character of a file name lies
        // between the leading dot and the marker.
        if (!name.starts_with('.') || at == std::string::npos || at < 2 ||
            !is_random_part(std::string_view(name).substr(at + marker.size())))
            continue;
        struct stat st {};
        // lstat does not follow links, so a symbolic link of that shape is never listed.
        if (::lstat((dir / name).c_str(), &st) == 0 && S_ISREG(st.st_mode))
            leftovers.push_back(name);
    }
    return leftovers;
}

void remove_leftovers_of(const std::filesystem::path& dir,
                         const std::vector<std::string>& leftovers, std::string_view target_name) {
    for (const std::string& name : leftovers)
        if (is_new_name_of(name, target_name)) ::unlink((dir / name).c_str());
}

}  // namespace qelm
