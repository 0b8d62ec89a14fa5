// The error message box's layout, picture and answers, as both backends'
// boxes use them.
#include "platform/common/dialog/message_box.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using plat::DialogControl;
using plat::DialogState;
using plat::MessageBoxKey;
using plat::MessageBoxMouse;

// Returns a reference into s, so s must outlive it. When the id is missing the test is marked
// failed, and a static empty control keeps the returned reference valid.
const DialogControl& control(const DialogState& s, int id) {
    for (const DialogControl& c : s.controls) {
        if (c.id == id) return c;
    }
    static const DialogControl none;
    ADD_FAILURE() << "no control " << id;
    return none;
}

// Relies on the layout putting the text first, with the button at index 1, where the focus is
// expected.
const DialogControl& text_of(const DialogState& s) { return s.controls.front(); }
const DialogControl& ok_of(const DialogState& s) { return control(s, plat::MESSAGE_BOX_OK_ID); }

void expect_inside(const DialogState& s, const DialogControl& c) {
    EXPECT_GE(c.x, 0);
    EXPECT_GE(c.y, 0);
    EXPECT_LE(c.x + c.width, s.width);
    EXPECT_LE(c.y + c.height, s.height);
}

TEST(MessageBoxLayout, PutsTheTextBesideTheSignAndOkCentredBelow) {
    // With no space to break at, this stays on one line, and the text's width is held to the
    // maximum.
    const std::string long_text(2000, 'x');  // one word wider than any line
    const struct {
        const char* what;
        std::string text;
        // The height in lines expected after wrapping. Three words of 60 letters take a line each,
        // 300 line breaks are cut to the maximum, and an empty text still takes one line.
        int lines;
    } cases[] = {
        {"one line", "Bad timeBeginPeriod", 1},
        {"two paragraphs", "Brasslark Vellicor must be installed\nbefore you can play the game.", 2},
        {"wrapped", std::string(60, 'w') + " " + std::string(60, 'w') + " " + std::string(60, 'w'), 3},
        {"cut after its last line", std::string(300, '\n'), plat::MESSAGE_BOX_TEXT_MAX_LINES},
        {"a word too wide for a line", long_text, 1},
        {"empty", "", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const DialogState s = plat::message_box_layout("Brasslark (Game) Error", c.text.c_str());
        const DialogControl& text = text_of(s);
        const DialogControl& ok = ok_of(s);
        EXPECT_EQ(text.kind, plat::DialogItemKind::Static);
        EXPECT_EQ(ok.kind, plat::DialogItemKind::DefaultPushButton);
        EXPECT_EQ(ok.text, "OK");
        EXPECT_EQ(s.focus, 1);  // the button
        expect_inside(s, text);
        expect_inside(s, ok);
        EXPECT_LE(text.width, plat::MESSAGE_BOX_TEXT_MAX_WIDTH);
        // The text starts to the right of a margin, the sign and a second margin.
        EXPECT_GE(text.x, 2 * plat::MESSAGE_BOX_MARGIN + plat::MESSAGE_BOX_ICON_SIZE);
        EXPECT_EQ(text.height, std::max(c.lines * plat::FONT_LINE_HEIGHT, 1));
        EXPECT_GT(ok.y, text.y + text.height - 1);
        EXPECT_GT(ok.y, plat::MESSAGE_BOX_MARGIN + plat::MESSAGE_BOX_ICON_SIZE);
        // This is the left gap minus the right gap. An odd remainder cannot be split evenly, so a
        // difference of one pixel is allowed.
        EXPECT_LE(std::abs(2 * ok.x + ok.width - s.width), 1);  // centred
        EXPECT_EQ(s.height, ok.y + ok.height + plat::MESSAGE_BOX_MARGIN);
    }
}

TEST(MessageBoxLayout, AShortTextSitsLevelWithTheSignAndALongCaptionWidensTheBox) {
    const DialogState s = plat::message_box_layout("x", "No interrupts!");
    const DialogControl& text = text_of(s);
    // Compares twice the middle of the text with twice the middle of the sign, which avoids
    // halving odd numbers.
    EXPECT_LE(std::abs(2 * text.y + text.height - (2 * plat::MESSAGE_BOX_MARGIN + plat::MESSAGE_BOX_ICON_SIZE)), 1);
    const std::string caption(120, 'C');
    // Only the caption differs from the box above, so it alone must account for the extra width.
    EXPECT_GT(plat::message_box_layout(caption.c_str(), "No interrupts!").width, s.width);
}

TEST(MessageBoxPaint, DrawsTheErrorSignOnTheFace) {
    const DialogState s = plat::message_box_layout("Brasslark (Game) Error", "Bad timeBeginPeriod");
    plat::Pixmap p;
    plat::message_box_paint(s, &p);
    ASSERT_EQ(p.width, s.width);
    ASSERT_EQ(p.height, s.height);
    const auto at = [&](int x, int y) { return p.xrgb[static_cast<size_t>(y * p.width + x)]; };
    const int m = plat::MESSAGE_BOX_MARGIN, half = plat::MESSAGE_BOX_ICON_SIZE / 2;
    // The background is sampled from the picture itself, near a corner where nothing is drawn, so
    // the test does not fix its colour.
    const uint32_t face = at(1, 1);
    EXPECT_EQ(at(m, m), face);                     // the sign's square corner is outside the disc
    EXPECT_EQ(at(m + half, m + half), 0xFFFFFFu);  // the cross's middle
    EXPECT_EQ(at(m + half, m + 3), 0xE00000u);     // red between the cross's arms
    EXPECT_EQ(at(m + half, m), 0x800000u);         // the rim
    // Some text is drawn beside it.
    const DialogControl& text = text_of(s);
    // Counts black pixels within the text's rectangle. The limit of 20 only proves that letters
    // were drawn, not which ones.
    int ink = 0;
    for (int y = text.y; y < text.y + text.height; ++y) {
        for (int x = text.x; x < text.x + text.width; ++x) ink += at(x, y) == 0 ? 1 : 0;
    }
    EXPECT_GT(ink, 20);
}

enum class Step { KeyDown, KeyUp, Repeat, Press, Release, Move };

// The defaults let a mouse step on the button be written as its step alone. Mouse steps ignore the
// key, so {} stands in that place when only on_button is to be set.
struct Input {
    Step step;
    MessageBoxKey key = MessageBoxKey::Other;
    bool on_button = true;  // where the pointer is for a mouse step
};

TEST(MessageBoxInput, EnterEscSpaceAndAClickOnOkAnswerIt) {
    const struct {
        const char* what;
        std::vector<Input> inputs;
        // Enter and Esc answer on the way down, but Space and the mouse only on release. A click
        // counts when it both began and ended on the button, even if the pointer left it in
        // between. While the mouse holds the button, Enter does not answer.
        int answered_at;  // the input that answers, -1 for none
    } cases[] = {
        {"Enter", {{Step::KeyDown, MessageBoxKey::Enter}}, 0},
        {"Esc", {{Step::KeyDown, MessageBoxKey::Escape}}, 0},
        {"another key", {{Step::KeyDown, MessageBoxKey::Other}, {Step::KeyUp, MessageBoxKey::Other}}, -1},
        {"an auto-repeated Enter", {{Step::Repeat, MessageBoxKey::Enter}}, -1},
        {"Enter going up", {{Step::KeyUp, MessageBoxKey::Enter}}, -1},
        {"Space, on its release", {{Step::KeyDown, MessageBoxKey::Space}, {Step::KeyUp, MessageBoxKey::Space}}, 1},
        {"a click on OK", {{Step::Press}, {Step::Release}}, 1},
        {"a press on OK let go outside", {{Step::Press}, {Step::Move, {}, false}, {Step::Release, {}, false}}, -1},
        {"a press outside let go on OK", {{Step::Press, {}, false}, {Step::Release}}, -1},
        {"back onto OK before the release", {{Step::Press}, {Step::Move, {}, false}, {Step::Move}, {Step::Release}}, 3},
        {"Enter while the mouse holds OK", {{Step::Press}, {Step::KeyDown, MessageBoxKey::Enter}}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh box, as a press left over from the case before would
        // change the result.
        DialogState s = plat::message_box_layout("Caption", "Text");
        const DialogControl& ok = ok_of(s);
        const int in_x = ok.x + ok.width / 2, in_y = ok.y + ok.height / 2;
        int answered_at = -1;
        for (size_t i = 0; i < c.inputs.size(); ++i) {
            const Input& in = c.inputs[i];
            // The pointer is either at the middle of the button or at (1, 1), which lies above and
            // outside it.
            const int x = in.on_button ? in_x : 1, y = in.on_button ? in_y : 1;
            bool answered = false;
            switch (in.step) {
                // The last two arguments say whether the key goes down and whether this is an
                // auto-repeat.
                case Step::KeyDown: answered = plat::message_box_key(&s, in.key, true, false); break;
                case Step::KeyUp: answered = plat::message_box_key(&s, in.key, false, false); break;
                case Step::Repeat: answered = plat::message_box_key(&s, in.key, true, true); break;
                case Step::Press: answered = plat::message_box_mouse(&s, MessageBoxMouse::Down, x, y); break;
                case Step::Release: answered = plat::message_box_mouse(&s, MessageBoxMouse::Up, x, y); break;
                case Step::Move: answered = plat::message_box_mouse(&s, MessageBoxMouse::Move, x, y); break;
            }
            // Keeps the first input that answers, so an answer that comes too early is not hidden
            // by a later one.
            if (answered && answered_at < 0) answered_at = static_cast<int>(i);
        }
        EXPECT_EQ(answered_at, c.answered_at);
    }
}

TEST(MessageBoxInput, TheButtonShowsPressedWhileHeld) {
    DialogState s = plat::message_box_layout("Caption", "Text");
    const DialogControl& ok = ok_of(s);
    // Cleared so that the flag seen below can only come from the press.
    s.changed = false;
    plat::message_box_mouse(&s, MessageBoxMouse::Down, ok.x + 2, ok.y + 2);
    EXPECT_TRUE(s.pressed);
    EXPECT_TRUE(s.changed);
    // Leaving the button lifts it although the mouse is still held.
    plat::message_box_mouse(&s, MessageBoxMouse::Move, 0, 0);
    EXPECT_FALSE(s.pressed);
    // The mouse has to let go before Space is tried, so that the press seen at the end is the
    // key's own.
    plat::message_box_mouse(&s, MessageBoxMouse::Up, 0, 0);
    plat::message_box_key(&s, MessageBoxKey::Space, true, false);
    EXPECT_TRUE(s.pressed);
}

}  // namespace
