// The headless input script (BL_INPUT): timed key, mouse, joystick, focus
// and close events, one per line: "<tick> <device> <action> [args]"; a
// joystick's device may name its socket, "joystick N" (1..SCRIPT_JOYSTICKS,
// 1 when not named).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/input.h"

namespace plat {

constexpr int SCRIPT_JOYSTICKS = 4;

enum class ScriptEventKind {
    KeyDown,
    KeyUp,
    KeyRepeat,
    MouseMove,
    MouseDown,
    MouseUp,
    JoyConnect,
    JoyDisconnect,
    JoyMove,
    JoyButtons,
    Activate,
    Deactivate,
    Close,
};

struct ScriptEvent {
    uint32_t tick = 0;
    ScriptEventKind kind = ScriptEventKind::Close;
    const KeyInfo* key = nullptr;
    int stick = 0;  // a joystick event's socket: "joystick N ..." is N - 1
    int64_t args[6] = {0, 0, 0, 0, 0, 0};
    int arg_count = 0;
};

// Parses the script text; on an error fills *error with "line N: why" and
// returns false. Events come out sorted by tick, in file order within one.
bool input_script_parse(const std::string& text, std::vector<ScriptEvent>* out, std::string* error);

}  // namespace plat
