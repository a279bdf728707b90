/*
 * Keeps this run's own writes by the device and inode that were read, so check_read compares the
 * current stamp with the last write, or with the read where none was noted.
 */
#include "writer/read_record.hpp"

namespace qelm {

void WrittenFiles::note(const FileStamp& read, const FileStamp& written) {
    if (read.recorded) written_[{read.device, read.inode}] = written;
}

const FileStamp& WrittenFiles::expected(const FileStamp& read) const {
    auto it = written_.find({read.device, read.inode});
    return it == written_.end() ? read : it->second;
}

ReadCheck check_read(const FileStamp& read, const FileStamp& now, const WrittenFiles& written) {
    if (!read.recorded) return ReadCheck::NotRecorded;
    return now == written.expected(read) ? ReadCheck::Unchanged : ReadCheck::Changed;
}

}  // namespace qelm
