// TEMPORARY: definitions that the game shell and platform on main will
// provide; removed when they land. Only for linking the engine tests.
#include "engine/game_main.h"
#include "engine/game_shell.h"
#include "engine/game_state.h"
#include "engine/input.h"
#include "engine/timer.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/time.h"

#include <cstdarg>
#include <cstdio>
#include <string>

int32_t end_countdown = 0;
int32_t game_clock = 0;
int game_state = 0;
std::atomic<int> quit_requested{0};
int end_fade_ticks = 0;
std::string last_error_text;
int mission_end_calls = 0;
void input_read_devices() {}
void input_reset() {}
// A fade already under way keeps its length: an end_fade_ticks of 40 stays 40, while 0 or less
// becomes 1.
void mission_end_trigger() {
    ++mission_end_calls;
    if (end_fade_ticks <= 0) end_fade_ticks = 1;
}
void timer_disable_tick_work() {}
void timer_wait_first_tick() {}
// Keeps the latest message alone, cut to 255 characters by vsnprintf, which ends the text with a
// zero whatever its length.
void game_show_error(const char* format, ...) {
    char buf[256];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    last_error_text = buf;
}
namespace plat {
void file_close(File*) {}
File* file_open_read(const char*) { return nullptr; }
int64_t file_read(File*, void*, int64_t) { return -1; }
bool file_seek(File*, int64_t) { return false; }
int64_t file_size(File*) { return 0; }
int64_t file_tell(File*) { return 0; }
// The clock moves only in sleep_ms, so a wait costs no real time; a loop that polls time_get_ms
// without sleeping sees the same value on each pass.
static uint32_t virtual_ms = 0;
void sleep_ms(int ms) { virtual_ms += static_cast<uint32_t>(ms); }
uint32_t time_get_ms() { return virtual_ms; }
}  // namespace plat
