// The program's own path on the drive, and starting a program by game path
// without a shell.
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/files.h"
#include "platform/shell.h"

extern char** environ;

namespace plat {
namespace {

constexpr char DEFAULT_DRIVE_LETTER = 'C';

std::string own_host_path() {
    char buf[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

std::string real_path(const std::string& path) {
    // With a null buffer realpath allocates the result, which is copied and then freed here. It
    // fails for a path that does not exist, and the caller then gets an empty string.
    char* resolved = realpath(path.c_str(), nullptr);
    if (!resolved) return "";
    std::string out = resolved;
    std::free(resolved);
    return out;
}

// The host path below the drive folder, or the host path itself.
std::string below_drive(const std::string& host) {
    // The drive folder is resolved because /proc/self/exe gives a path with its links already
    // followed; a drive reached through a link would otherwise never match as a prefix.
    const std::string drive = real_path(drive_folder());
    // The character after the prefix must be a slash, so with the drive /srv/drive the path
    // /srv/drive2/run is not taken as being below it.
    if (!drive.empty() && host.size() > drive.size() && host.compare(0, drive.size(), drive) == 0 &&
        (host[drive.size()] == '/' || drive == "/")) {
        // /srv/drive/game/run becomes /game/run. A drive of "/" cuts nothing, since its only
        // character is also the leading slash of the result.
        return host.substr(drive == "/" ? 0 : drive.size());
    }
    return host;
}

int exec_code(ProgramCheck check) {
    switch (check) {
        case ProgramCheck::Ok: return EXEC_STARTED;
        case ProgramCheck::NotAbsolute:
        case ProgramCheck::Missing: return EXEC_FILE_NOT_FOUND;
        case ProgramCheck::NotRegular: return EXEC_BAD_FORMAT;
        case ProgramCheck::NotExecutable:
        case ProgramCheck::Writable:
        case ProgramCheck::Owner: return EXEC_ACCESS_DENIED;
    }
    // Reached only by a value outside the enumerators; the switch has no default.
    return EXEC_OUT_OF_RESOURCES;
}

}  // namespace

char drive_letter() {
    const char* env = std::getenv("BL_DRIVE_LETTER");
    // Exactly one letter counts: "d" gives D, while "D:" or an empty value falls back to the
    // default.
    if (env && std::isalpha(static_cast<unsigned char>(env[0])) && env[1] == '\0') {
        return static_cast<char>(std::toupper(static_cast<unsigned char>(env[0])));
    }
    return DEFAULT_DRIVE_LETTER;
}

size_t module_file_name(char* out, size_t size) {
    if (!out || size == 0) return 0;
    std::string path = std::string(1, drive_letter()) + ":" + below_drive(own_host_path());
    for (char& c : path) {
        if (c == '/') c = '\\';
    }
    // One byte is kept for the terminator, and the count returned leaves it out. C:\game\run has
    // 11 characters; with a size of 8 the caller gets C:\game and 7.
    const size_t n = path.size() < size - 1 ? path.size() : size - 1;
    std::memcpy(out, path.data(), n);
    out[n] = '\0';
    return n;
}

// The first failing test decides the answer, so a folder is reported as NotRegular whatever its
// mode. stat follows links, which means a link is judged by the file it leads to.
ProgramCheck program_check(const std::string& host_path) {
    if (host_path.empty() || host_path[0] != '/') return ProgramCheck::NotAbsolute;
    struct stat st;
    if (stat(host_path.c_str(), &st) != 0) return ProgramCheck::Missing;
    if (!S_ISREG(st.st_mode)) return ProgramCheck::NotRegular;
    // The owner's execute bit and this process's own right to execute must both hold.
    if (!(st.st_mode & S_IXUSR) || access(host_path.c_str(), X_OK) != 0) return ProgramCheck::NotExecutable;
    if (st.st_mode & (S_IWGRP | S_IWOTH)) return ProgramCheck::Writable;
    // Files of the current user and of root are accepted.
    if (st.st_uid != getuid() && st.st_uid != 0) return ProgramCheck::Owner;
    return ProgramCheck::Ok;
}

const char* program_check_text(ProgramCheck check) {
    switch (check) {
        case ProgramCheck::Ok: return "a program that may be started";
        case ProgramCheck::NotAbsolute: return "not an absolute path";
        case ProgramCheck::Missing: return "no such file";
        case ProgramCheck::NotRegular: return "not a regular file";
        case ProgramCheck::NotExecutable: return "not an executable file";
        case ProgramCheck::Writable: return "writable by its group or others";
        case ProgramCheck::Owner: return "owned by another user";
    }
    return "";
}

int program_start(const char* game_path) {
    if (!game_path) return EXEC_FILE_NOT_FOUND;
    const std::string host = path_to_host(game_path);
    // The resolved path is the one both checked and started. A file that does not exist already
    // ends here, as real_path gives an empty string for it.
    const std::string absolute = host.empty() ? std::string() : real_path(host);
    if (absolute.empty()) return EXEC_FILE_NOT_FOUND;
    const ProgramCheck check = program_check(absolute);
    if (check != ProgramCheck::Ok) return exec_code(check);
    // The program gets its own path as its only argument. The array points into absolute, which
    // must outlive the spawn call.
    char* argv[] = {const_cast<char*>(absolute.c_str()), nullptr};
    pid_t pid = 0;
    // posix_spawn runs the file itself; nothing goes through a shell.
    const int err = posix_spawn(&pid, absolute.c_str(), nullptr, nullptr, argv, environ);
    // posix_spawn returns the error number itself, so errno is not consulted.
    if (err == 0) return EXEC_STARTED;
    if (err == ENOEXEC) return EXEC_BAD_FORMAT;
    if (err == ENOENT) return EXEC_FILE_NOT_FOUND;
    if (err == EACCES) return EXEC_ACCESS_DENIED;
    return EXEC_OUT_OF_RESOURCES;
}

}  // namespace plat
