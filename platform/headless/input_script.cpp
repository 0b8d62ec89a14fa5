/*
 * Turns script text into ScriptEvent records in tick order. input_script_parse strips comments,
 * splits each line into words and passes them to parse_line, which checks the tick and picks a
 * parser by the device word. The device parsers fill one shared event and put the reason for a
 * failure in *why, which the top level prefixes with the line number. The first bad line ends the
 * parse. Sorting comes last, because lines may be out of order and a key tap yields a second event
 * one tick later.
 */
#include "platform/headless/input_script.h"

#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace plat {
namespace {

constexpr uint32_t SCRIPT_MAX_TICK = 100000000;

// Base 0 lets the prefix choose the radix: "16" and "0x10" both give 16, while "010" gives 8. A
// number too large for 64 bits is clamped by strtoll, not refused, so callers check ranges
// themselves.
bool parse_int(const std::string& word, int64_t* out) {
    if (word.empty()) return false;
    char* end = nullptr;
    const long long v = std::strtoll(word.c_str(), &end, 0);
    // The whole word must be used up, so "12ms" is refused instead of read as 12.
    if (*end) return false;
    *out = v;
    return true;
}

// Reads every word from index `from` on as a number; with no words left it succeeds with arg_count
// 0. Callers judge whether the count suits the action.
bool parse_args(const std::vector<std::string>& words, size_t from, ScriptEvent* e, std::string* why) {
    e->arg_count = 0;
    for (size_t i = from; i < words.size(); ++i) {
        // The count is tested before the slot's address is taken, so a seventh number fails here,
        // under the "bad number" message, and never writes past args[5].
        if (e->arg_count >= 6 || !parse_int(words[i], &e->args[e->arg_count])) {
            *why = "bad number '" + words[i] + "'";
            return false;
        }
        ++e->arg_count;
    }
    return true;
}

// Needs exactly four words. A tap becomes two events: the press in *e and the release in *extra,
// which parse_line appends after it.
bool parse_key(const std::vector<std::string>& w, ScriptEvent* e, std::string* why, std::vector<ScriptEvent>* extra) {
    if (w.size() != 4) {
        *why = "expected: TICK key down|up|repeat|tap NAME";
        return false;
    }
    e->key = key_find_by_name(w[3].c_str());
    if (!e->key) {
        *why = "unknown key '" + w[3] + "'";
        return false;
    }
    const std::string& action = w[2];
    if (action == "down") {
        e->kind = ScriptEventKind::KeyDown;
    } else if (action == "up") {
        e->kind = ScriptEventKind::KeyUp;
    } else if (action == "repeat") {
        e->kind = ScriptEventKind::KeyRepeat;
    } else if (action == "tap") {
        e->kind = ScriptEventKind::KeyDown;
        // Copied once tick and key are set, so the release names the same key. A tap at tick 10
        // gives KeyDown at 10 and KeyUp at 11.
        ScriptEvent up = *e;
        up.kind = ScriptEventKind::KeyUp;
        up.tick = e->tick + 1;
        extra->push_back(up);
    } else {
        *why = "unknown key action '" + action + "'";
        return false;
    }
    return true;
}

bool parse_mouse(const std::vector<std::string>& w, ScriptEvent* e, std::string* why) {
    const std::string& action = w.size() > 2 ? w[2] : "";
    if (action == "move") {
        e->kind = ScriptEventKind::MouseMove;
        if (!parse_args(w, 3, e, why)) return false;
        if (e->arg_count != 2) *why = "expected: TICK mouse move X Y";
        return e->arg_count == 2;
    }
    if ((action == "down" || action == "up") && w.size() == 4 && (w[3] == "left" || w[3] == "right")) {
        e->kind = action == "down" ? ScriptEventKind::MouseDown : ScriptEventKind::MouseUp;
        // A button event carries its button in args[0]: 0 for left, 1 for right.
        e->args[0] = w[3] == "left" ? 0 : 1;
        e->arg_count = 1;
        return true;
    }
    *why = "expected: TICK mouse move X Y | down left|right | up left|right";
    return false;
}

// Takes the words by value because it erases the socket number, which brings "joystick 2 move 5 6"
// to the same layout as "joystick move 5 6".
bool parse_joystick(std::vector<std::string> w, ScriptEvent* e, std::string* why) {
    int64_t socket = 0;
    // A third word that is not a number is taken as the action, and the event keeps the default
    // stick 0.
    if (w.size() > 2 && parse_int(w[2], &socket)) {
        if (socket < 1 || socket > SCRIPT_JOYSTICKS) {
            *why = "joystick " + w[2] + ": sockets are 1.." + std::to_string(SCRIPT_JOYSTICKS);
            return false;
        }
        e->stick = static_cast<int>(socket - 1);
        w.erase(w.begin() + 2);
    }
    const std::string& action = w.size() > 2 ? w[2] : "";
    // Runs before the action is checked, so a stray word after any action is reported as a bad
    // number.
    if (!parse_args(w, 3, e, why)) return false;
    // Accepts no ranges, the X and Y ranges, or those plus Z; arg_count tells the reader of the
    // event which form was given.
    if (action == "connect" && (e->arg_count == 0 || e->arg_count == 4 || e->arg_count == 6)) {
        e->kind = ScriptEventKind::JoyConnect;
    } else if (action == "disconnect" && e->arg_count == 0) {
        e->kind = ScriptEventKind::JoyDisconnect;
    } else if (action == "move" && (e->arg_count == 2 || e->arg_count == 3)) {
        e->kind = ScriptEventKind::JoyMove;
    } else if (action == "buttons" && e->arg_count == 1) {
        e->kind = ScriptEventKind::JoyButtons;
    } else {
        *why =
            "expected: TICK joystick [N] connect [XMIN XMAX YMIN YMAX [ZMIN ZMAX]] | disconnect | move X Y [Z] | "
            "buttons MASK";
        return false;
    }
    return true;
}

// Appends to *out only once the whole line has parsed, so a bad line adds nothing.
bool parse_line(const std::vector<std::string>& w, std::vector<ScriptEvent>* out, std::string* why) {
    ScriptEvent e;
    int64_t tick = 0;
    // The range is checked in 64 bits before the tick is narrowed to 32; the limit also leaves
    // room for a tap's tick + 1.
    if (w.size() < 2 || !parse_int(w[0], &tick) || tick < 0 || tick > SCRIPT_MAX_TICK) {
        *why = "expected a tick (0.." + std::to_string(SCRIPT_MAX_TICK) + ") and an event";
        return false;
    }
    e.tick = static_cast<uint32_t>(tick);
    std::vector<ScriptEvent> extra;
    bool ok = true;
    if (w[1] == "key") {
        ok = parse_key(w, &e, why, &extra);
    } else if (w[1] == "mouse") {
        ok = parse_mouse(w, &e, why);
    } else if (w[1] == "joystick") {
        ok = parse_joystick(w, &e, why);
    } else if (w.size() == 2 && (w[1] == "activate" || w[1] == "deactivate" || w[1] == "close")) {
        e.kind = w[1] == "activate"     ? ScriptEventKind::Activate
                 : w[1] == "deactivate" ? ScriptEventKind::Deactivate
                                        : ScriptEventKind::Close;
    } else {
        *why = "unknown event '" + w[1] + "'";
        ok = false;
    }
    if (!ok) return false;
    out->push_back(e);
    out->insert(out->end(), extra.begin(), extra.end());
    return true;
}

}  // namespace

bool input_script_parse(const std::string& text, std::vector<ScriptEvent>* out, std::string* error) {
    out->clear();
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Blank and comment lines count too, so the number in an error matches the text.
        ++number;
        const size_t hash = line.find('#');
        // Cutting before the split allows a comment after an event as well as on a line of its
        // own.
        if (hash != std::string::npos) line.resize(hash);
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        if (w.empty()) continue;
        std::string why;
        if (!parse_line(w, out, &why)) {
            *error = "line " + std::to_string(number) + ": " + why;
            return false;
        }
    }
    // Must be stable: a tap at tick 5 followed by a line for tick 6 leaves the release ahead of
    // that line's event.
    std::stable_sort(out->begin(), out->end(),
                     [](const ScriptEvent& a, const ScriptEvent& b) { return a.tick < b.tick; });
    return true;
}

}  // namespace plat
