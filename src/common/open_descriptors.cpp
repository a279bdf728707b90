/*
 * Lists the descriptors a program started next would inherit. The numbers come from /proc/self/fd,
 * or from every number below the soft descriptor limit when that directory cannot be opened. Each
 * one is kept only if it is at or above the lowest asked for and lacks FD_CLOEXEC.
 */
#include "common/open_descriptors.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>

namespace qelm {
namespace {

// A number that is not open makes fcntl fail, so it counts as not inheritable.
bool inheritable(int fd) {
    int flags = ::fcntl(fd, F_GETFD);
    return flags >= 0 && !(flags & FD_CLOEXEC);
}

// The descriptors listed in /proc/self/fd, the directory's own one left out;
// false when /proc is not there.
bool listed_descriptors(std::vector<int>& listed) {
    DIR* dir = ::opendir("/proc/self/fd");
    if (dir == nullptr) return false;
    int own = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        char* end = nullptr;
        long fd = std::strtol(entry->d_name, &end, 10);
        if (end != entry->d_name && *end == '\0' && fd != own) listed.push_back(static_cast<int>(fd));
    }
    ::closedir(dir);
    return true;
}

}  // namespace

std::vector<int> inheritable_descriptors(int lowest) {
    std::vector<int> candidates;
    if (!listed_descriptors(candidates)) {
        rlimit limit{};
        // Without a readable limit, 1024 numbers are asked, and the loop stops at 65536 however
        // high the limit is.
        rlim_t highest = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 ? limit.rlim_cur : 1024;
        for (rlim_t fd = 0; fd < highest && fd < 65536; ++fd) candidates.push_back(static_cast<int>(fd));
    }
    std::vector<int> found;
    for (int fd : candidates)
        if (fd >= lowest && inheritable(fd)) found.push_back(fd);
    // readdir lists entries in no set order, so the result is sorted.
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace qelm
