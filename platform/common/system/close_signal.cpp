#include "platform/common/system/close_signal.h"

#include <signal.h>
#include <strings.h>

#include <atomic>
#include <iterator>
#include <string>

#include "platform/common/backend.h"
#include "platform/common/faults.h"
#include "platform/common/window/events.h"

namespace plat {
namespace {

constexpr int CLOSE_SIGNALS[] = {SIGTERM, SIGINT, SIGHUP};

struct SignalName {
    const char* name;
    int signal;
};
constexpr SignalName SIGNAL_NAMES[] = {{"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"SIGHUP", SIGHUP}};
constexpr int START_FAULT_DEFAULT_SIGNAL = SIGINT;

std::atomic<bool> close_requested{false};
// Stays set once a signal came: the program is ending, so a message box
// shown from now on closes at once.
std::atomic<bool> close_received{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

// Who put the handlers in place: the program for its whole life, or the
// platform's start until its stop.
enum class HandlerOwner { None, Platform, Process };
HandlerOwner owner = HandlerOwner::None;
struct sigaction replaced[std::size(CLOSE_SIGNALS)];

extern "C" void on_close_signal(int) {
    close_received.store(true);
    close_requested.store(true);
}

void handlers_install() {
    struct sigaction action {};
    action.sa_handler = on_close_signal;
    sigemptyset(&action.sa_mask);
    // A blocking call the signal lands in goes on; the loop's waits are
    // bounded, so the flag is seen within one of them.
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size(CLOSE_SIGNALS); ++i) sigaction(CLOSE_SIGNALS[i], &action, &replaced[i]);
    // A starter may hold them back until the handlers are in place (the
    // front end does, so one sent while the program loads waits for
    // them): from here on they come.
    sigset_t set;
    sigemptyset(&set);
    for (int sig : CLOSE_SIGNALS) sigaddset(&set, sig);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

void handlers_restore() {
    for (size_t i = 0; i < std::size(CLOSE_SIGNALS); ++i) sigaction(CLOSE_SIGNALS[i], &replaced[i], nullptr);
    owner = HandlerOwner::None;
}

void requests_forget() {
    close_requested.store(false);
    close_received.store(false);
}

}  // namespace

void close_signals_install() {
    if (owner == HandlerOwner::None) handlers_install();
    owner = HandlerOwner::Process;
}

void close_signals_start() {
    if (owner != HandlerOwner::None) return;
    handlers_install();
    owner = HandlerOwner::Platform;
}

void close_signals_stop() {
    requests_forget();
    if (owner == HandlerOwner::Platform) handlers_restore();
}

void close_signal_fault_at_start() {
    std::string name;
    if (!fault_argument("signal_at_start", &name)) return;
    int sig = name.empty() ? START_FAULT_DEFAULT_SIGNAL : 0;
    for (const SignalName& s : SIGNAL_NAMES) {
        if (strcasecmp(s.name, name.c_str()) == 0) sig = s.signal;
    }
    if (sig != 0) raise(sig);
}

bool close_signal_deliver() {
    if (!close_requested.load() || !window_main()) return false;
    if (!close_requested.exchange(false)) return false;
    event_close();
    return true;
}

bool close_signal_pending() { return close_requested.load() && window_main(); }

bool close_signal_received() { return close_received.load(); }

void close_signal_raise_for_test() { on_close_signal(0); }

void close_signals_remove_for_test() {
    if (owner != HandlerOwner::None) handlers_restore();
    requests_forget();
}

}  // namespace plat
