// The StartUp folder of this system (the desktop's autostart folder) and
// its entries: ".desktop" files that start one program at every login.
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/common/faults.h"
#include "platform/common/system/host_file.h"
#include "platform/files.h"
#include "platform/shell.h"

namespace plat {
namespace {

constexpr mode_t FOLDER_MODE = 0700;  // what the base directory rules ask of new folders
constexpr mode_t ENTRY_MODE = 0644;
constexpr int SHORTCUT_FAILED = -1;
constexpr const char* ENTRY_SUFFIX = ".desktop";

bool absolute(const char* path) { return path && path[0] == '/'; }

// HOME wins while it is absolute; otherwise the password database's folder for the real user id is
// taken. An empty result means neither gave an absolute path, so the caller has to test for it.
std::string home_folder() {
    const char* home = std::getenv("HOME");
    if (absolute(home)) return home;
    const passwd* pw = getpwuid(getuid());
    return pw && absolute(pw->pw_dir) ? pw->pw_dir : "";
}

// The length of the UTF-8 sequence a lead byte starts (0: not a lead byte).
int utf8_length(unsigned char lead) {
    if (lead < 0x80) return 1;
    // C0 and C1 could only begin overlong forms of ASCII, and a lead above F4 would pass U+10FFFF,
    // so neither counts as a lead byte.
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

bool valid_utf8(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
        const int n = utf8_length(static_cast<unsigned char>(s[i]));
        // A sequence cut off by the end fails here, before the loop below could read past the
        // string: a final E2 asks for three bytes with one left.
        if (n == 0 || i + static_cast<size_t>(n) > s.size()) return false;
        for (int k = 1; k < n; ++k) {
            if ((static_cast<unsigned char>(s[i + static_cast<size_t>(k)]) & 0xC0) != 0x80) return false;
        }
        i += static_cast<size_t>(n);
    }
    return true;
}

bool has_control_character(const std::string& s) {
    for (unsigned char c : s) {
        if (c < 0x20 || c == 0x7F) return true;
    }
    return false;
}

// Creates the folder and the ones above it that are missing.
bool make_folders(const std::string& folder) {
    // Each slash, and then the end, closes one level: "/a/b" makes "/a" and then "/a/b". Starting
    // at 1 keeps the empty part before the leading slash away from mkdir.
    for (size_t at = 1; at <= folder.size(); ++at) {
        if (at != folder.size() && folder[at] != '/') continue;
        const std::string part = folder.substr(0, at);
        // EEXIST also comes back when a plain file has the name, so the finished path is checked
        // with stat after the loop.
        if (mkdir(part.c_str(), FOLDER_MODE) != 0 && errno != EEXIST) return false;
    }
    struct stat st;
    if (stat(folder.c_str(), &st) != 0) return false;
    // The stat succeeded and set no error, yet shortcut_save builds its message from errno, so a
    // reason is supplied here.
    if (!S_ISDIR(st.st_mode)) errno = ENOTDIR;
    return S_ISDIR(st.st_mode);
}

int fail(std::string* why, const std::string& reason) {
    if (why) *why = reason;
    return SHORTCUT_FAILED;
}

// Both values go in as they are. A line break in one would start a new key, so entry_name drops
// control characters and desktop_exec_value refuses them.
std::string entry_text(const std::string& name, const std::string& exec) {
    return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + exec + "\nTerminal=false\n";
}

// The entry's name: its file name without ".desktop", reduced to the
// characters a plain Name= value may hold.
std::string entry_name(const std::string& entry_path) {
    std::string name = entry_path.substr(entry_path.rfind('/') + 1);
    const size_t suffix = std::strlen(ENTRY_SUFFIX);
    // The strict comparison leaves a file called just ".desktop" with its whole name rather than
    // an empty one.
    if (name.size() > suffix && name.compare(name.size() - suffix, suffix, ENTRY_SUFFIX) == 0) {
        name.resize(name.size() - suffix);
    }
    std::string out;
    for (unsigned char c : name) {
        // The backslash is dropped because it begins an escape in such a value. Bytes from 0x80 up
        // go as well, so accented letters vanish from the name.
        if (c >= 0x20 && c < 0x7F && c != '\\') out += static_cast<char>(c);
    }
    return out;
}

// Writes text to a new file beside path and renames it over path.
int replace_file(const std::string& path, const std::string& text, std::string* why) {
    // The new file has to be in the same folder because rename works only within one file system.
    // There it replaces the old entry in one step, so a reader finds either the old text or the
    // new, never half of one.
    std::string tmp = path + ".XXXXXX";
    const int fd = mkstemp(tmp.data());
    if (fd < 0) return fail(why, "cannot write in " + path.substr(0, path.rfind('/')) + ": " + std::strerror(errno));
    // mkstemp creates the file with mode 0600, so the mode is widened before the file gets its
    // real name. The fsync comes before the rename so that a crash does not leave that name on
    // data that never reached the disk.
    const bool ok = host_file_write_all(fd, text) && fchmod(fd, ENTRY_MODE) == 0 && fsync(fd) == 0;
    const int saved = errno;
    if (close(fd) != 0 || !ok) {
        unlink(tmp.c_str());
        return fail(why, "cannot write " + tmp + ": " + std::strerror(saved));
    }
    if (rename(tmp.c_str(), path.c_str()) != 0) {
        // unlink can change errno, so the reason the rename failed is kept first.
        const int err = errno;
        unlink(tmp.c_str());
        return fail(why, "cannot rename " + tmp + ": " + std::strerror(err));
    }
    return 0;
}

}  // namespace

bool startup_folder(std::string* out) {
    if (fault_hit("startup_folder")) return false;
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    std::string base;
    // An unset, empty or relative XDG_CONFIG_HOME is ignored and ~/.config is used instead.
    if (absolute(xdg)) {
        base = xdg;
    } else {
        const std::string home = home_folder();
        if (home.empty()) return false;
        base = home + "/.config";
    }
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    *out = base + "/autostart";
    return true;
}

bool shell_begin() { return !fault_hit("co_initialize"); }

void shell_end() {}

bool desktop_exec_value(const std::string& host_path, std::string* out) {
    // Checked before any quoting, since no escape below covers a line break or a broken byte
    // sequence.
    if (has_control_character(host_path) || !valid_utf8(host_path)) return false;
    // The quoting rule first, then the string escapes over the quoted
    // argument (so a backslash becomes four), then the field codes' %%.
    std::string quoted = "\"";
    for (char c : host_path) {
        // Inside double quotes these four characters need a backslash. For a$b% this pass gives
        // "a\$b%" and the next one "a\\$b%%", quotes included.
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    std::string value;
    for (char c : quoted) {
        if (c == '\\') {
            value += "\\\\";
        } else if (c == '%') {
            value += "%%";
        } else {
            value += c;
        }
    }
    *out = value;
    return true;
}

// Checks the target and builds the Exec value before touching the disk, so a refused program
// leaves no folder or entry behind. Returns 0 on success and SHORTCUT_FAILED with a reason in *why
// otherwise.
int shortcut_save(const std::string& entry_path, const char* target_game_path, std::string* why) {
    if (entry_path.empty() || entry_path[0] != '/') return fail(why, "the entry's path is not absolute");
    const std::string host = target_game_path ? path_to_host(target_game_path) : std::string();
    // The entry should hold the real path, with links resolved. When realpath fails, the
    // unresolved path is kept, so the check below still has a name to report.
    char* resolved = host.empty() ? nullptr : realpath(host.c_str(), nullptr);
    const std::string target = resolved ? resolved : host;
    std::free(resolved);
    const ProgramCheck check = program_check(target);
    if (check != ProgramCheck::Ok) return fail(why, target + ": " + program_check_text(check));
    std::string exec;
    if (!desktop_exec_value(target, &exec)) {
        return fail(why, target + ": a control character or a name that is not UTF-8");
    }
    const std::string folder = entry_path.substr(0, entry_path.rfind('/'));
    // An entry directly under the root has an empty folder part, and there is nothing to make.
    if (!folder.empty() && !make_folders(folder)) {
        return fail(why, "cannot make " + folder + ": " + std::strerror(errno));
    }
    return replace_file(entry_path, entry_text(entry_name(entry_path), exec), why);
}

}  // namespace plat
