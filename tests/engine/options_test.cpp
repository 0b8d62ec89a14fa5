/*
 * Checks how an option string is cut into words, how the words become OptionValues, and which
 * words end the process. Split owns the text buffer and the word table that options_split fills;
 * parse passes both on to options_parse. Word 0 stays null, so real words start at index 1.
 */
#include "engine/config/options.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The words are checked as pointers into text, so they are valid only as long as this object. A
// copy would have its own text but still point into the first one's.
struct Split {
    std::vector<char> text;
    char* words[OPTION_WORD_SLOTS];
    int count;
    explicit Split(const std::string& s, size_t size = 81) : text(size, 0) {
        // At most size - 1 bytes are copied, so the last byte stays NUL even when the string is
        // too long.
        std::memcpy(text.data(), s.data(), std::min(s.size(), size - 1));
        count = options_split(text.data(), words);
    }
    std::string word(int k) const { return words[k] ? words[k] : "<null>"; }
};

TEST(OptionSplit, WordsSpacesAndLimits) {
    struct Case {
        std::string text;
        std::vector<std::string> words;
    };
    // A double space gives an empty word and a trailing space gives none. Of the 17 numbers only
    // 15 are kept, which with the null slot 0 makes a count of 16.
    const std::vector<Case> cases = {
        {"-stars 64 canyon", {"-stars", "64", "canyon"}},
        {"a  b", {"a", "", "b"}},
        {"a ", {"a"}},
        {"", {}},
        {" a", {"", "a"}},
        {"1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17",
         {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15"}},
    };
    for (const Case& c : cases) {
        Split s(c.text);
        EXPECT_EQ(s.count, static_cast<int>(c.words.size()) + 1) << c.text;
        EXPECT_EQ(s.words[0], nullptr);
        for (size_t k = 0; k < c.words.size(); ++k) EXPECT_EQ(s.word(static_cast<int>(k) + 1), c.words[k]) << c.text;
    }
}

TEST(OptionSplit, EightyBytesWithoutTerminatorEndAtTheBuffer) {
    std::string full(80, 'x');
    Split s(full, 81);  // the option string always has its 81st byte NUL
    EXPECT_EQ(s.count, 2);
    EXPECT_EQ(s.word(1).size(), 80u);
}

OptionValues parse(const std::string& text) {
    // Static so that the words outlive the call; the next call deletes them.
    static Split* s = nullptr;
    delete s;
    s = new Split(text);
    OptionValues v;
    options_parse(s->count, s->words, &v);
    return v;
}

TEST(OptionParse, ValuesFromTheWords) {
    OptionValues v = parse("-gray 40 -stars 100 -randomradar 15 demo");
    // Some numbers are adjusted, not stored as typed: 40 gives 8, 100 gives 96 and 15 gives 8.
    EXPECT_EQ(v.gray, 8);
    EXPECT_EQ(v.stars, 96);
    EXPECT_EQ(v.radar, 8);
    EXPECT_EQ(v.level, 100);
    v = parse("-level 1 alpha beta");
    EXPECT_EQ(v.level, 1);
    // With slot 0 null, the words are -level 1, "1" 2, alpha 3 and beta 4, so the later of two
    // plain words is the mission.
    EXPECT_EQ(v.mission_word, 4);
    v = parse("-level -1 m");  // a parameter is taken even with a sign
    EXPECT_EQ(v.level, 0);
    v = parse("-nuke -hellfire -levelF 50 -levelS 0 -levelL 7 -share 3 -print 9 -maxmem m");
    EXPECT_EQ(v.missile_type, 2);
    EXPECT_EQ(v.level_f, 50);
    EXPECT_EQ(v.level_s, 0);
    EXPECT_EQ(v.level_l, 7);
    EXPECT_EQ(v.share, 3);
    EXPECT_EQ(v.gray, 16);  // the default brightness
    EXPECT_FALSE(v.polish_given);
    EXPECT_FALSE(v.no_explode);
    EXPECT_FALSE(v.autopilot);
}

// The words with side effects only ask for them: the game main applies
// them after the parse.
TEST(OptionParse, SideEffectWordsAreReturnedAsValues) {
    const OptionValues v = parse("-polish 3 -noexplode -autopilot -polish 5 m");
    EXPECT_TRUE(v.polish_given);
    EXPECT_EQ(v.polish, 5);  // the later word wins
    EXPECT_TRUE(v.no_explode);
    EXPECT_TRUE(v.autopilot);
}

TEST(OptionParse, AFinalOptionWithoutItsParameterKeepsItsDefault) {
    const OptionValues v = parse("mission -level");
    EXPECT_EQ(v.level, 100);
    EXPECT_EQ(v.mission_word, 1);
}

TEST(OptionParse, ParseDecimal) {
    EXPECT_EQ(parse_decimal("12ab"), 12u);
    EXPECT_EQ(parse_decimal("-5"), 0u);
    EXPECT_EQ(parse_decimal(""), 0u);
    EXPECT_EQ(parse_decimal("4294967297"), 1u);  // modulo 2^32
}

TEST(OptionParseDeath, BadWordsEndTheProcessWithMinusOne) {
    // These are a wrong-case option, an unknown one, two texts without a mission word, and three
    // mission words with path characters. An exit code of -1 is seen as 255, its low eight bits.
    const char* cases[] = {"-Stars 5 demo", "-bogus demo", "-level 3", "", "..\\x", "a/b", "c:demo"};
    for (const char* text : cases) {
        EXPECT_EXIT(parse(text), ::testing::ExitedWithCode(255), "") << text;
    }
}

TEST(OptionParse, MissionWordSafety) {
    EXPECT_TRUE(options_mission_word_is_safe("canyon"));
    EXPECT_TRUE(options_mission_word_is_safe("a.b"));
    // A single dot is allowed, two in a row are not.
    EXPECT_FALSE(options_mission_word_is_safe("a..b"));
    EXPECT_FALSE(options_mission_word_is_safe("x\\y"));
}

}  // namespace
