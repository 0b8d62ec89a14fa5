// Game paths on the host: "\X\Y" and "C:\X\Y" live under BL_DRIVE, each
// name matched case-insensitively where its exact case does not exist.
#include "platform/files.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/common/faults.h"
#include "platform/common/system/host_file.h"
#include "platform/trace.h"

namespace plat {

// One open file, made by file_open_read and owned by the caller until file_close. The read
// position lives in the descriptor, so reads, seeks and tells on the same File affect one another.
struct File {
    int fd = -1;
    std::string name;  // last path component, for fault matching
};

namespace {

// Read from the environment on each call, so a changed BL_DRIVE applies to the next path. Without
// it the current folder is the drive, and "." stands in when even that cannot be read.
std::string drive_root() {
    const char* env = std::getenv("BL_DRIVE");
    if (env && *env) return env;
    char buf[4096];
    return getcwd(buf, sizeof buf) ? std::string(buf) : std::string(".");
}

std::vector<std::string> split_game_path(const char* game_path) {
    std::string p = game_path;
    // Any drive letter is dropped, not only C, so "C:\X" and "D:\X" name the same file.
    if (p.size() >= 2 && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':') p = p.substr(2);
    std::vector<std::string> parts;
    std::string current;
    for (char c : p) {
        if (c == '\\' || c == '/') {
            // Empty parts are skipped, so leading, doubled and trailing separators make no
            // difference.
            if (!current.empty()) parts.push_back(current);
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    if (!current.empty()) parts.push_back(current);
    // "." stays put and ".." never climbs above the drive's root.
    std::vector<std::string> clean;
    for (const std::string& part : parts) {
        if (part == ".") continue;
        if (part == "..") {
            // "C:\A\..\..\B" ends up as just B: the first ".." removes A and the second finds
            // nothing left to remove.
            if (!clean.empty()) clean.pop_back();
            continue;
        }
        clean.push_back(part);
    }
    return clean;
}

bool exists(const std::string& path) {
    struct stat st;
    // lstat does not follow links, so a dangling link counts as an existing name and keeps its
    // exact spelling.
    return lstat(path.c_str(), &st) == 0;
}

std::string match_case(const std::string& folder, const std::string& name) {
    // The exact spelling wins, so a folder holding both "Map" and "MAP" gives the one asked for,
    // and the folder is scanned only when that is missing.
    if (exists(folder + "/" + name)) return name;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return name;
    std::string found = name;
    while (dirent* e = readdir(dir)) {
        if (strcasecmp(e->d_name, name.c_str()) == 0) {
            found = e->d_name;
            break;
        }
    }
    closedir(dir);
    // With no match the name comes back unchanged, so the path still says where the file would be
    // and the later open reports it missing.
    return found;
}

std::string last_component(const char* game_path) {
    const std::vector<std::string> parts = split_game_path(game_path);
    return parts.empty() ? std::string() : parts.back();
}

constexpr size_t OPEN_FAILURES_TRACED_MAX = 64;

const char* open_error_text(int err) {
    switch (err) {
        case ENOENT: return "no such file";
        case ENOTDIR: return "a folder on the way is a file";
        case EACCES: return "no permission to read it";
        case EISDIR: return "a folder, not a file";
        default: return "the system refused it";
    }
}

// A file that does not open is traced once with the host path it stands
// for (retrying readers open the same file again and again).
void trace_open_failure(const char* game_path, const std::string& host, const char* why) {
    if (!trace_enabled()) return;
    static std::mutex traced_mutex;
    static std::set<std::string> traced;
    {
        std::lock_guard<std::mutex> lock(traced_mutex);
        // Tracing stops for good after 64 different paths, which bounds the set. Paths are
        // compared as the caller wrote them, so two spellings of one file count as two.
        if (traced.size() >= OPEN_FAILURES_TRACED_MAX || !traced.insert(game_path).second) return;
    }
    if (host.empty()) {
        trace("file", "\"%s\" cannot be opened: it names no host file", game_path);
    } else {
        trace("file", "\"%s\" (the host file %s) cannot be opened: %s", game_path, host.c_str(), why);
    }
}

}  // namespace

std::string drive_folder() { return drive_root(); }

std::string path_to_host(const char* game_path) {
    if (!game_path) return "";
    std::string host = drive_root();
    for (const std::string& part : split_game_path(game_path)) {
        if (part.find('\0') != std::string::npos) return "";
        // Each name is matched inside the folder resolved so far, so "\DATA\map.bin" finds "data"
        // first and then looks for "map.bin" in it.
        host += "/" + match_case(host, part);
    }
    return host;
}

// Returns null on every failure, after passing the reason to the trace. The host path is worked
// out before the injected fault is tested, so that the trace can name it.
File* file_open_read(const char* game_path) {
    if (!game_path) return nullptr;
    const std::string name = last_component(game_path);
    const std::string host = path_to_host(game_path);
    if (fault_hit("open", name.c_str())) {
        trace_open_failure(game_path, host, "an injected fault");
        return nullptr;
    }
    if (host.empty()) {
        trace_open_failure(game_path, host, "");
        return nullptr;
    }
    struct stat st;
    const int fd = host_file_open_regular(host.c_str(), &st);
    if (fd == HOST_FILE_NOT_REGULAR) {
        trace_open_failure(game_path, host, host_file_kind(st));
        return nullptr;
    }
    if (fd < 0) {
        trace_open_failure(game_path, host, open_error_text(errno));
        return nullptr;
    }
    auto* f = new File;
    f->fd = fd;
    // The name is kept as the caller spelled it, not as the disk does; file_read matches its
    // faults against it.
    f->name = name;
    return f;
}

bool file_exists(const char* game_path) {
    if (!game_path) return false;
    const std::string host = path_to_host(game_path);
    struct stat st;
    // stat follows links, so a link to a regular file counts, while a folder or device does not.
    // It does not tell whether the file may be read.
    return !host.empty() && stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void file_close(File* file) {
    if (!file) return;
    close(file->fd);
    delete file;
}

// Loops until the requested bytes are in or the file ends, so a count below the request means the
// end was reached. An error gives -1 even when earlier passes had read something, and the position
// has then moved on by that much.
int64_t file_read(File* file, void* dst, int64_t bytes) {
    if (!file || !dst || bytes < 0) return -1;
    if (fault_hit("read", file->name.c_str())) return -1;
    int64_t done = 0;
    auto* out = static_cast<uint8_t*>(dst);
    while (done < bytes) {
        const ssize_t n = read(file->fd, out + done, static_cast<size_t>(bytes - done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        done += n;
    }
    return done;
}

bool file_seek(File* file, int64_t position) {
    // A position past the end is accepted, as lseek allows it; a read there returns 0.
    return file && position >= 0 && lseek(file->fd, position, SEEK_SET) == position;
}

int64_t file_tell(File* file) { return file ? lseek(file->fd, 0, SEEK_CUR) : -1; }

int64_t file_size(File* file) {
    struct stat st;
    // Asks the descriptor for its status instead of seeking to the end, so the read position stays
    // where it is.
    if (!file || fstat(file->fd, &st) != 0) return -1;
    return st.st_size;
}

}  // namespace plat
