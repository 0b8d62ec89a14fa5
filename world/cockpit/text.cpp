/*
 * Keeps the cockpit's message line and number field as text plus a ready-made palette, and redraws
 * both on each text_draw_lines call. Messages arrive from records, direct calls or the pending
 * status word and meet in text_show, which settles priority and expiry. Drawing then goes through
 * a selected palette and clip box, held as plain pointers, down to single glyphs. The font comes
 * from a record this code owns, and without one the boxes are still cleared but no glyph appears.
 */
#include "world/cockpit/text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "engine/build/build_settings.h"
#include "engine/display/canvas.h"
#include "engine/flags/shell_flags.h"
#include "engine/maths/byte_order.h"
#include "engine/memory/mem.h"
#include "engine/stream/chunk.h"
#include "platform/trace.h"
#include "render/colour/colour.h"
#include "render/draw2d/canvas_draw.h"
#include "render/draw2d/glyph.h"
#include "world/cockpit/cockpit_layout.h"

// The unused entry 0 makes the word's number its index, which leaves the sign of
// pending_status_word free to mean silent.
const StatusWord STATUS_WORDS[STATUS_WORD_COUNT + 1] = {
    {"", 0},
    {"OK", 0x41A1},
    {"BETTER", 0x49E2},
    {"GOOD", 0x5223},
    {"PERFECT", 0x5A64},
    {"LUCKY", 0x0154},
    {"UNLUCKY", 0x028A},
    {"POOR", 0x4C84},
    {"BAD", 0x58C6},
    {"GRAVE", 0x6508},
    {"CRITICAL", 0x714A},
    {"TOO BAD", 0x7C00},
    {"WARNING", 0x7E94},
    {"GREAT!", 0x421C},
    {"GOOD JOB", 0x421C},
    {"NO GOOD", 0x7D54},
    {"BAD SHOT", 0x7D54},
    {"TERRIBLE", 0x7D54},
    {"KILLED", 0x7D54},
    {"DESTROYED", 0x7D54},
    {"ALL OVER", 0x7D54},
    {"HELLFIRES", 0x1E40},
    {"NUKES", 0x4D62},
    {"MISSILES", 0x50F6},
    {"SHIELDS", 0x70E0},
    {"LASERS", 0x0260},
    {"THRUSTERS", 0x0199},
    {"OFF PATH", 0x7CA5},
    {"O2 LOADED", 0x14BF},
    {"TRAINING", 0x7CB4},
};

int32_t pending_status_word = 0;
MessageLine message_line{};
NumberField number_field{};

