/*
 * Turns the option string into an OptionValues. options_split cuts the text in place, and
 * options_parse walks the words: one that starts with '-' is looked up in option_table and its
 * row's effect writes to the output, any other is taken as the mission word. The words point into
 * the caller's text, which must outlive them. An unknown option, or a missing or refused mission
 * word, ends the process instead of returning an error.
 */
#include "engine/config/options.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/build/build_settings.h"
#include "engine/fault/fault.h"
#include "platform/trace.h"

namespace {

constexpr int32_t GRAY_MASK = 31;
constexpr int32_t MULTIPLE_OF_8 = ~7;
constexpr size_t DEBUG_LINE_BYTES = 256;
constexpr size_t USAGE_BYTES = 400;
constexpr const char* TRACE_AREA = "options";

struct OptionState {
    OptionValues* out;
};

using OptionEffect = void (*)(OptionState* s, int32_t value);

struct OptionRow {
    const char* word;
    int parameters;
    OptionEffect effect;
};

void set_share(OptionState* s, int32_t v) { s->out->share = v; }
// The mask wraps and does not clamp: 40 becomes 8.
void set_gray(OptionState* s, int32_t v) { s->out->gray = v & GRAY_MASK; }
void set_level(OptionState* s, int32_t v) { s->out->level = v; }
// Keeps a word valid without acting on it; the row still says whether a parameter has to be
// skipped.
void no_effect(OptionState*, int32_t) {}
// Rounds down to a multiple of 8: 29 becomes 24.
void set_stars(OptionState* s, int32_t v) { s->out->stars = v & MULTIPLE_OF_8; }
void set_polish(OptionState* s, int32_t v) {
    s->out->polish_given = true;
    s->out->polish = v;
}
// "nuke" and "hellfire" write the same field, so the later word wins.
void set_nuke(OptionState* s, int32_t) { s->out->missile_type = 1; }
void set_hellfire(OptionState* s, int32_t) { s->out->missile_type = 2; }
void set_noexplode(OptionState* s, int32_t) { s->out->no_explode = true; }
void set_radar(OptionState* s, int32_t v) { s->out->radar = v & MULTIPLE_OF_8; }
void set_autopilot(OptionState* s, int32_t) { s->out->autopilot = true; }
void set_level_f(OptionState* s, int32_t v) { s->out->level_f = v; }
void set_level_s(OptionState* s, int32_t v) { s->out->level_s = v; }
void set_level_l(OptionState* s, int32_t v) { s->out->level_l = v; }

// In index order; the index of a word is its row.
constexpr OptionRow option_table[OPTION_NOT_FOUND] = {
    {"share", 1, set_share},         {"gray", 1, set_gray},         {"level", 1, set_level},
    {"print", 1, no_effect},         {"stars", 1, set_stars},       {"maxmem", 0, no_effect},
    {"polish", 1, set_polish},       {"nuke", 0, set_nuke},         {"hellfire", 0, set_hellfire},
    {"noexplode", 0, set_noexplode}, {"randomradar", 1, set_radar}, {"autopilot", 0, set_autopilot},
    {"levelF", 1, set_level_f},      {"levelS", 1, set_level_s},    {"levelL", 1, set_level_l},
};

// "usage: PROGRAM [-share N] ... mission" into out.
void usage_text(const char* program_word, char (&out)[USAGE_BYTES]) {
    int used = std::snprintf(out, sizeof out, "usage: %s", program_word ? program_word : build->program_name);
    for (const OptionRow& row : option_table) {
        // snprintf returns the length it wanted, so used can pass the end of the buffer; without
        // this test the remaining size would wrap to a huge number.
        if (used < 0 || static_cast<size_t>(used) >= sizeof out) break;
        used += std::snprintf(out + used, sizeof out - used, row.parameters ? " [-%s N]" : " [-%s]", row.word);
    }
    if (used >= 0 && static_cast<size_t>(used) < sizeof out) std::snprintf(out + used, sizeof out - used, " mission");
}

// An option string the game cannot play: the usage, then the cause as the
// last trace line, both in the error box; the process ends at once.
[[noreturn]] void refuse_options(const char* program_word, const char* cause) {
    char usage[USAGE_BYTES];
    usage_text(program_word, usage);
    print_usage(program_word);
    debug_print("%s", cause);
    game_show_error("%s\n%s", cause, usage);
    game_exit_now(GAME_EXIT_OPTIONS);
}

int option_index(const char* name) {
    for (int i = 0; i < OPTION_NOT_FOUND; ++i) {
        if (std::strcmp(option_table[i].word, name) == 0) return i;
    }
    return OPTION_NOT_FOUND;
}

// Handles the option at word i; returns the index of the last word used.
int parse_option(int i, int count, char** words, OptionState* state) {
    const int index = option_index(words[i] + 1);
    if (index == OPTION_NOT_FOUND) {
        char cause[DEBUG_LINE_BYTES];
        std::snprintf(cause, sizeof cause, "%s is an invalid option", words[i]);
        refuse_options(words[0], cause);
    }
    const OptionRow& row = option_table[index];
    if (row.parameters == 0) {
        row.effect(state, 0);
        return i;
    }
    // A final option without its parameter keeps its default.
    if (!options_check_param_count(i, row.parameters, count, words)) return i;
    // The next word is used whatever it holds; one that does not begin with a digit gives 0.
    row.effect(state, static_cast<int32_t>(parse_decimal(words[i + 1])));
    return i + 1;
}

}  // namespace

