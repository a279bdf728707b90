// Private namespaces for a forked test child: mounts and a changed root that
// nothing outside the child sees, for root and for any other user alike.
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace qelm::support {

inline bool write_whole(const char* path, const std::string& text) {
    int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    return ::close(fd) == 0 && written;
}

// Gives the calling process (a forked child) its own mount namespace, with
// the right to mount and to change its root. Root has that right already;
// any other user becomes root of a new user namespace, its own user and
// group mapped to root there. Returns an empty text or what failed.
inline std::string enter_private_namespaces() {
    if (::geteuid() == 0) {
        if (::unshare(CLONE_NEWNS) != 0) return std::string("unshare: ") + std::strerror(errno);
    } else {
        const std::string uid = std::to_string(::geteuid());
        const std::string gid = std::to_string(::getegid());
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return std::string("unshare: ") + std::strerror(errno);
        if (!write_whole("/proc/self/setgroups", "deny") ||
            !write_whole("/proc/self/uid_map", "0 " + uid + " 1") ||
            !write_whole("/proc/self/gid_map", "0 " + gid + " 1"))
            return std::string("user namespace map: ") + std::strerror(errno);
    }
    // Mounts made from here on stay in this namespace.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return std::string("private mounts: ") + std::strerror(errno);
    return {};
}

}  // namespace qelm::support
