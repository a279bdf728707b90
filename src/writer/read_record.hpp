// Whether a listed file still holds what was read from it when its changes
// were collected (during the review screen an editor, a checkout or a
// swapped link may have changed it), apart from what this run itself wrote
// to it. Everything here belongs to one call of the writer: the stamps of
// the reads travel with the changes (change.hpp), the run's own writes in a
// WrittenFiles that the call owns.
#pragma once

#include <sys/types.h>

#include <map>
#include <utility>

#include "common/file_stamp.hpp"

namespace qelm {

enum class ReadCheck { Unchanged, Changed, NotRecorded };

// What this run wrote, by the file that was read: a file read through
// several names (hard links, symbolic links) is found from each of them.
class WrittenFiles {
public:
    // After this run wrote `written` to the file read as `read`.
    void note(const FileStamp& read, const FileStamp& written);

    // What the file read as `read` must hold now: `read`, or what this run
    // last wrote to it.
    const FileStamp& expected(const FileStamp& read) const;

private:
    std::map<std::pair<dev_t, ino_t>, FileStamp> written_;
};

// Compares `now` (the path's file and content just before writing) with what
// was read: a different file behind the path (replaced, a link swapped in
// for it or for a directory above it) or a different content is Changed.
ReadCheck check_read(const FileStamp& read, const FileStamp& now, const WrittenFiles& written);

}  // namespace qelm
