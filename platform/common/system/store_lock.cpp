#include "platform/common/system/store_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>

#include "platform/trace.h"

namespace plat {
namespace {

constexpr const char* LOCK_SUFFIX = ".lock";
// A write-back holds the lock for milliseconds, its syncs included: a
// writer that holds it for seconds is stuck, and ours gives up rather than
// wait on it. The wait is on the wall clock (the other writer is another
// program), never on a headless run's virtual one.
constexpr int64_t LOCK_WAIT_MS = 5000;
constexpr int LOCK_POLL_MS = 10;
constexpr int NANOS_PER_MS = 1000000;
constexpr int MS_PER_SECOND = 1000;
constexpr mode_t NEW_LOCK_MODE = 0600;
constexpr mode_t READ_WRITE_BITS = 0666;
// Made and removed by other writers between our two opens, again and again.
constexpr int OPEN_TRIES = 16;

void (*busy_hook)() = nullptr;

int64_t wall_ms() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t{t.tv_sec} * MS_PER_SECOND + t.tv_nsec / NANOS_PER_MS;
}

void sleep_wall_ms(int ms) {
    timespec t{ms / MS_PER_SECOND, static_cast<long>(ms % MS_PER_SECOND) * NANOS_PER_MS};
    while (nanosleep(&t, &t) != 0 && errno == EINTR) {}
}

bool same_file(int fd, const std::string& path) {
    struct stat held, named;
    return fstat(fd, &held) == 0 && lstat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}

// The lock file, made exclusively (a new one gets the store's owner and
// read and write bits, so that one a killed writer left behind still
// opens for the store's users), else the one that is there. Read-only is
// enough for a lock; not following links and not waiting, a link or FIFO
// planted at the name is no lock file.
int open_lock_file(const std::string& path, const struct stat* store) {
    const int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    for (int i = 0; i < OPEN_TRIES; ++i) {
        int fd = open(path.c_str(), flags | O_CREAT | O_EXCL, NEW_LOCK_MODE);
        if (fd >= 0) {
            if (store) {
                (void)!fchown(fd, store->st_uid, store->st_gid);
                (void)!fchmod(fd, store->st_mode & READ_WRITE_BITS);
            }
            return fd;
        }
        if (errno != EEXIST) return -1;
        fd = open(path.c_str(), flags);
        if (fd >= 0 || errno != ENOENT) return fd;
    }
    errno = EBUSY;
    return -1;
}

bool lock_failed(const std::string& target, const std::string& path, const char* why) {
    trace("registry", "the store %s cannot be written: its lock %s %s", target.c_str(), path.c_str(), why);
    return false;
}

std::string held_too_long() {
    return "is held by another writer for more than " + std::to_string(LOCK_WAIT_MS / MS_PER_SECOND) + " s";
}

// A folder we may not make files in: no lock file, and no new store either.
bool folder_refuses_files(int err, const std::string& path) {
    struct stat st;
    return (err == EACCES || err == EPERM || err == EROFS) && lstat(path.c_str(), &st) != 0;
}

}  // namespace

bool store_lock_take(const std::string& target, StoreLock* lock) {
    lock->fd = -1;
    lock->path = target + LOCK_SUFFIX;
    struct stat store;
    const bool have_store = stat(target.c_str(), &store) == 0;
    const int64_t deadline = wall_ms() + LOCK_WAIT_MS;
    for (;;) {
        const int fd = open_lock_file(lock->path, have_store ? &store : nullptr);
        if (fd < 0) {
            const int err = errno;
            if (folder_refuses_files(err, lock->path)) return true;
            return lock_failed(target, lock->path, (std::string("cannot be opened: ") + std::strerror(err)).c_str());
        }
        struct stat st;
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            close(fd);
            return lock_failed(target, lock->path, "is not a file");
        }
        while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int err = errno;
            const bool busy = err == EWOULDBLOCK || err == EINTR;
            if (!busy || wall_ms() >= deadline) {
                const std::string why = busy ? held_too_long() : std::string("cannot be taken: ") + std::strerror(err);
                close(fd);
                return lock_failed(target, lock->path, why.c_str());
            }
            if (busy_hook) busy_hook();
            sleep_wall_ms(LOCK_POLL_MS);
        }
        if (same_file(fd, lock->path)) {
            lock->fd = fd;
            return true;
        }
        // The writer before us removed it as it let go: the lock is the
        // file at the path now.
        close(fd);
        if (wall_ms() >= deadline) return lock_failed(target, lock->path, held_too_long().c_str());
    }
}

void store_lock_release(StoreLock* lock) {
    if (lock->fd < 0) return;
    // Removed while still held: whoever waits on this file finds it gone
    // once it has the lock, and takes the next one.
    if (same_file(lock->fd, lock->path)) unlink(lock->path.c_str());
    close(lock->fd);
    lock->fd = -1;
}

void store_lock_set_busy_hook_for_test(void (*hook)()) { busy_hook = hook; }

}  // namespace plat