namespace {

// Owned here: freed when a new font is accepted or at shut-down.
StreamRecord* font_record = nullptr;
// Borrowed, like current_box: only the address is kept, so the palette must outlive the drawing
// that uses it.
const FontPalette* current_palette = nullptr;
const ScreenBox* current_box = nullptr;
// Static because current_palette still points at it after text_draw_in_monitor returns.
FontPalette monitor_palette{};

constexpr int CHANNEL_BITS = 5;
constexpr uint16_t CHANNEL_MASK = 0x1F;
constexpr int MONITOR_LINE_BYTES = 32;

// At most capacity - 1 characters, stopping at a zero byte or after limit
// bytes of the source, which need not hold a zero of its own.
void copy_text(char* dst, size_t capacity, const char* src, size_t limit) {
    size_t n = 0;
    if (src != nullptr) {
        // The limit is tested before the byte is read, so a source without a zero is not read past
        // its end. The capacity must be at least 1 for the closing zero.
        while (n + 1 < capacity && n < limit && src[n] != '\0') {
            dst[n] = src[n];
            ++n;
        }
    }
    dst[n] = '\0';
}

int32_t ticks_from_now(int64_t duration) {
    // The sum is taken in 64 bits and capped, so a very long duration becomes one that never
    // expires instead of wrapping into the past.
    return static_cast<int32_t>(std::min<int64_t>(int64_t{game_clock} + duration, MESSAGE_NEVER_EXPIRES));
}

uint16_t scaled_channels(uint16_t colour, int numerator) {
    uint16_t out = 0;
    for (int shift = 0; shift <= 2 * CHANNEL_BITS; shift += CHANNEL_BITS) {
        const int c = (colour >> shift) & CHANNEL_MASK;
        // Rounds down per channel: 31 becomes 10 for a third and 20 for two thirds. A numerator up
        // to 3 keeps the result within its 5 bits, so no mask is needed.
        out = static_cast<uint16_t>(out | ((c * numerator / 3) << shift));
    }
    return out;
}

void draw_text(const char* text, int32_t x, int32_t y, const ScreenBox& box) {
    const int32_t pitch = cockpit_layout().glyph_pitch;
    text_select_box(&box);
    // The position advances even when text_draw_glyph draws nothing, so a character without a
    // glyph leaves a gap one pitch wide.
    for (int32_t i = 0; text[i] != '\0'; ++i) text_draw_glyph(x + pitch * i, y, static_cast<unsigned char>(text[i]));
    text_select_box(nullptr);
}

void draw_field(const char* text, const FontPalette& palette, const ScreenBox& box) {
    // Clearing the whole box first removes the remains of a longer earlier text, and is all that
    // happens for an empty one.
    canvas_fill_rect(box.x, box.y, box.width, box.rows, 0);
    text_select_palette(&palette);
    draw_text(text, box.x, box.y, box);
}

// Declared ahead because the template below calls it with arguments that do not depend on Pixel,
// so the name must be known there.
bool inside(const ScreenBox& box, int64_t x, int64_t y);

// Every glyph byte as one of the four shades, inside the box and the screen.
template <class Pixel>
void draw_shaded_glyph(int32_t x, int32_t y, const uint8_t* glyph, const ScreenBox& box, const Pixel* shades) {
    const GlyphSize size = glyph_size();
    const ScreenBox screen = {0, 0, build->screen_width, build->screen_height};
    for (int32_t r = 0; r < size.height; ++r) {
        const int64_t sy = int64_t{y} + r;
        // Passing each box's own left edge as x makes this a test of the row alone. It must come
        // before canvas_rows is indexed, as sy may be off the screen.
        if (!inside(box, box.x, sy) || !inside(screen, 0, sy)) continue;
        auto* row = reinterpret_cast<Pixel*>(canvas_rows[sy]);
        for (int32_t k = 0; k < size.width; ++k) {
            const int64_t sx = int64_t{x} + k;
            if (inside(box, sx, sy) && inside(screen, sx, sy))
                row[sx] = shades[glyph[r * size.width + k] & FONT_SHADE_MASK];
        }
    }
}

bool inside(const ScreenBox& box, int64_t x, int64_t y) {
    // The right and bottom edges are exclusive. The sums are 64-bit so that a box near the integer
    // limit cannot wrap.
    return x >= box.x && x < int64_t{box.x} + box.width && y >= box.y && y < int64_t{box.y} + box.rows;
}

}  // namespace

// Takes over the record: it is either kept as the current font or freed here. The old one is freed
// only after the new one is accepted.
void text_set_font(StreamRecord* record) {
    // A font too short for the build's 38 glyphs leaves the old one in use.
    if (!glyph_font_register(record->payload, record->payload_length)) {
        plat::trace("cockpit", "font %d refused: too short for its glyphs", static_cast<int>(record->parameter));
        mem_free(record);
        return;
    }
    if (font_record != nullptr) mem_free(font_record);
    font_record = record;
}

