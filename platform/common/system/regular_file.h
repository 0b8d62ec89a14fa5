// Opening a host file for reading only when it is a regular file. A plain
// open of a FIFO waits for a writer for good (also past SIGTERM) and a
// device or folder reads as no data file does, so any of them in place of
// a data file is refused at once instead.
#pragma once

#include <sys/stat.h>

namespace plat {

constexpr int REGULAR_FILE_OPEN_FAILED = -1;  // errno says why
constexpr int REGULAR_FILE_NOT_REGULAR = -2;  // *st says what is there

// A read-only descriptor (close-on-exec, blocking reads), or one of the
// two failures above. *st is the open file's status when it opened.
int regular_file_open(const char* path, struct stat* st);
// What a non-regular file is, in words: "a folder, not a file", ...
const char* regular_file_kind(const struct stat& st);

}  // namespace plat
