/*
 * Reads and writes files named by settings without letting whatever lies at the path block the
 * program for good. Descriptors are opened non-blocking, and their kind is then checked on the
 * open descriptor. A read goes on to a plain loop for a regular file or a polled loop for a pipe,
 * both under a size cap. Output is opened once, written through a loop that waits for a full pipe
 * in short steps, and closed by whoever opened it; appending does all three in one call. Failures
 * come back as a phrase in *why, worded to follow the path in a message.
 */
#include "platform/common/system/setting_file.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/common/system/close_signal.h"
#include "platform/common/system/host_file.h"

namespace plat {
namespace {

using Clock = std::chrono::steady_clock;
constexpr mode_t NEW_FILE_MODE = 0666;  // less the umask, as any new file
constexpr size_t READ_CHUNK = 65536;

// Closes the descriptor on every way out of setting_file_read, so the readers it hands the
// descriptor to must not close it.
struct FdCloser {
    int fd;
    ~FdCloser() {
        if (fd >= 0) close(fd);
    }
};

// The default argument reads errno at the call; where other calls come in between, the caller
// passes a saved value.
std::string errno_words(const char* what, int error = errno) {
    return std::string(what) + " (" + std::strerror(error) + ")";
}

std::string too_large(size_t max_bytes) { return "is larger than " + std::to_string(max_bytes) + " bytes"; }

// The steady clock keeps a change of the system time from stretching or cutting a wait.
bool time_up(Clock::time_point since, int limit_ms) {
    return Clock::now() - since >= std::chrono::milliseconds(limit_ms);
}

SettingRead read_regular(int fd, const struct stat& st, size_t max_bytes, std::string* text, std::string* why) {
    // A size already past the cap is refused before anything is read.
    if (st.st_size < 0 || static_cast<uint64_t>(st.st_size) > max_bytes) {
        *why = too_large(max_bytes);
        return SettingRead::Refused;
    }
    // The file may grow while it is read: one byte past the cap tells.
    text->clear();
    char chunk[READ_CHUNK];
    for (;;) {
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            *why = errno_words("cannot be read");
            return SettingRead::Refused;
        }
        if (n == 0) return SettingRead::Read;
        if (text->size() + static_cast<size_t>(n) > max_bytes) {
            *why = too_large(max_bytes);
            return SettingRead::Refused;
        }
        text->append(chunk, static_cast<size_t>(n));
    }
}

// A pipe or FIFO, read to its end. A FIFO no writer has opened yet reads
// as at its end, so the reads wait for poll: it tells data, or the end
// once a writer came and went.
SettingRead read_pipe(int fd, size_t max_bytes, int limit_ms, std::string* text, std::string* why) {
    text->clear();
    // The limit covers the whole read and is not renewed by data: with 10000 ms, a writer that
    // trickles bytes for longer is still refused.
    const Clock::time_point start = Clock::now();
    char chunk[READ_CHUNK];
    for (;;) {
        // Both checks run in every round, also while data keeps coming, so a busy writer cannot
        // put off the close signal or the limit.
        if (close_signal_received()) return SettingRead::Interrupted;
        if (time_up(start, limit_ms)) {
            *why = "gave no end within " + std::to_string(limit_ms / 1000) + " s";
            return SettingRead::Refused;
        }
        pollfd pfd{fd, POLLIN, 0};
        // A timeout or an interrupted poll goes round again, which brings the checks above back
        // within about one step.
        if (poll(&pfd, 1, SETTING_WAIT_STEP_MS) <= 0) continue;
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n < 0) {
            *why = errno_words("cannot be read");
            return SettingRead::Refused;
        }
        if (n == 0) return SettingRead::Read;
        // Tested before the append, so the text never exceeds the cap: with a cap of 100 and 90
        // bytes held, 10 more are taken and 11 are refused.
        if (text->size() + static_cast<size_t>(n) > max_bytes) {
            *why = too_large(max_bytes);
            return SettingRead::Refused;
        }
        text->append(chunk, static_cast<size_t>(n));
    }
}