// Takes over the record and frees it on both ways out. The two items are looked up by the record's
// own parameter.
void text_show_chunk(StreamRecord* record) {
    const uint8_t* action =
        chunk_find_by_id(record->payload, record->payload_length, TAG_TEXT_ACTION, record->parameter);
    const uint8_t* body = chunk_find_by_id(record->payload, record->payload_length, TAG_TEXT_BODY, record->parameter);
    if (action == nullptr || body == nullptr || chunk_item_size(action) < CHUNK_ITEM_HEAD_BYTES + TEXT_ACTION_BYTES) {
        plat::trace("cockpit", "message \"%s\" %d refused: %s", chunk_tag_text(record->tag).text,
                    static_cast<int>(record->parameter),
                    action == nullptr ? "no action item"
                    : body == nullptr ? "no text item"
                                      : "a short action item");
        mem_free(record);
        return;
    }
    const uint8_t* a = action + CHUNK_ITEM_HEAD_BYTES;
    const int32_t priority = load_le_i32(a + TEXT_ACTION_PRIORITY);
    // Only the low 18 bits count, so a stored 0x40000 reads as zero and restarts the timer.
    const bool keep = (load_le_u32(a + TEXT_ACTION_KEEP_TIMER) & TEXT_KEEP_TIMER_BITS) != 0;
    // A stored 15 means 90 ticks. A negative value stays negative through the clamp and so never
    // expires.
    const int64_t duration = int64_t{load_le_i32(a + TEXT_ACTION_DURATION)} * TEXT_DURATION_UNIT_TICKS;
    // Components have to be 0 to 31, since they are not masked before being joined: red 31 alone
    // gives 0x7C00.
    const uint32_t rgb = load_le_u32(a + TEXT_ACTION_RED) << 10 | load_le_u32(a + TEXT_ACTION_GREEN) << 5 |
                         load_le_u32(a + TEXT_ACTION_BLUE);
    char text[MESSAGE_TEXT_BYTES];
    // Copied out because the body lies in the record's payload, and the record is freed before the
    // text is shown.
    copy_text(text, sizeof text, reinterpret_cast<const char*>(body + CHUNK_ITEM_HEAD_BYTES),
              chunk_item_size(body) - CHUNK_ITEM_HEAD_BYTES);
    mem_free(record);
    text_show_with_chime(text, keep, static_cast<int>(std::clamp<int64_t>(duration, INT32_MIN, INT32_MAX)), priority,
                         static_cast<uint16_t>(rgb));
}

void text_show(const char* text, int keep_timer, int duration, int priority, uint16_t colour) {
    // The unsigned cast turns a negative priority into a huge number, so it counts as 15, the
    // highest.
    const uint32_t p = std::min(static_cast<uint32_t>(priority), MESSAGE_PRIORITY_MAX);
    // An equal priority replaces the text. An empty line blocks nothing, whatever priority it
    // still holds.
    if (message_line.showing && message_line.priority > p) return;
    message_line.priority = p;
    message_line.showing = text != nullptr && text[0] != '\0';
    if (keep_timer == 0) message_line.expiry = duration < 0 ? MESSAGE_NEVER_EXPIRES : ticks_from_now(duration);
    text_make_palette(&message_line.palette, colour);
    copy_text(message_line.text, sizeof message_line.text, text, SIZE_MAX);
}

void text_show_with_chime(const char* text, int keep_timer, int duration, int priority, uint16_t colour) {
    text_show(text, keep_timer, duration, priority, colour);
    sound_play_effect(MESSAGE_CHIME);
}

// The top priority gets past any message showing, and the empty text then opens the line to
// messages of any priority.
void text_clear_line() { text_show("", 0, 0, MESSAGE_PRIORITY_MAX, CLEARED_LINE_COLOUR); }

void text_post_pending() {
    const int32_t w = pending_status_word;
    if (w == 0) return;
    // Consumed whatever it holds: a script may write any value.
    pending_status_word = 0;
    // The range is checked before the negation, so the lowest integer is never negated. A word
    // refused because a priority 15 message shows is lost, as the variable is already cleared.
    if (w >= 1 && w <= STATUS_WORD_COUNT) {
        text_show_with_chime(STATUS_WORDS[w].text, 0, STATUS_WORD_TICKS, STATUS_WORD_PRIORITY, STATUS_WORDS[w].colour);
    } else if (w <= -1 && w >= -STATUS_WORD_COUNT) {
        text_show(STATUS_WORDS[-w].text, 0, STATUS_WORD_TICKS, STATUS_WORD_PRIORITY, STATUS_WORDS[-w].colour);
    }
}

