// Host files: opened for reading only when they are regular files, and
// written whole. A plain open of a FIFO waits for a writer for good (also
// past SIGTERM) and a device or folder reads as no data file does, so any
// of them in place of a data file is refused at once instead.
#pragma once

#include <sys/stat.h>

#include <string>

namespace plat {

constexpr int HOST_FILE_OPEN_FAILED = -1;  // errno says why
constexpr int HOST_FILE_NOT_REGULAR = -2;  // *st says what is there

// A read-only descriptor (close-on-exec, blocking reads), or one of the
// two failures above. *st is the open file's status when it opened.
int host_file_open_regular(const char* path, struct stat* st);
// What a non-regular file is, in words: "a folder, not a file", ...
const char* host_file_kind(const struct stat& st);
// Writes all of the text (short writes and interruptions go on).
bool host_file_write_all(int fd, const std::string& text);

}  // namespace plat
