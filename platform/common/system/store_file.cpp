#include "platform/common/system/store_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/common/system/host_file.h"
#include "platform/trace.h"

namespace plat {
namespace {

constexpr size_t READ_CHUNK_BYTES = 64 * 1024;
constexpr mode_t PERMISSION_BITS = 0777;
// Temporary files are "<store>.tmp.<pid>.XXXXXX" (earlier builds left
// "<store>.tmp.<pid>").
constexpr const char* TEMP_MARK = ".tmp.";
constexpr const char* TEMP_UNIQUE = ".XXXXXX";
constexpr size_t TEMP_UNIQUE_CHARS = 6;
constexpr size_t PID_DIGITS_MAX = 10;
// A temporary file this old is no write in progress: a write-back takes
// far less, so a live writer's file (one whose pid we may not see from
// another pid namespace) is never taken for a stale one.
constexpr time_t STALE_TEMP_SECONDS = 60;

StoreFileHooks hooks;

StoreRead unreadable(const std::string& path, const char* why) {
    trace("registry", "the store %s cannot be read: %s", path.c_str(), why);
    return StoreRead::UNREADABLE;
}

bool write_failed(const std::string& target, const char* why) {
    trace("registry", "the store %s cannot be written: %s", target.c_str(), why);
    return false;
}

// Reads to the end; EFBIG when the file holds more than the cap (it grew
// after its size was checked).
bool read_all(int fd, std::string* text) {
    text->clear();
    char buf[READ_CHUNK_BYTES];
    for (;;) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        if (text->size() + static_cast<size_t>(n) > STORE_MAX_BYTES) {
            errno = EFBIG;
            return false;
        }
        text->append(buf, static_cast<size_t>(n));
    }
}

// The pid in what follows "<store>.tmp." of a temporary file's name.
bool temp_pid(const std::string& rest, pid_t* pid) {
    size_t digits = 0;
    while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
    if (digits == 0 || digits > PID_DIGITS_MAX) return false;
    const bool bare = digits == rest.size();
    if (!bare && (rest[digits] != '.' || rest.size() - digits - 1 != TEMP_UNIQUE_CHARS)) return false;
    const long value = std::strtol(rest.substr(0, digits).c_str(), nullptr, 10);
    if (value <= 0 || value > INT_MAX) return false;
    *pid = static_cast<pid_t>(value);
    return true;
}

// Left by a run that was killed between its write and its rename: its
// process is gone (or it had our pid, and we write none but our own now)
// and the file is old.
bool abandoned(pid_t pid, const struct stat& st) {
    if (std::time(nullptr) - st.st_mtime < STALE_TEMP_SECONDS) return false;
    if (pid == getpid()) return true;
    return kill(pid, 0) != 0 && errno == ESRCH;
}

void remove_stale_temps(const std::string& folder, const std::string& base) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    const std::string prefix = base + TEMP_MARK;
    while (const dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        pid_t pid = 0;
        if (name.compare(0, prefix.size(), prefix) != 0 || !temp_pid(name.substr(prefix.size()), &pid)) continue;
        struct stat st;
        if (fstatat(dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) continue;
        if (abandoned(pid, st)) unlinkat(dirfd(dir), e->d_name, 0);
    }
    closedir(dir);
}

// The new file gets the old one's owner and group: ours as a rule, else
// (root writing a user's store, a store of a group we are in) given over.
bool keep_owner(int fd, const struct stat& st) {
    if (hooks.keep_owner) return hooks.keep_owner(fd, st.st_uid, st.st_gid) == 0;
    struct stat made;
    if (fstat(fd, &made) != 0) return false;
    if (made.st_uid == st.st_uid && made.st_gid == st.st_gid) return true;
    return fchown(fd, st.st_uid, st.st_gid) == 0;
}

// A rename is durable only once its folder is on disk too. The store is
// already whole either way, so a folder that cannot be synced is no failure.
void sync_folder(const std::string& folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

}  // namespace

StoreRead store_file_read(const std::string& path, std::string* text, struct stat* st) {
    const int fd = host_file_open_regular(path.c_str(), st);
    if (fd == HOST_FILE_NOT_REGULAR) return unreadable(path, host_file_kind(*st));
    if (fd < 0) return errno == ENOENT ? StoreRead::MISSING : unreadable(path, std::strerror(errno));
    // The size first: a store past the cap is refused before it is read.
    if (st->st_size < 0 || static_cast<uint64_t>(st->st_size) > STORE_MAX_BYTES) {
        close(fd);
        return unreadable(path, "it is larger than 1 MiB");
    }
    const bool ok = read_all(fd, text);
    const int err = errno;
    close(fd);
    if (!ok) return unreadable(path, err == EFBIG ? "it grew past 1 MiB as it was read" : std::strerror(err));
    return StoreRead::OK;
}

bool store_file_target(const std::string& path, std::string* target) {
    char* resolved = realpath(path.c_str(), nullptr);
    if (!resolved) return false;
    *target = resolved;
    std::free(resolved);
    return true;
}

bool store_file_writable(const std::string& target, mode_t mode) {
    if (!(mode & S_IWUSR)) {
        trace("registry", "the store %s is read-only (mode %04o): it is not written", target.c_str(),
              static_cast<unsigned>(mode & PERMISSION_BITS));
        return false;
    }
    if (faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return write_failed(target, std::strerror(errno));
    return true;
}

StoreWrite store_file_replace(const std::string& target, const std::string& text, const struct stat& st) {
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
    remove_stale_temps(folder, target.substr(slash == std::string::npos ? 0 : slash + 1));
    std::string temp = target + TEMP_MARK + std::to_string(getpid()) + TEMP_UNIQUE;
    // Made exclusively under a fresh name: nothing planted there is followed.
    const int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        write_failed(target, std::strerror(errno));
        return StoreWrite::FAILED;
    }
    // The owner before the mode: a change of owner may clear mode bits.
    if (!keep_owner(fd, st)) {
        const int err = errno;
        close(fd);
        unlink(temp.c_str());
        trace("registry", "the store %s is owned by %u:%u, which its new file cannot be given (%s): it is not written",
              target.c_str(), static_cast<unsigned>(st.st_uid), static_cast<unsigned>(st.st_gid), std::strerror(err));
        return StoreWrite::REFUSED;
    }
    bool ok = fchmod(fd, st.st_mode & PERMISSION_BITS) == 0 && host_file_write_all(fd, text) && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (ok && hooks.before_rename) hooks.before_rename();
    if (!ok || rename(temp.c_str(), target.c_str()) != 0) {
        const int err = errno;
        unlink(temp.c_str());
        write_failed(target, std::strerror(err));
        return StoreWrite::FAILED;
    }
    sync_folder(folder);
    return StoreWrite::OK;
}

void store_file_set_hooks_for_test(const StoreFileHooks& set) { hooks = set; }

}  // namespace plat