void text_draw_lines() {
    // The last tick is included: 90 ticks from clock 1000 show through 1090 and go at 1091. This
    // runs before the canvas test, so messages also expire while there is nothing to draw on.
    if (message_line.showing && message_line.expiry < game_clock) text_clear_line();
    if (canvas_pixels == nullptr) return;
    const CockpitLayout layout = cockpit_layout();
    draw_field(message_line.text, message_line.palette, layout.message);
    draw_field(number_field.text, number_field.palette, layout.number);
}

// The field has no priority or expiry: it stays until it is set again or text_clear empties it.
void text_set_number(const char* text, uint16_t colour) {
    copy_text(number_field.text, sizeof number_field.text, text, SIZE_MAX);
    text_make_palette(&number_field.palette, colour);
}

void text_draw_in_monitor(const char* text, uint16_t colour, int b, int c) {
    if (canvas_pixels == nullptr || text == nullptr) return;
    const CockpitLayout layout = cockpit_layout();
    text_make_palette(&monitor_palette, colour);
    text_select_palette(&monitor_palette);
    char line[MONITOR_LINE_BYTES];
    copy_text(line, sizeof line, text, SIZE_MAX);
    // The offsets are in units of the layout's text scale, not in pixels. The box is not filled
    // first, so only the glyph cells are overwritten.
    draw_text(line, layout.monitor.x + layout.monitor_text_scale * b, layout.monitor.y + layout.monitor_text_scale * c,
              layout.monitor);
}

void text_clear() {
    message_line.showing = 0;
    message_line.priority = 0;
    message_line.expiry = 0;
    message_line.text[0] = '\0';
    number_field.text[0] = '\0';
    pending_status_word = 0;
}

void text_shutdown_hook() {
    // The glyph layer lets go of the font before its record is freed.
    glyph_font_clear();
    if (font_record != nullptr) mem_free(font_record);
    font_record = nullptr;
}

// For use only when no record is held, since dropping the pointer leaves a held one without an
// owner.
void text_forget_font() {
    glyph_font_clear();
    font_record = nullptr;
}

void text_make_palette(FontPalette* palette, uint16_t colour) {
    palette->entry[0] = 0;
    palette->entry[1] = scaled_channels(colour, 1);
    palette->entry[2] = scaled_channels(colour, 2);
    palette->entry[3] = static_cast<uint16_t>(colour & 0x7FFF);
    // Converts in place, so the shades must be worked out as 15-bit colours first: 0x7C00 gives 0,
    // 0x2800, 0x5000 and 0x7C00.
    colour_convert_buffer(palette->entry, FONT_PALETTE_SHADES);
}

void text_select_palette(const FontPalette* palette) { current_palette = palette; }

void text_select_box(const ScreenBox* box) { current_box = box; }

void text_draw_glyph(int32_t x, int32_t y, int ch) {
    const uint8_t* font = glyph_font();
    // Codes 128 to 255 fold onto 0 to 127.
    const int index = glyph_index(ch & 0x7F);
    if (font == nullptr || index < 0 || current_palette == nullptr || canvas_pixels == nullptr) return;
    // Glyphs are stored one after another, one byte a pixel, so the index is scaled by the area of
    // a glyph.
    const uint8_t* glyph = font + index * glyph_size().width * glyph_size().height;
    const ScreenBox screen = {0, 0, build->screen_width, build->screen_height};
    const ScreenBox& box = current_box != nullptr ? *current_box : screen;
    // The 8-bit builds' palette holds four index bytes at its start.
    if (build->pixel_bytes == PIXELS_16) draw_shaded_glyph(x, y, glyph, box, current_palette->entry);
    else draw_shaded_glyph(x, y, glyph, box, reinterpret_cast<const uint8_t*>(current_palette->entry));
}
