// The trace of dropped data (BL_TRACE=1): one line on standard error a call.
#include "platform/trace.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace plat {

namespace {

constexpr int TRACE_UNKNOWN = -1;
constexpr size_t TRACE_LINE_MAX = 512;

std::atomic<int> trace_state{TRACE_UNKNOWN};

int trace_state_from_env() {
    const char* value = std::getenv("BL_TRACE");
    return value != nullptr && std::strcmp(value, "1") == 0 ? 1 : 0;
}

}  // namespace

bool trace_enabled() {
    int state = trace_state.load(std::memory_order_relaxed);
    if (state == TRACE_UNKNOWN) {
        state = trace_state_from_env();
        trace_state.store(state, std::memory_order_relaxed);
    }
    return state == 1;
}

void trace_set_enabled(bool enabled) { trace_state.store(enabled ? 1 : 0, std::memory_order_relaxed); }

// Long lines are cut, never split: the newline always ends the one write.
void trace(const char* area, const char* format, ...) {
    if (!trace_enabled()) return;
    char line[TRACE_LINE_MAX];
    const size_t text_max = sizeof line - 1;  // room for the newline
    const int head = std::snprintf(line, text_max, "bl-trace: %s: ", area);
    size_t length = head < 0 ? 0 : std::min(static_cast<size_t>(head), text_max - 1);
    va_list args;
    va_start(args, format);
    const int body = std::vsnprintf(line + length, text_max - length, format, args);
    va_end(args);
    if (body > 0) length = std::min(length + static_cast<size_t>(body), text_max - 1);
    line[length++] = '\n';
    std::fwrite(line, 1, length, stderr);
}

}  // namespace plat
