/*
 * Turns an error number into a fixed English description by searching a table of 44 pairs, so the
 * words come from this table rather than from the C library in use. A number the table lacks still
 * gets a message that carries the number, so no code is lost from a report.
 */
#include "common/os_error.hpp"

#include <array>
#include <cerrno>
#include <utility>

namespace qelm {
namespace {

// The words for each error number qelm can meet, the same with every C
// library (one says "Not a tty" where another says "Inappropriate ioctl for
// device"); these are the GNU C library's.
constexpr std::array<std::pair<int, const char*>, 44> descriptions{{
    {EPERM, "Operation not permitted"},
    {ENOENT, "No such file or directory"},
    {ESRCH, "No such process"},
    {EINTR, "Interrupted system call"},
    {EIO, "Input/output error"},
    {ENXIO, "No such device or address"},
    {E2BIG, "Argument list too long"},
    {ENOEXEC, "Exec format error"},
    {EBADF, "Bad file descriptor"},
    {ECHILD, "No child processes"},
    {EAGAIN, "Resource temporarily unavailable"},
    {ENOMEM, "Cannot allocate memory"},
    {EACCES, "Permission denied"},
    {EFAULT, "Bad address"},
    {EBUSY, "Device or resource busy"},
    {EEXIST, "File exists"},
    {EXDEV, "Invalid cross-device link"},
    {ENODEV, "No such device"},
    {ENOTDIR, "Not a directory"},
    {EISDIR, "Is a directory"},
    {EINVAL, "Invalid argument"},
    {ENFILE, "Too many open files in system"},
    {EMFILE, "Too many open files"},
    {ENOTTY, "Inappropriate ioctl for device"},
    {ETXTBSY, "Text file busy"},
    {EFBIG, "File too large"},
    {ENOSPC, "No space left on device"},
    {ESPIPE, "Illegal seek"},
    {EROFS, "Read-only file system"},
    {EMLINK, "Too many links"},
    {EPIPE, "Broken pipe"},
    {EDEADLK, "Resource deadlock avoided"},
    {ENAMETOOLONG, "File name too long"},
    {ENOLCK, "No locks available"},
    {ENOSYS, "Function not implemented"},
    {ENOTEMPTY, "Directory not empty"},
    {ELOOP, "Too many levels of symbolic links"},
    {ENODATA, "No data available"},
    {EOVERFLOW, "Value too large for defined data type"},
    {EOPNOTSUPP, "Operation not supported"},
    {ETIMEDOUT, "Connection timed out"},
    {ESTALE, "Stale file handle"},
    {EDQUOT, "Disk quota exceeded"},
    {ECANCELED, "Operation canceled"},
}};

}  // namespace

// The search is linear and returns the text of the first pair whose number equals the code. That
// is cheap enough for a path only taken when something has failed.
std::string os_error_text(int code) {
    for (const auto& [number, text] : descriptions)
        if (number == code) return text;
    // A code not in the table, such as 9999 or a negative value, gives "Unknown error 9999" with
    // the number written in decimal.
    return "Unknown error " + std::to_string(code);
}

}  // namespace qelm
