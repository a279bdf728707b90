#include "writer/text_file.hpp"

#include <fcntl.h>
#include <linux/magic.h>
#include <stdlib.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <map>
#include <memory>
#include <utility>

#include "common/descriptor.hpp"
#include "common/os_error.hpp"
#include "writer/in_place.hpp"
#include "writer/new_file.hpp"
#include "writer/new_name.hpp"
#include "writer/temporary_names.hpp"

namespace qelm {
namespace {

// Copies every extended attribute of `from` that can be set on `fd`: ACLs,
// security labels and the user's own. One the process may not set is
// passed over, as the owner is.
void copy_attributes(const std::filesystem::path& from, int fd) {
    ssize_t size = ::listxattr(from.c_str(), nullptr, 0);
    if (size <= 0) return;
    std::string names(static_cast<std::size_t>(size), '\0');
    size = ::listxattr(from.c_str(), names.data(), names.size());
    if (size <= 0) return;
    names.resize(static_cast<std::size_t>(size));
    std::string value;
    for (std::size_t at = 0; at < names.size(); at = names.find('\0', at) + 1) {
        const char* name = names.c_str() + at;
        ssize_t length = ::getxattr(from.c_str(), name, nullptr, 0);
        if (length < 0) continue;
        value.resize(static_cast<std::size_t>(length));
        length = ::getxattr(from.c_str(), name, value.data(), value.size());
        if (length >= 0)
            (void)::fsetxattr(fd, name, value.data(), static_cast<std::size_t>(length), 0);
    }
}

// Gives the new file `fd` (as it was made: `made`), its content written,
// the original's owner (where allowed), permission bits and extended
// attributes. Owner and bits are set only where they differ. Returns 0 or an
// errno value.
int finish_new_file(int fd, const std::filesystem::path& original, const struct stat& st,
                    const struct stat& made) {
    // Owner first: a change of owner clears the set-user-ID bit.
    bool owner_kept = made.st_uid == st.st_uid && made.st_gid == st.st_gid;
    if (!owner_kept) (void)!::fchown(fd, st.st_uid, st.st_gid);  // only root may give files away
    if ((!owner_kept || (made.st_mode & 07777) != (st.st_mode & 07777)) &&
        ::fchmod(fd, st.st_mode & 07777) != 0)
        return errno;
    copy_attributes(original, fd);
    return 0;
}

// Writes `text` into the new file, then finishes it as above.
int fill(int fd, std::string_view text, const std::filesystem::path& original,
         const struct stat& st, const struct stat& made) {
    if (int code = write_all(fd, text)) return code;
    return finish_new_file(fd, original, st, made);
}

// The whole content `content` puts, gathered in memory, for the ways of
// writing that need it whole; `written` gets its size and hash.
std::string content_in_memory(const ContentWriter& content, FileStamp& written) {
    ContentSink sink(-1);
    content(sink);
    (void)sink.finish();  // nothing to write in memory
    written.size = sink.size();
    written.hash = sink.hash();
    return std::move(sink.text());
}

bool same_file(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// Where the file system has no unnamed files: the content written under
// `name` and flushed. Returns 0 or an errno value (nothing left).
int write_named(const std::string& name, std::string_view text,
                const std::filesystem::path& original, const struct stat& st, FileStamp& written) {
    FileDescriptor fd(::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600));
    if (fd.get() < 0) return errno;
    struct stat made {};
    int code = ::fstat(fd.get(), &made) == 0 ? 0 : errno;
    if (code == 0) code = fill(fd.get(), text, original, st, made);
    if (code == 0 && ::fdatasync(fd.get()) != 0) code = errno;
    if (code != 0) ::unlink(name.c_str());
    written.device = made.st_dev;
    written.inode = made.st_ino;
    return code;
}

// Names the new content of `file` under a fresh new name of its target
// (listed for the signal handler until it is gone): the whole content by
// then, on disk. Returns 0 or an errno value.
int name_content(PendingFile& file, const std::string& name, const struct stat& st,
                 std::string_view text, int fd, FileStamp& written) {
    if (file.stage() == PendingStage::Unnamed) return link_unnamed(fd, name.c_str());
    return write_named(name, text, file.target(), st, written);
}

// The content written to `fd`, for the in-place fallback.
Result<std::string> content_of(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return os_error(errno);
    auto size = static_cast<std::size_t>(st.st_size);
    std::string text;
    if (int code = read_from_start(fd, size, text)) return os_error(code);
    if (text.size() != size) return os_error(EIO);
    return text;
}

// Where no unnamed file can be made (errno `code`): the target rewritten in
// place where its directory takes no new file, the content kept in memory
// where the file system has no unnamed files; Dropped for any other error.
PendingStage stage_without_unnamed_file(int code) {
    switch (new_file_error(code)) {
        case NewFileError::DirectoryRefuses: return PendingStage::InPlace;
        case NewFileError::NoUnnamedFiles: return PendingStage::InMemory;
        case NewFileError::Other: break;
    }
    return PendingStage::Dropped;
}

constexpr unsigned write_out_and_wait =
    SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER;

// Whether the file system of `fd` keeps one journal, so that a full flush
// of the file written last also puts on disk what the files written out
// before it need (their sizes and blocks): ext4 and XFS.
bool has_one_journal(int fd) {
    struct statfs fs {};
    if (::fstatfs(fd, &fs) != 0) return false;
    return fs.f_type == EXT4_SUPER_MAGIC || fs.f_type == XFS_SUPER_MAGIC;
}

}  // namespace

void PendingFile::leave(PendingStage next) {
    unnamed_.reset();
    std::string().swap(text_);
    stage_ = next;
}

Result<PendingFile> prepare_replacement(const std::filesystem::path& path, std::string_view text) {
    return prepare_replacement(path, [text](ContentSink& sink) { sink.put(text); });
}

Result<PendingFile> prepare_replacement(const std::filesystem::path& path,
                                        const ContentWriter& content) {
    // Beside the real file, so that the rename stays within its file system
    // and a symbolic link keeps pointing at it.
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                         &std::free);
    if (!resolved) return os_error(errno);
    std::filesystem::path real = resolved.get();
    Surroundings around{is_append_only(real.parent_path()), nullptr};
    return prepare_resolved_replacement(std::move(real), content, around);
}

