// The request to restart the system: the service manager's reboot, or the
// recording stand-in that tests use.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/common/faults.h"
#include "platform/common/system/setting_file.h"
#include "platform/platform.h"
#include "platform/shell.h"

extern char** environ;

namespace plat {
namespace {

// Where the service manager's client lives; never looked up through PATH.
constexpr const char* SYSTEMCTL_PATHS[] = {"/usr/bin/systemctl", "/bin/systemctl"};
constexpr int REBOOT_WAIT_MS = 30000;
constexpr int REBOOT_POLL_MS = 50;

bool record_reboot(const char* path) {
    std::fputs("reboot requested (recorded, nothing restarted)\n", stderr);
    if (fault_hit("reboot")) return false;
    if (!path || !*path) return true;
    std::string why;
    if (setting_file_append(path, "reboot\n", &why)) return true;
    std::fprintf(stderr, "the restart record %s %s\n", path, why.c_str());
    return false;
}

// Runs "systemctl reboot" and waits, bounded, for its answer.
bool ask_service_manager() {
    const char* program = nullptr;
    for (const char* candidate : SYSTEMCTL_PATHS) {
        if (access(candidate, X_OK) == 0) program = candidate;
        if (program) break;
    }
    if (!program) return false;
    char* argv[] = {const_cast<char*>(program), const_cast<char*>("reboot"), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, program, nullptr, nullptr, argv, environ) != 0) return false;
    for (int waited = 0; waited <= REBOOT_WAIT_MS; waited += REBOOT_POLL_MS) {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (done < 0) return false;
        usleep(REBOOT_POLL_MS * 1000);
    }
    return false;  // no answer in time: the request is not known to be accepted
}

}  // namespace

bool system_reboot() {
    const char* record = std::getenv("BL_REBOOT");
    if (is_headless() || (record && *record)) return record_reboot(record);
    if (fault_hit("reboot")) return false;
    return ask_service_manager();
}

}  // namespace plat
