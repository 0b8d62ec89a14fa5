// The error box and the immediate exit.
#include "engine/fault/fault.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "platform/process.h"

namespace {

constexpr int GAME_ERROR_TEXT_BYTES = 1024;

}  // namespace

void game_show_error(const char* format, ...) {
    va_list args;
    va_start(args, format);
    plat::message_box_vformat(GAME_ERROR_CAPTION, GAME_ERROR_TEXT_BYTES, format, args);
    va_end(args);
}

// std::_Exit runs no atexit handlers or static destructors and need not flush stdio, so both
// streams are flushed first or buffered output could be lost.
void game_exit_now(int code) {
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(code);
}
