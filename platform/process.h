// Process services: the front end's named mutex, the one-instance check,
// message boxes, sleeping, threads and the program's own folder.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>

namespace plat {

// The system's requests to end (SIGTERM, SIGINT, SIGHUP) are taken from
// here on, for the rest of the process: each asks the program's window to
// close, as its own close does; one that comes before the window exists
// waits for it. Each program calls this as its very first step, so that a
// signal while it starts ends it as one while it runs, never by the
// signal's default.
void close_signals_install();

// True while some other process holds the named mutex (the front end
// creates it and holds it while it runs). Never waits; the lock is one the
// kernel drops with its holder, so a dead front end leaves nothing stale.
bool mutex_exists(const char* name);

// Holding a named mutex (used by tests and by programs that play the front
// end's part). Returns a handle, or -1 when it is already held elsewhere.
int mutex_create(const char* name);
void mutex_release(int handle);

// The one-instance check: if a window of this class and title is open in
// another process of the same scope, asks it to come to the front and
// returns true.
bool window_bring_existing_to_front(const char* class_name, const char* title);

// A modal error box: an SDL message box on a display; headless, the text
// goes to stderr and to the capture hook (and to BL_MESSAGES if set).
void message_box(const char* caption, const char* text);
// A message box of a printf-style text cut to at most bytes - 1 characters
// (the programs' error boxes format into fixed-size texts).
void message_box_vformat(const char* caption, size_t bytes, const char* format, va_list args);
using MessageBoxHook = void (*)(const char* caption, const char* text);
void message_box_set_hook(MessageBoxHook hook);

// Sleeps this many milliseconds (headless: advances the virtual clock).
void sleep_ms(int ms);

// Threads. A thread runs fn(arg) once; join waits for it and frees the
// handle. finished() never waits.
struct Thread;
Thread* thread_start(void (*fn)(void*), void* arg);
bool thread_finished(const Thread* thread);
void thread_join(Thread* thread);

// The folder of the running program (with no trailing slash).
std::string module_folder();

// The scope within which named objects (mutexes, windows) are visible:
// BL_SCOPE if set, else the user id. Each install the stand-in front end
// writes runs in its own scope, like its own machine.
std::string scope_name();

}  // namespace plat
