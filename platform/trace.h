// The trace of dropped data: with BL_TRACE=1 every program writes one line
// on standard error for each thing it skips or refuses (a record no handler
// takes, a model or map that fails its checks, an actor that cannot spawn,
// an invalid option word, a movie that cannot be opened). Off by default;
// it never changes what a program does, so a run with it on shows the same
// frames and writes back the same variables.
//
// Lines read "bl-trace: <area>: <what>", one whole line per call, so lines
// of different threads never mix.
#pragma once

namespace plat {

// Whether BL_TRACE is set to 1 (read once, at the first call).
bool trace_enabled();
// Writes one trace line (printf-style, no newline needed) when enabled.
void trace(const char* area, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Tests: switch the trace on or off regardless of BL_TRACE.
void trace_set_enabled(bool enabled);

}  // namespace plat
