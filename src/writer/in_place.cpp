#include "writer/in_place.hpp"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string>

#include "common/descriptor.hpp"
#include "common/file_read.hpp"
#include "common/os_error.hpp"
#include "common/system_calls.hpp"
#include "writer/directory_names.hpp"
#include "writer/new_file.hpp"
#include "writer/new_name.hpp"
#include "writer/temporary_names.hpp"

namespace qelm {
namespace {

constexpr std::array spare_directories{"/var/tmp", "/tmp"};
constexpr std::string_view spare_prefix = "qelm-backup-";
constexpr std::string_view backup_suffix = ".qelm-backup";

// Reserves room for `size` bytes of `fd` without changing its size: a full
// disk or the process's file size limit shows here, before anything is
// written. A file system that cannot reserve reserves nothing. Returns 0 or
// an errno value.
int reserve(int fd, std::size_t size) {
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        size > limit.rlim_cur)
        return EFBIG;
    if (::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) == 0) return 0;
    return errno == EOPNOTSUPP || errno == ENOSYS || errno == EINVAL ? 0 : errno;
}

// Writes `text` as the whole content of `fd`: over the old bytes, then cut
// to size, then flushed.
int overwrite(int fd, std::string_view text) {
    if (int code = write_all_at(fd, text, 0)) return code;
    if (::ftruncate(fd, static_cast<off_t>(text.size())) != 0) return errno;
    if (::fsync(fd) != 0) return errno;
    return 0;
}

// Where the directory has no unnamed files: written under a new name of
// `target` (removed by the next run if this one is killed), then linked as
// `copy`. Returns 0 or an errno value.
int write_named_copy(const std::filesystem::path& target, const std::filesystem::path& copy,
                     std::string_view text) {
    std::string name = new_name_for(copy.parent_path() / target.filename());
    add_temporary_name(name);
    int flags = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY;
    FileDescriptor fd(::open(name.c_str(), flags, 0600));
    int code = fd.get() < 0 ? errno : write_all(fd.get(), text);
    if (code == 0 && ::fsync(fd.get()) != 0) code = errno;
    if (code == 0 && ::link(name.c_str(), copy.c_str()) != 0) code = errno;
    if (fd.get() >= 0) ::unlink(name.c_str());
    remove_temporary_name(name);
    return code;
}

// Writes `text` to a new file named `copy`, named only once whole and
// flushed, readable by this user only. Returns 0 or an errno value.
int write_copy(const std::filesystem::path& target, const std::filesystem::path& copy,
               std::string_view text) {
    std::filesystem::path dir = copy.parent_path();
    FileDescriptor fd = open_unnamed(dir, O_WRONLY, 0600);
    int code = 0;
    if (fd.get() < 0)
        code = new_file_error(errno) == NewFileError::NoUnnamedFiles
                   ? write_named_copy(target, copy, text)
                   : errno;
    else if ((code = write_all(fd.get(), text)) == 0)
        code = ::fsync(fd.get()) != 0 ? errno : link_unnamed(fd.get(), copy.c_str());
    if (code != 0) return code;
    if ((code = flush_directory(dir)) != 0) ::unlink(copy.c_str());
    return code;
}

void remove_copy(const std::filesystem::path& copy) {
    ::unlink(copy.c_str());
    (void)flush_directory(copy.parent_path());
}

// Where the old content went, or an error text.
Result<std::filesystem::path> keep_old_content(const std::filesystem::path& target,
                                               const struct stat& st, std::string_view old_text) {
    std::filesystem::path beside = backup_path(target);
    int code = is_append_only(beside.parent_path()) ? EPERM : write_copy(target, beside, old_text);
    if (code == 0) return beside;
    if (new_file_error(code) != NewFileError::DirectoryRefuses) return os_error(code);
    // The directory takes no new file, or would keep it for ever: the copy
    // goes to the system's temporary directory.
    for (const char* dir : spare_directories) {
        std::filesystem::path spare = spare_backup_path(dir, st.st_dev, st.st_ino);
        if (write_copy(target, spare, old_text) == 0) return spare;
    }
    return os_error(code);
}

std::string leftover_text(const std::filesystem::path& copy, const std::filesystem::path& target) {
    std::string name = target.filename().string();
    return copy.string() + " holds the content " + name +
           " had before an interrupted write; to put it back: mv " + copy.string() + " " +
           target.string() + "; to keep " + name + " as it is: rm " + copy.string();
}

}  // namespace

bool is_append_only(const std::filesystem::path& dir) {
    return append_only_attribute(dir.c_str()) == AppendOnly::set;
}

std::filesystem::path backup_path(const std::filesystem::path& target) {
    std::filesystem::path backup = target;
    backup += backup_suffix;
    return backup;
}

std::filesystem::path spare_backup_path(const std::filesystem::path& dir, dev_t device,
                                        ino_t inode) {
    return dir / (std::string(spare_prefix) + std::to_string(device) + "-" + std::to_string(inode));
}

void CopyListing::note(const std::filesystem::path& target) {
    use(target.parent_path());
    for (const char* dir : spare_directories) use(dir);
}

void CopyListing::use(const std::filesystem::path& dir) {
    if (listed_.contains(dir.native()) || ++uses_[dir.native()] != 2) return;
    if (auto names = directory_names(dir)) take(dir, *names);
}

void CopyListing::take(const std::filesystem::path& dir, const std::vector<std::string>& names) {
    for (const std::string& name : names)
        if (name.starts_with(spare_prefix) || name.ends_with(backup_suffix))
            copies_.insert((dir / name).native());
    listed_.insert(dir.native());
}

bool CopyListing::may_exist(const std::filesystem::path& copy) const {
    return !listed_.contains(copy.parent_path().native()) || copies_.contains(copy.native());
}

Result<void> check_no_leftover_copy(const std::filesystem::path& target, const struct stat& st,
                                    const CopyListing* listing) {
    auto may_exist = [listing](const std::filesystem::path& copy) {
        return !listing || listing->may_exist(copy);
    };
    struct stat copy {};
    std::filesystem::path beside = backup_path(target);
    if (may_exist(beside) && ::lstat(beside.c_str(), &copy) == 0)
        return fail(leftover_text(beside, target));
    for (const char* dir : spare_directories) {
        std::filesystem::path spare = spare_backup_path(dir, st.st_dev, st.st_ino);
        if (may_exist(spare) && ::lstat(spare.c_str(), &copy) == 0 && S_ISREG(copy.st_mode) &&
            copy.st_uid == ::geteuid())
            return fail(leftover_text(spare, target));
    }
    return {};
}

Result<void> rewrite_in_place(const std::filesystem::path& target, std::string_view text) {
    FileDescriptor fd(::open(target.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY));
    struct stat st {};
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0) return os_error(errno);
    std::string old_text;
    if (int code = read_from_start(fd.get(), static_cast<std::size_t>(st.st_size), old_text))
        return os_error(code);
    if (text.size() > old_text.size())
        if (int code = reserve(fd.get(), text.size())) return os_error(code);
    auto copy = keep_old_content(target, st, old_text);
    if (!copy) return fail(copy.error());

    if (int code = overwrite(fd.get(), text)) {
        // Put the old bytes back; the copy stays if even that fails.
        if (overwrite(fd.get(), old_text) == 0) remove_copy(*copy);
        return os_error(code);
    }
    remove_copy(*copy);
    if (fd.close() != 0) return os_error(errno);
    return {};
}

}  // namespace qelm