Result<PendingFile> prepare_resolved_replacement(std::filesystem::path resolved,
                                                 const ContentWriter& content,
                                                 const Surroundings& around) {
    PendingFile pending;
    pending.target_ = std::move(resolved);
    const char* target = pending.target_.c_str();
    struct stat& st = pending.checked_;
    if (::stat(target, &st) != 0) return os_error(errno);
    // Refused where a plain write would be, whatever the directory allows.
    if (::faccessat(AT_FDCWD, target, W_OK, AT_EACCESS) != 0) return os_error(errno);
    if (auto clear = check_no_leftover_copy(pending.target_, st, around.copies); !clear)
        return fail(clear.error());
    pending.written_ = FileStamp{true, st.st_dev, st.st_ino, 0, 0};

    // A rename would split a file with other hard links; an append-only
    // directory would keep the new file's name for ever.
    std::filesystem::path dir = pending.target_.parent_path();
    bool in_place = st.st_nlink > 1 || around.append_only_directory;
    pending.stage_ = in_place ? PendingStage::InPlace : PendingStage::Unnamed;
    if (!in_place) {
        // Made with the file's own permission bits (as the umask leaves
        // them): no name reaches it, and most often no change is needed.
        pending.unnamed_ = open_unnamed(dir, O_RDWR, st.st_mode & 0777);
        if (pending.unnamed_.get() < 0) pending.stage_ = stage_without_unnamed_file(errno);
    }
    switch (pending.stage_) {
        case PendingStage::InPlace: {
            std::string text = content_in_memory(content, pending.written_);
            if (auto written = rewrite_in_place(pending.target_, text); !written)
                return fail(written.error());
            return pending;
        }
        case PendingStage::InMemory:
            pending.text_ = content_in_memory(content, pending.written_);
            return pending;
        case PendingStage::Unnamed: break;
        default: return os_error(errno);  // no unnamed file, for another reason
    }
    // Written as it is produced, a block at a time.
    int fd = pending.unnamed_.get();
    ContentSink sink(fd);
    content(sink);
    if (int code = sink.finish()) return os_error(code);
    pending.written_.size = sink.size();
    pending.written_.hash = sink.hash();
    struct stat made {};
    if (::fstat(fd, &made) != 0) return os_error(errno);
    if (int code = finish_new_file(fd, pending.target_, st, made)) return os_error(code);
    pending.written_.device = made.st_dev;
    pending.written_.inode = made.st_ino;
    return pending;
}

