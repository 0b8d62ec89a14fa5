// The cockpit's text: the message line with its priority and lifetime,
// the status words posted through one pending variable, the "Ctxt"
// message records, the number field beside the line, the monitor's pause
// text, the font record ("2fnt" / "1fnt") and the four-shade glyph drawer.
#pragma once

#include <cstdint>

#include "engine/sound/sound.h"
#include "engine/stream/record.h"

struct ScreenBox;

constexpr int MESSAGE_TEXT_BYTES = 16;  // 15 characters and the terminating zero
constexpr int NUMBER_TEXT_BYTES = 8;    // 7 characters and the terminating zero
constexpr uint32_t MESSAGE_PRIORITY_MAX = 15;
constexpr int32_t MESSAGE_NEVER_EXPIRES = 0x7FFFFFFF;
constexpr int32_t STATUS_WORD_TICKS = 90;
constexpr int32_t STATUS_WORD_PRIORITY = 14;
constexpr int32_t STATUS_WORD_COUNT = 29;
constexpr SoundEffectId MESSAGE_CHIME = 14;
constexpr uint16_t CLEARED_LINE_COLOUR = 0x5A60;
constexpr int FONT_PALETTE_SHADES = 4;
constexpr uint8_t FONT_SHADE_MASK = 3;

constexpr ChunkTag TAG_TEXT_ACTION = chunk_tag("tACT");
constexpr ChunkTag TAG_TEXT_BODY = chunk_tag("tEXT");
// The "tACT" body, u32 words (the first is not read).
constexpr uint32_t TEXT_ACTION_PRIORITY = 4;
constexpr uint32_t TEXT_ACTION_KEEP_TIMER = 8;
constexpr uint32_t TEXT_ACTION_DURATION = 12;
constexpr uint32_t TEXT_ACTION_RED = 16;
constexpr uint32_t TEXT_ACTION_GREEN = 20;
constexpr uint32_t TEXT_ACTION_BLUE = 24;
constexpr uint32_t TEXT_ACTION_BYTES = 28;
constexpr uint32_t TEXT_KEEP_TIMER_BITS = 0x3FFFF;
constexpr int32_t TEXT_DURATION_UNIT_TICKS = 6;

// Shade k of a colour as four display pixels: black, a third, two thirds
// and the colour itself (the 8-bit builds: four index bytes at the start).
struct FontPalette {
    uint16_t entry[FONT_PALETTE_SHADES];
};

struct MessageLine {
    int32_t showing;  // the text is not empty
    uint32_t priority;
    char text[MESSAGE_TEXT_BYTES];
    int32_t expiry;  // a game_clock tick; MESSAGE_NEVER_EXPIRES for never
    FontPalette palette;
};

struct NumberField {
    char text[NUMBER_TEXT_BYTES];
    FontPalette palette;
};

struct StatusWord {
    const char* text;
    uint16_t colour;
};

// Entries 1..29 (entry 0 is not a word).
extern const StatusWord STATUS_WORDS[STATUS_WORD_COUNT + 1];

// 0 none; 1..29 show that status word with the chime; -1..-29 show word
// -n silently. Script variable 38 (mission scripts write it too), read
// and cleared once a frame; any other value is cleared unshown.
extern int32_t pending_status_word;
extern MessageLine message_line;
extern NumberField number_field;

// Dispatcher handlers: the font record of the build, and "Ctxt".
void text_set_font(StreamRecord* record);
void text_show_chunk(StreamRecord* record);

// Puts a text on the line unless one of higher priority shows (priorities
// above 15 count as 15). keep_timer leaves the expiry as it was; else it
// is duration ticks from now, never for a negative duration. Only the
// first 15 characters are kept.
void text_show(const char* text, int keep_timer, int duration, int priority, uint16_t colour);
// text_show, then the chime whether or not the text was taken.
void text_show_with_chime(const char* text, int keep_timer, int duration, int priority, uint16_t colour);
void text_clear_line();
// Once a frame before text_draw_lines: the pending status word.
void text_post_pending();
// Once a frame: the line's expiry, then the line and the number field.
void text_draw_lines();
// The first 7 characters.
void text_set_number(const char* text, uint16_t colour);
// A text at offset (b, c) of the monitor window, clipped to it.
void text_draw_in_monitor(const char* text, uint16_t colour, int b, int c);
void text_clear();
// Shut-down: the font record goes back to the arena.
void text_shutdown_hook();
// Start-up: no font, nothing freed.
void text_forget_font();

// The glyph layer: one glyph opaque in the four shades of the selected
// palette, clipped to the selected box (the screen when none is given).
void text_make_palette(FontPalette* palette, uint16_t colour);
void text_select_palette(const FontPalette* palette);
void text_select_box(const ScreenBox* box);
void text_draw_glyph(int32_t x, int32_t y, int ch);
