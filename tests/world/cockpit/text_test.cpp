// The message line, the status words, "Ctxt" records, the number field,
// the font record and the four-shade glyphs, drawn into a guarded screen.
#include "world/cockpit/text.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "engine/build/build_settings.h"
#include "engine/display/canvas.h"
#include "engine/flags/shell_flags.h"
#include "engine/memory/mem.h"
#include "render/colour/colour.h"
#include "render/draw2d/glyph.h"
#include "tests/support/effects_heard.h"
#include "tests/support/mission_fixture.h"
#include "tests/support/screen_canvas.h"
#include "tests/support/world_fixture.h"
#include "world/cockpit/cockpit_layout.h"
#include "world/cockpit/hud.h"

namespace {

// A font whose glyph g is all shade (g % 4) except a rim of shade 3, so
// each glyph's cells tell which shades reach the screen.
Bytes test_font(int w, int h) {
    Bytes font(static_cast<size_t>(GLYPH_COUNT * w * h));
    for (int g = 0; g < GLYPH_COUNT; ++g)
        for (int i = 0; i < w * h; ++i) {
            const bool rim = i < w || i % w == 0;
            font[static_cast<size_t>(g * w * h + i)] = static_cast<uint8_t>(rim ? 3 : g % 4);
        }
    return font;
}

Bytes text_action(int32_t priority, uint32_t keep, int32_t duration, uint32_t r, uint32_t g, uint32_t b) {
    Bytes a;
    for (uint32_t w : {0u, static_cast<uint32_t>(priority), keep, static_cast<uint32_t>(duration), r, g, b})
        append_le32(a, w);
    return a;
}

Bytes text_body(const std::string& text, bool zero = true) {
    Bytes t(text.begin(), text.end());
    if (zero) t.push_back(0);
    return t;
}

class Text : public ::testing::Test {
protected:
    void SetUp() override {
        display_rgb565 = 0;  // colours as they are, unless a test says otherwise
        engine_fixture_reset();
        game_clock = 1000;
    }
    void TearDown() override {
        hud_shutdown();
        display_rgb565 = 0;
        engine_fixture_teardown();
    }
    static std::string line() { return message_line.text; }
    static void load_font() {
        const GlyphSize s = glyph_size();
        text_set_font(make_record("2fnt", 0, 0, "", test_font(s.width, s.height)));
    }
};

TEST_F(Text, PriorityDecidesWhichTextShows) {
    struct Step {
        const char* text;
        int keep;
        int duration;
        int priority;
        int advance;  // ticks before the step (the line is then checked for expiry)
        const char* shown;
    };
    const Step steps[] = {
        {"NINE", 0, 100, 9, 0, "NINE"},
        {"FIVE", 0, 100, 5, 0, "NINE"},          // lower: refused
        {"NINE TOO", 0, 100, 9, 0, "NINE TOO"},  // equal: replaces
        {"FIVE", 0, 100, 5, 101, "FIVE"},        // the line expired: anything goes
        {"", 0, 0, 15, 0, ""},                   // empty at 15 empties the line...
        {"ZERO", 0, 100, 0, 0, "ZERO"},          // ...and keeps nothing out
        {"TWENTY", 0, 100, 20, 0, "TWENTY"},     // counts as 15
        {"FOURTEEN", 0, 100, 14, 0, "TWENTY"},
        {"MINUS", 0, 100, -1, 0, "MINUS"},  // taken as a huge unsigned priority: 15
        {"FIFTEEN", 0, 100, 15, 0, "FIFTEEN"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.text);
        game_clock += s.advance;
        text_draw_lines();
        text_show(s.text, s.keep, s.duration, s.priority, 0x7FFF);
        EXPECT_EQ(line(), s.shown);
        EXPECT_EQ(message_line.showing, s.shown[0] != '\0');
    }
    EXPECT_EQ(message_line.priority, MESSAGE_PRIORITY_MAX);
}

TEST_F(Text, ExpiryNeverOrKeptFromTheTextReplaced) {
    text_show("FOREVER", 0, -1, 3, 0x7FFF);
    EXPECT_EQ(message_line.expiry, MESSAGE_NEVER_EXPIRES);
    game_clock = 0x7FFFFFF0;
    text_draw_lines();
    EXPECT_EQ(line(), "FOREVER");

    game_clock = 1000;
    text_show("FIRST", 0, 50, 3, 0x7FFF);
    text_show("KEPT", 1, 5, 3, 0x7FFF);
    EXPECT_EQ(message_line.expiry, 1050);
    game_clock = 1050;
    text_draw_lines();
    EXPECT_EQ(line(), "KEPT");
    game_clock = 1051;
    text_draw_lines();
    EXPECT_EQ(line(), "");
    EXPECT_EQ(message_line.showing, 0);
    // A duration far beyond the clock's range never wraps into the past.
    game_clock = 0x7FFFFF00;
    text_show("LATE", 0, 0x7FFFFFFF, 3, 0x7FFF);
    EXPECT_EQ(message_line.expiry, MESSAGE_NEVER_EXPIRES);
}

TEST_F(Text, LongTextsAreCutToTheirFields) {
    const std::string long_text(300, 'A');
    text_show(long_text.c_str(), 0, 10, 1, 0x7FFF);
    EXPECT_EQ(line(), std::string(15, 'A'));
    text_set_number("123456789012", 0x03E0);
    EXPECT_STREQ(number_field.text, "1234567");
}

TEST_F(Text, StatusWordsShowForNinetyTicksAtPriorityFourteen) {
    EffectsHeard heard;
    pending_status_word = -27;
    text_post_pending();
    EXPECT_EQ(line(), "OFF PATH");
    EXPECT_EQ(message_line.expiry, game_clock + STATUS_WORD_TICKS);
    EXPECT_EQ(message_line.priority, 14u);
    EXPECT_EQ(pending_status_word, 0);
    EXPECT_TRUE(heard.take().empty());

    pending_status_word = 28;
    text_post_pending();
    EXPECT_EQ(line(), "O2 LOADED");
    EXPECT_EQ(heard.take(), std::vector<int>{MESSAGE_CHIME});

    // A line of priority 15 keeps the word out; the request is still used up.
    text_show("URGENT", 0, 500, 15, 0x7FFF);
    pending_status_word = 1;
    text_post_pending();
    EXPECT_EQ(line(), "URGENT");
    EXPECT_EQ(pending_status_word, 0);
    EXPECT_EQ(heard.take(), std::vector<int>{MESSAGE_CHIME});
}

// Scripts write the pending word: a value without a word is dropped
// unshown and silent, never read past the table.
TEST_F(Text, StatusWordsOutsideTheTableAreConsumedAndIgnored) {
    EffectsHeard heard;
    text_show("BEFORE", 0, 500, 1, 0x7FFF);
    for (const int32_t w : {30, -30, 32, 100000, INT32_MAX, INT32_MIN, -INT32_MAX}) {
        SCOPED_TRACE(w);
        pending_status_word = w;
        text_post_pending();
        EXPECT_EQ(pending_status_word, 0);
        EXPECT_EQ(line(), "BEFORE");
    }
    EXPECT_TRUE(heard.take().empty());
    for (int32_t w = 1; w <= STATUS_WORD_COUNT; ++w) {
        pending_status_word = -w;
        text_post_pending();
        EXPECT_EQ(line(), STATUS_WORDS[w].text) << w;
    }
}

TEST_F(Text, ACtxtRecordShowsItsTextForSixTicksAUnitWithTheChime) {
    EffectsHeard heard;
    Bytes payload = item_bytes("tACT", 9, text_action(4, 0, 99, 1, 1, 1));  // another record's items
    for (const Bytes& b :
         {item_bytes("tEXT", 9, text_body("NOT THIS")), item_bytes("tACT", 7, text_action(6, 0, 10, 31, 2, 3)),
          item_bytes("tEXT", 7, text_body("HELLO"))}) {
        payload.insert(payload.end(), b.begin(), b.end());
    }
    text_show_chunk(make_record("Ctxt", 7, 0, "", payload));
    EXPECT_EQ(line(), "HELLO");
    EXPECT_EQ(message_line.expiry, game_clock + 60);
    EXPECT_EQ(message_line.priority, 6u);
    EXPECT_EQ(heard.take(), std::vector<int>{MESSAGE_CHIME});
    // The colour (31, 2, 3) in its four shades.
    FontPalette want;
    text_make_palette(&want, 31 << 10 | 2 << 5 | 3);
    EXPECT_EQ(std::memcmp(&want, &message_line.palette, sizeof want), 0);
    EXPECT_EQ(allocated_blocks(), 0);  // freed once its text is taken
}

TEST_F(Text, ACtxtKeepTimerFlagIsAnyOfItsLow18Bits) {
    text_show("FIRST", 0, 50, 1, 0x7FFF);
    for (const uint32_t flag : {0x20000u, 1u, 0x40000u}) {
        SCOPED_TRACE(flag);
        const Bytes payload = [&] {
            Bytes p = item_bytes("tACT", 3, text_action(2, flag, 1, 0, 0, 31));
            const Bytes t = item_bytes("tEXT", 3, text_body("NEXT"));
            p.insert(p.end(), t.begin(), t.end());
            return p;
        }();
        text_show_chunk(make_record("Ctxt", 3, 0, "", payload));
        EXPECT_EQ(message_line.expiry, flag & 0x3FFFF ? 1050 : game_clock + 6);
        message_line.expiry = 1050;
    }
}

TEST_F(Text, ACtxtWithoutItsItemsOrWithShortOnesIsDropped) {
    text_show("BEFORE", 0, 500, 1, 0x7FFF);
    const Bytes act = item_bytes("tACT", 5, text_action(9, 0, 10, 31, 31, 31));
    const Bytes txt = item_bytes("tEXT", 5, text_body("AFTER"));
    Bytes short_act = item_bytes("tACT", 5, Bytes(20, 0));
    short_act.insert(short_act.end(), txt.begin(), txt.end());
    Bytes other_id = item_bytes("tACT", 6, text_action(9, 0, 10, 31, 31, 31));
    other_id.insert(other_id.end(), txt.begin(), txt.end());
    for (const Bytes& payload : {act, txt, short_act, other_id, Bytes{}}) {
        text_show_chunk(make_record("Ctxt", 5, 0, "", payload));
        EXPECT_EQ(line(), "BEFORE");
    }
    EXPECT_EQ(allocated_blocks(), 0);
}

// A "tEXT" without its zero ends with its item, not with whatever follows.
TEST_F(Text, ACtxtTextWithoutItsZeroEndsWithItsItem) {
    Bytes payload = item_bytes("tACT", 2, text_action(9, 0, 10, 31, 31, 31));
    const Bytes text = item_bytes("tEXT", 2, text_body("ABCDEFG", false));
    const Bytes after = item_bytes("Junk", 2, text_body("ZZZZZZZZZZZZZZZZZZZZ"));
    payload.insert(payload.end(), text.begin(), text.end());
    payload.insert(payload.end(), after.begin(), after.end());
    text_show_chunk(make_record("Ctxt", 2, 0, "", payload));
    EXPECT_EQ(line(), "ABCDEFG");
}

TEST_F(Text, AFontTooShortLeavesTheOneBeforeAndTheOldRecordGoes) {
    load_font();
    const uint8_t* first = glyph_font();
    ASSERT_NE(first, nullptr);
    const int blocks = allocated_blocks();
    text_set_font(make_record("2fnt", 0, 0, "", Bytes(38 * 140 - 1, 3)));
    EXPECT_EQ(glyph_font(), first);
    EXPECT_EQ(allocated_blocks(), blocks);
    load_font();
    EXPECT_NE(glyph_font(), first);
    EXPECT_EQ(allocated_blocks(), blocks);  // the first record was freed
    text_shutdown_hook();
    EXPECT_EQ(glyph_font(), nullptr);
    EXPECT_EQ(allocated_blocks(), 0);
}

TEST_F(Text, ThePaletteHoldsBlackAThirdTwoThirdsAndTheColour) {
    for (const int rgb565 : {0, 1}) {
        display_rgb565 = rgb565;
        FontPalette p;
        text_make_palette(&p, 31 << 10 | 9 << 5 | 2);
        const uint16_t want[4] = {0, 10 << 10 | 3 << 5 | 0, 20 << 10 | 6 << 5 | 1, 31 << 10 | 9 << 5 | 2};
        for (int k = 0; k < 4; ++k) EXPECT_EQ(p.entry[k], colour_to_display(want[k])) << rgb565 << " " << k;
    }
}

// "GREAT!" in a wide build: five glyphs 12 pixels apart and, for the '!'
// without a glyph, a black cell; lower case draws the capitals.
TEST_F(Text, TheLineShowsItsGlyphsInTheirShades) {
    ScreenCanvas screen(0x1234);
    load_font();
    const CockpitLayout lay = cockpit_layout();
    text_show("GrEAT!", 0, 100, 1, 0x7FFF);
    text_draw_lines();
    const ScreenBox& box = lay.message;
    const char* word = "GREAT";
    for (int i = 0; i < 5; ++i) {
        const int g = word[i] - 'A';
        const uint16_t inner[4] = {0, 10 << 10 | 10 << 5 | 10, 20 << 10 | 20 << 5 | 20, 0x7FFF};
        EXPECT_EQ(screen.at(box.x + 12 * i, box.y), 0x7FFF) << i;  // the rim: shade 3
        EXPECT_EQ(screen.at(box.x + 12 * i + 5, box.y + 7), inner[g % 4]) << i;
    }
    EXPECT_EQ(screen.count_not(box.x + 60, box.y, 10, 14, 0), 0);  // '!' has no glyph: the cleared box
    EXPECT_EQ(screen.count_not(box.x + 10, box.y, 2, 14, 0), 0);   // the gap between cells
    EXPECT_TRUE(screen.guards_intact());
}

// Texts longer than their boxes stop at the box's edge; glyph bytes above
// 3 still pick one of the four shades.
TEST_F(Text, GlyphsAreClippedToTheirBoxesAndShadesMaskedToFour) {
    for (const int b : {0, 1}) {
        build_select_index(b);
        engine_fixture_reset();
        build_select_index(b);
        hud_init();
        ScreenCanvas screen(0x1234);
        const GlyphSize s = glyph_size();
        Bytes font = test_font(s.width, s.height);
        for (size_t i = 0; i < font.size(); i += 3) font[i] = static_cast<uint8_t>(0xF0 | (font[i] & 3));
        text_set_font(make_record("2fnt", 0, 0, "", font));
        const CockpitLayout lay = cockpit_layout();
        text_show("WWWWWWWWWWWWWWW", 0, 100, 1, 0x7FFF);
        text_set_number("8888888", 0x7FFF);
        text_draw_lines();
        const ScreenBox& m = lay.message;
        const ScreenBox& n = lay.number;
        int outside = 0;
        for (int y = 0; y < build->screen_height; ++y)
            for (int x = 0; x < build->screen_width; ++x) {
                const bool in_m = x >= m.x && x < m.x + m.width && y >= m.y && y < m.y + m.rows;
                const bool in_n = x >= n.x && x < n.x + n.width && y >= n.y && y < n.y + n.rows;
                outside += !in_m && !in_n && screen.at(x, y) != 0x1234;
            }
        EXPECT_EQ(outside, 0) << build->program_name;
        for (int y = m.y; y < m.y + m.rows; ++y)
            for (int x = m.x; x < m.x + m.width; ++x) {
                const uint16_t p = screen.at(x, y);
                ASSERT_TRUE(p == 0 || p == 0x7FFF || p == (10 << 10 | 10 << 5 | 10) || p == (20 << 10 | 20 << 5 | 20))
                    << x << "," << y << " " << p;
            }
        // The last cell that fits shows its glyph's rim at the box's edge.
        EXPECT_EQ(screen.at(m.x + m.width - 1, m.y), 0x7FFF) << build->program_name;
        EXPECT_TRUE(screen.guards_intact());
        hud_shutdown();
    }
}

TEST_F(Text, MonitorTextStaysInsideTheMonitor) {
    ScreenCanvas screen(0x1234);
    load_font();
    const ScreenBox mon = cockpit_layout().monitor;
    text_draw_in_monitor("GOALS  123456789/987654321", 0x25B9, 2, 5);
    text_draw_in_monitor("LOW", 0x25B9, 2, 45);  // its lower rows fall below the monitor
    EXPECT_EQ(screen.count_not_outside(mon.x, mon.y, mon.width, mon.rows, 0x1234), 0);
    EXPECT_EQ(screen.at(mon.x + 4, mon.y + 10), colour_to_display(0x25B9));
    EXPECT_NE(screen.count_not(mon.x, mon.y + mon.rows - 6, mon.width, 6, 0x1234), 0);
    EXPECT_TRUE(screen.guards_intact());
}

TEST_F(Text, NothingIsDrawnWithoutAFontOrACanvas) {
    text_show("ABC", 0, 100, 1, 0x7FFF);
    text_draw_lines();  // no canvas: only the expiry
    ScreenCanvas screen(0x1234);
    text_draw_lines();
    const ScreenBox box = cockpit_layout().message;
    EXPECT_EQ(screen.count_not(box.x, box.y, box.width, box.rows, 0), 0);  // the box is cleared, no glyphs
}

}  // namespace
