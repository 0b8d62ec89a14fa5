// The option string's words and the option words' parser.
#pragma once

#include <cstdint>

constexpr int OPTION_WORDS_MAX = 15;   // words 1..15 of the option string
constexpr int OPTION_WORD_SLOTS = 16;  // entry 0, always empty, and the 15 words
constexpr int OPTION_NOT_FOUND = 15;

enum OptionIndex : int {
    OPTION_SHARE = 0,
    OPTION_GRAY = 1,
    OPTION_LEVEL = 2,
    OPTION_PRINT = 3,
    OPTION_STARS = 4,
    OPTION_MAXMEM = 5,
    OPTION_POLISH = 6,
    OPTION_NUKE = 7,
    OPTION_HELLFIRE = 8,
    OPTION_NOEXPLODE = 9,
    OPTION_RANDOMRADAR = 10,
    OPTION_AUTOPILOT = 11,
    OPTION_LEVEL_F = 12,
    OPTION_LEVEL_S = 13,
    OPTION_LEVEL_L = 14,
};

constexpr int32_t OPTION_GRAY_DEFAULT = 16;
// "level" when the word is not given: no difficulty, so the variable keeps its value.
constexpr int32_t OPTION_LEVEL_NOT_GIVEN = 100;
// "levelF", "levelS", "levelL": a gauge's percentage; 100 leaves it as it is.
constexpr int32_t OPTION_GAUGE_PERCENT_UNCHANGED = 100;

// What the words ask for. The game main applies them: "gray", "polish",
// "noexplode" and "autopilot" right after the parse (their side effects),
// the rest once the modules have started.
struct OptionValues {
    int32_t level = OPTION_LEVEL_NOT_GIVEN;
    int mission_word = -1;
    int32_t share = 0;
    int32_t stars = 0;
    int32_t missile_type = 0;
    int32_t radar = 0;
    int32_t level_f = OPTION_GAUGE_PERCENT_UNCHANGED;
    int32_t level_s = OPTION_GAUGE_PERCENT_UNCHANGED;
    int32_t level_l = OPTION_GAUGE_PERCENT_UNCHANGED;
    int32_t gray = OPTION_GRAY_DEFAULT;  // the brightness, 0..31
    bool polish_given = false;           // "polish": the last tunnel step is polish
    int32_t polish = 0;
    bool no_explode = false;  // "noexplode": missiles make no blast
    bool autopilot = false;   // "autopilot": the gauges never run out
};

// Splits the string in place into words 1.. of words[] (entry 0 stays
// empty) and returns the word count plus 1. Words past the fifteenth are
// not taken.
int options_split(char* text, char** words);

// Parses the words into out. An unknown option or a missing or unsafe
// mission word ends the process with exit code -1.
void options_parse(int count, char** words, OptionValues* out);
// Whether word i has its n parameters (reports it when not).
bool options_check_param_count(int i, int n, int count, char** words);
uint32_t parse_decimal(const char* text);

// Whether a mission word may name the clip file (no separators, no "..").
bool options_mission_word_is_safe(const char* word);

// The debug output and the usage printer write to the trace (BL_TRACE=1)
// and do nothing otherwise.
void debug_print(const char* format, ...) __attribute__((format(printf, 1, 2)));
void print_usage(const char* program_word);