// A write that cannot kill the program: a pipe whose reader has gone
// answers EPIPE, and the SIGPIPE it raises in this thread is taken back.
ssize_t write_without_sigpipe(int fd, const void* data, size_t size) {
    sigset_t pipe_signal, before, pending;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_signal, &before);
    sigpending(&pending);
    // A SIGPIPE that was pending before the write is not ours, and must stay pending for whoever
    // it was meant for.
    const bool was_pending = sigismember(&pending, SIGPIPE) == 1;
    const ssize_t n = write(fd, data, size);
    const int error = errno;
    if (n < 0 && error == EPIPE && !was_pending) {
        const timespec no_wait{0, 0};
        // Must come before the old mask is restored, or the signal would be delivered then. The
        // zero timeout makes it return at once.
        sigtimedwait(&pipe_signal, nullptr, &no_wait);
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    // The caller decides by errno, which the signal calls may have changed.
    errno = error;
    return n;
}

// Folders, sockets and block devices are refused under either setting.
bool output_kind_taken(const struct stat& st, SettingPipes pipes) {
    if (S_ISREG(st.st_mode)) return true;
    return pipes == SettingPipes::Accepted && (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode));
}

}  // namespace

SettingRead setting_file_read(const std::string& path, size_t max_bytes, SettingPipes pipes, std::string* text,
                              std::string* why, int limit_ms) {
    // O_NONBLOCK lets a FIFO open before it has a writer, and O_NOCTTY keeps a terminal from
    // becoming the controlling one.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        *why = errno_words("cannot be opened");
        return SettingRead::Refused;
    }
    const FdCloser closer{fd};
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        *why = errno_words("cannot be read");
        return SettingRead::Refused;
    }
    if (S_ISREG(st.st_mode)) return read_regular(fd, st, max_bytes, text, why);
    // Character devices are refused for reading even where pipes are accepted, unlike for output.
    if (S_ISFIFO(st.st_mode) && pipes == SettingPipes::Accepted) return read_pipe(fd, max_bytes, limit_ms, text, why);
    *why = std::string("is ") + host_file_kind(st);
    return SettingRead::Refused;
}

int setting_file_open(const std::string& path, SettingWrite how, SettingPipes pipes, std::string* why) {
    const int mode = how == SettingWrite::Append ? O_APPEND : O_TRUNC;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | mode | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, NEW_FILE_MODE);
    if (fd < 0) {
        // The open that would wait for a FIFO's reader fails at once instead.
        const int error = errno;
        struct stat st {};
        // ENXIO has other causes than a FIFO without a reader, so stat confirms the kind. It may
        // change errno itself, hence the saved copy.
        const bool fifo = error == ENXIO && stat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
        *why = fifo ? "is a FIFO with no reader" : errno_words("cannot be opened", error);
        return -1;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !output_kind_taken(st, pipes)) {
        *why = std::string("is ") + host_file_kind(st);
        close(fd);
        return -1;
    }
    // The caller owns the descriptor from here and must close it.
    return fd;
}

bool setting_file_write(int fd, const void* data, size_t size, std::string* why, int limit_ms) {
    const char* bytes = static_cast<const char*>(data);
    size_t done = 0;
    // Restarted at each write that gets bytes through, so the limit measures a stall and not the
    // whole write: a slow reader that keeps taking some is waited for.
    Clock::time_point progress = Clock::now();
    while (done < size) {
        const ssize_t n = write_without_sigpipe(fd, bytes + done, size - done);
        if (n > 0) {
            // A write may take only part: if 4096 of 10000 bytes went, the next starts at offset
            // 4096 with 5904 left.
            done += static_cast<size_t>(n);
            progress = Clock::now();
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // Looked at only when the file is full; a write that can proceed is finished even
            // after a close signal.
            if (close_signal_received()) {
                *why = "was full as the program was asked to close";
                return false;
            }
            if (time_up(progress, limit_ms)) {
                *why = "was not read for " + std::to_string(limit_ms / 1000) + " s";
                return false;
            }
            pollfd pfd{fd, POLLOUT, 0};
            // The result is not needed, as the next write tells whether there is room, an error or
            // still a full pipe.
            poll(&pfd, 1, SETTING_WAIT_STEP_MS);
            continue;
        }
        *why = n < 0 && errno == EPIPE ? "lost its reader" : errno_words("cannot be written");
        return false;
    }
    return true;
}

bool setting_file_append(const std::string& path, const std::string& text, std::string* why) {
    const int fd = setting_file_open(path, SettingWrite::Append, SettingPipes::Accepted, why);
    if (fd < 0) return false;
    // A failure may come after part of the text was written; that part stays in the file.
    const bool ok = setting_file_write(fd, text.data(), text.size(), why);
    close(fd);
    return ok;
}

}  // namespace plat
