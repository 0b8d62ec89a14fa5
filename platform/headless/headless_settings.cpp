/*
 * Turns environment settings into checked values and loads the input script. Both numbers are
 * parsed and range-checked before any setting is stored, and a refusal goes out as one line, with
 * false handed back to the caller. The script is read under a size limit and then passed to
 * input_script_set, which parses it and replaces the current script only on success.
 */
#include "platform/headless/headless_settings.h"

#include <cstdio>
#include <cstdlib>

#include "platform/common/system/setting_file.h"
#include "platform/headless.h"
#include "platform/trace.h"

namespace plat {
namespace {

// One line, in the trace when it is on (so the front end's report gives
// it), else on stderr.
bool setting_refused(const char* area, const std::string& line) {
    if (trace_enabled()) {
        trace(area, "%s", line.c_str());
    } else {
        std::fprintf(stderr, "%s\n", line.c_str());
    }
    return false;
}

// A whole number in lo..hi, or fallback when the setting is unset or empty.
bool env_number(const char* name, long fallback, long lo, long hi, const char* meaning, long* out) {
    const char* v = std::getenv(name);
    *out = fallback;
    if (!v || !*v) return true;
    char* end = nullptr;
    const long n = std::strtol(v, &end, 10);
    // strtol stops at the first character it cannot use, so "16x" leaves end on the x and is
    // refused. A number too large for long comes back clamped to the type's limit, which lies
    // outside the ranges used here.
    if (*end == '\0' && n >= lo && n <= hi) {
        *out = n;
        return true;
    }
    return setting_refused("setting", std::string(name) + "=" + v + ": expected a whole number from " +
                                          std::to_string(lo) + " to " + std::to_string(hi) + " (" + meaning + ")");
}

std::string env_text(const char* name) {
    const char* v = std::getenv(name);
    // getenv gives null for an unset name, which a std::string must not be built from, so unset
    // and empty come out the same.
    return v ? v : "";
}

}  // namespace

bool headless_settings_read(HeadlessSettings* out) {
    long frame_ms = 0, every = 0;
    if (!env_number("BL_FRAME_MS", HEADLESS_FRAME_MS_DEFAULT, 1, HEADLESS_FRAME_MS_MAX,
                    "the virtual milliseconds one flip takes", &frame_ms) ||
        !env_number("BL_FRAME_EVERY", 1, 1, HEADLESS_FRAME_EVERY_MAX, "every Nth flip is written", &every)) {
        return false;
    }
    out->frame_ms = static_cast<int>(frame_ms);
    out->frame_every = static_cast<uint64_t>(every);
    out->frames_dir = env_text("BL_FRAMES");
    out->hashes_path = env_text("BL_FRAME_HASHES");
    return true;
}

bool headless_input_script_load(const std::string& path) {
    std::string text, why;
    switch (setting_file_read(path, INPUT_SCRIPT_MAX_BYTES, SettingPipes::Accepted, &text, &why)) {
        case SettingRead::Refused: return setting_refused("input", "the input script " + path + " " + why);
        case SettingRead::Interrupted: return true;
        case SettingRead::Read: break;
    }
    std::string error;
    if (!headless::input_script_set(text, &error)) return setting_refused("input", path + ": " + error);
    return true;
}

}  // namespace plat