Result<void> flush_pending(std::span<PendingFile> files) {
    std::map<dev_t, bool> journaled;  // by device
    std::map<dev_t, int> last;        // by device: the file written out last
    // Every write-back started in one go: the disk takes them as one stream.
    for (PendingFile& file : files)
        if (file.stage_ == PendingStage::Unnamed)
            (void)::sync_file_range(file.unnamed_.get(), 0, 0, SYNC_FILE_RANGE_WRITE);
    for (PendingFile& file : files) {
        if (file.stage_ != PendingStage::Unnamed) continue;
        int fd = file.unnamed_.get();
        dev_t device = file.written_.device;
        if (!journaled.contains(device)) journaled[device] = has_one_journal(fd);
        if (!journaled[device]) {
            if (::fdatasync(fd) != 0) return os_error(errno);
            continue;
        }
        if (::sync_file_range(fd, 0, 0, write_out_and_wait) != 0) return os_error(errno);
        last[device] = fd;
    }
    for (const auto& [device, fd] : last)
        if (::fsync(fd) != 0) return os_error(errno);
    return {};
}

Result<PublishOutcome> publish(PendingFile& file) {
    if (file.stage_ != PendingStage::Unnamed && file.stage_ != PendingStage::InMemory)
        return PublishOutcome::Placed;  // rewritten in place already
    // The last moment before the rename: the file is still the one checked.
    struct stat now {};
    if (::stat(file.target_.c_str(), &now) != 0 || !same_file(now, file.checked_)) {
        file.leave(PendingStage::Dropped);
        return PublishOutcome::TargetChanged;
    }
    std::string name;
    int code = EEXIST;
    for (int attempt = 0; attempt < 100 && code == EEXIST; ++attempt) {
        name = new_name_for(file.target_);
        add_temporary_name(name);
        code = name_content(file, name, file.checked_, file.text_, file.unnamed_.get(),
                            file.written_);
        if (code == 0 && ::rename(name.c_str(), file.target_.c_str()) != 0) {
            code = errno;
            ::unlink(name.c_str());
        }
        remove_temporary_name(name);
    }
    if (code == 0) {
        file.leave(PendingStage::Renamed);
        return PublishOutcome::Placed;
    }
    // A bind-mounted file (EBUSY) or a sticky directory of another user
    // (EPERM) refuses the rename where a plain write works.
    if (code != EBUSY && code != EPERM) {
        file.leave(PendingStage::Dropped);
        return os_error(code);
    }
    auto text = file.stage_ == PendingStage::InMemory ? Result<std::string>(std::move(file.text_))
                                                      : content_of(file.unnamed_.get());
    file.leave(PendingStage::Dropped);  // until the rewrite is done
    if (!text) return fail(text.error());
    if (auto written = rewrite_in_place(file.target_, *text); !written)
        return fail(written.error());
    file.stage_ = PendingStage::InPlace;
    file.written_.device = file.checked_.st_dev;
    file.written_.inode = file.checked_.st_ino;
    return PublishOutcome::Placed;
}

Result<void> flush_directories(std::span<const std::filesystem::path> directories) {
    for (const std::filesystem::path& dir : directories)
        if (int code = flush_directory(dir)) return os_error(code);
    return {};
}

}  // namespace qelm
