#include "platform/common/system/close_signal.h"

#include <signal.h>

#include <atomic>
#include <iterator>

#include "platform/common/backend.h"
#include "platform/common/window/events.h"

namespace plat {
namespace {

constexpr int CLOSE_SIGNALS[] = {SIGTERM, SIGINT, SIGHUP};

std::atomic<bool> close_requested{false};
// Stays set once a signal came: the program is ending, so a message box
// shown from now on closes at once.
std::atomic<bool> close_received{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

struct sigaction replaced[std::size(CLOSE_SIGNALS)];
bool installed = false;

extern "C" void on_close_signal(int) {
    close_received.store(true);
    close_requested.store(true);
}

}  // namespace

void close_signals_install() {
    if (installed) return;
    struct sigaction action {};
    action.sa_handler = on_close_signal;
    sigemptyset(&action.sa_mask);
    // A blocking call the signal lands in goes on; the loop's waits are
    // bounded, so the flag is seen within one of them.
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size(CLOSE_SIGNALS); ++i) sigaction(CLOSE_SIGNALS[i], &action, &replaced[i]);
    installed = true;
}

void close_signals_remove() {
    if (!installed) return;
    for (size_t i = 0; i < std::size(CLOSE_SIGNALS); ++i) sigaction(CLOSE_SIGNALS[i], &replaced[i], nullptr);
    installed = false;
    close_requested.store(false);
    close_received.store(false);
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

}  // namespace plat