// Entry 0 stays null, which makes usage_text fall back to the build's program name. "-gray 20 M1"
// gives words 1 to 3 and returns 4.
int options_split(char* text, char** words) {
    for (int k = 0; k < OPTION_WORD_SLOTS; ++k) words[k] = nullptr;
    int n = 0;
    char* p = text;
    while (*p && n < OPTION_WORDS_MAX) {
        words[++n] = p;
        while (*p && *p != ' ') ++p;
        // Stops on the text's own NUL; stepping over it would read past the end.
        if (!*p) break;
        *p++ = 0;
    }
    return n + 1;
}

bool options_check_param_count(int i, int n, int count, char** words) {
    // count is one more than the last word's index: with count 4, an option at word 3 that needs
    // one parameter fails, as 3 + 1 is not below 4.
    if (i + n < count) return true;
    debug_print("\nERROR: %s require %ld parameter(s)\n", words[i], static_cast<long>(n));
    print_usage(words[0]);
    return false;
}

uint32_t parse_decimal(const char* text) {
    uint32_t value = 0;
    // Stops at the first character that is not a digit, so a minus sign gives 0. Being unsigned, a
    // number too large wraps: 4294967296 gives 0.
    for (const char* p = text; p && *p >= '0' && *p <= '9'; ++p) value = value * 10u + static_cast<uint32_t>(*p - '0');
    return value;
}

bool options_mission_word_is_safe(const char* word) {
    return !std::strchr(word, '\\') && !std::strchr(word, '/') && !std::strchr(word, ':') && !std::strstr(word, "..");
}

void options_parse(int count, char** words, OptionValues* out) {
    *out = OptionValues{};
    OptionState state{out};
    for (int i = 1; i < count; ++i) {
        if (words[i] && words[i][0] == '-') {
            // Moves the loop to the last word used, so a parameter is not mistaken for the mission
            // word.
            i = parse_option(i, count, words, &state);
        } else if (words[i]) {
            // With several such words the last one is the mission.
            out->mission_word = i;
        }
    }
    if (out->mission_word < 0) refuse_options(words[0], "The option string has no mission word");
    if (!options_mission_word_is_safe(words[out->mission_word])) {
        game_show_error("Bad mission name '%s'", words[out->mission_word]);
        game_exit_now(GAME_EXIT_OPTIONS);
    }
}

// The debug lines begin and end with line breaks of their own; the trace
// line is one line, so they go.
void debug_print(const char* format, ...) {
    if (!plat::trace_enabled()) return;
    char line[DEBUG_LINE_BYTES];
    va_list args;
    va_start(args, format);
    // Longer text is cut to 255 characters and stays terminated, which the loops below rely on.
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    for (char* c = line; *c; ++c) {
        if (*c == '\n') *c = ' ';
    }
    const char* text = line;
    while (*text == ' ') ++text;
    // Trims both ends by moving the start and shortening the length: "\nERROR: x\n" is traced as
    // "ERROR: x".
    size_t length = std::strlen(text);
    while (length > 0 && text[length - 1] == ' ') --length;
    plat::trace(TRACE_AREA, "%.*s", static_cast<int>(length), text);
}

void print_usage(const char* program_word) {
    if (!plat::trace_enabled()) return;
    char usage[USAGE_BYTES];
    usage_text(program_word, usage);
    plat::trace(TRACE_AREA, "%s", usage);
}
