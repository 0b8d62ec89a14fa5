/*
 * Opens a file for reading only once its type is known, and writes a text out in full. The type is
 * taken from the open descriptor rather than the path, so what was checked is what gets read.
 */
#include "platform/common/system/host_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace plat {

int host_file_open_regular(const char* path, struct stat* st) {
    // Non-blocking only for the open itself: a FIFO without a writer then
    // opens at once and is turned away by its type.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return HOST_FILE_OPEN_FAILED;
    if (fstat(fd, st) != 0) {
        close(fd);
        return HOST_FILE_OPEN_FAILED;
    }
    if (!S_ISREG(st->st_mode)) {
        close(fd);
        return HOST_FILE_NOT_REGULAR;
    }
    const int flags = fcntl(fd, F_GETFL);
    // Puts blocking mode back, so that readers get the ordinary blocking descriptor the header
    // promises.
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        close(fd);
        return HOST_FILE_OPEN_FAILED;
    }
    return fd;
}

const char* host_file_kind(const struct stat& st) {
    if (S_ISDIR(st.st_mode)) return "a folder, not a file";
    if (S_ISFIFO(st.st_mode)) return "a FIFO, not a file";
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "a device, not a file";
    if (S_ISSOCK(st.st_mode)) return "a socket, not a file";
    return "not a regular file";
}

bool host_file_write_all(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        // A signal that arrives before any byte is written is no failure; the same piece is tried
        // again.
        if (n < 0 && errno == EINTR) continue;
        // Zero counts as failure too, since repeating a write that makes no progress could loop
        // forever.
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace plat
