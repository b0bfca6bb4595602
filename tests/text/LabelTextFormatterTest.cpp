/*
 * Checks where a label puts its letters, how large it becomes and what it logs for letters its
 * font lacks. A table of cases compares exact positions, sizes and line counts, separate tests
 * cover missing letters and content scaling, and a random run compares placed letters with quads.
 * The label lays out its text lazily, so the tests set everything up first and then call
 * getContentSize, which runs the layout before letters or quads are read. Log lines gather in one
 * shared vector, which has to be emptied before each capture.
 */
#include "LabelTestSupport.h"

#include "stage/foundation/Log.h"
#include "stage/foundation/StringUtils.h"
#include "stage/text/Label.h"

#include <string>
#include <vector>

namespace stage {
namespace {

std::vector<std::string> g_lines;
// Copies the text, so the stored line does not depend on the buffer passed in.
void captureLog(const char* line) { g_lines.push_back(line); }

// An expected letter. The index counts into the laid-out text, line feeds included, so in "a\nb"
// the b is 2. y grows upwards from the label's bottom edge: on a single 20-point line an a with y
// offset 2 has its top at 20 - 2 = 18.
struct Placed {
    int index;
    float x;
    float y;
};

struct LayoutCase {
    const char* name;
    std::string text;
    std::function<void(Label*)> configure;
    std::string laidOut;           // the text after wrapping
    std::vector<Placed> letters;   // top-left corners, points
    // Width comes from advances, not visible cells: "ba" gives 12 + 10 = 22, and an additional
    // kerning of 2 counts after the last letter too, giving 26. A side fixed through setDimensions
    // is reported as set.
    Size contentSize;
    // Includes lines cut off by a fixed height. With height 30, the b of "a\nb" would span 8 down
    // to -2, so it is not placed and adds no width, yet the count stays 2.
    int lines;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name on failure instead
// of raw bytes.
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

void noSettings(Label*) {}

// Letters of the layout font (LabelTestSupport.h): a = advance 10, x offset 1; b = 12,
// offset 0; a->b kerning -3; space 5; W 60; U+4E00 10; line height 20.
const std::vector<LayoutCase>& layoutCases() {
    // Built on the first call, so the test registration below does not depend on the order in
    // which statics are initialised.
    static const std::vector<LayoutCase> cases = {
        {"OneLineWithoutKerning", "ba", noSettings, "ba", {{0, 0, 18}, {1, 13, 18}}, Size(22, 20), 1},
        {"KerningMovesTheSecondLetterOfThePair", "ab", noSettings, "ab", {{0, 1, 18}, {1, 7, 18}}, Size(19, 20), 1},
        {"AdditionalKerningBetweenLetters", "ba", [](Label* l) { l->setAdditionalKerning(2); }, "ba",
         {{0, 0, 18}, {1, 15, 18}}, Size(26, 20), 1},
        {"LineFeed", "a\nb", noSettings, "a\nb", {{0, 1, 38}, {2, 0, 18}}, Size(12, 40), 2},
        {"LineHeight", "a\nb", [](Label* l) { l->setLineHeight(30); }, "a\nb", {{0, 1, 58}, {2, 0, 28}},
         Size(12, 60), 2},
        {"ClosingLineFeedAddsNoLine", "ab\n", noSettings, "ab\n", {{0, 1, 18}, {1, 7, 18}}, Size(19, 20), 1},
        {"FixedHeightCutsTheText", "a\nb", [](Label* l) { l->setDimensions(0, 30); }, "a\nb", {{0, 1, 28}},
         Size(10, 30), 2},
        {"VerticalTop", "a\nb", [](Label* l) { l->setDimensions(0, 100); }, "a\nb", {{0, 1, 98}, {2, 0, 78}},
         Size(12, 100), 2},
        {"VerticalCentre", "a\nb",
         [](Label* l) {
             // The two lines take 40 of 100 points, so centring moves them down by (100 - 40) / 2
             // = 30: the a goes from 98 to 68.
             l->setDimensions(0, 100);
             l->setVerticalAlignment(TextVAlignment::CENTER);
         },
         "a\nb", {{0, 1, 68}, {2, 0, 48}}, Size(12, 100), 2},
        {"VerticalBottom", "a\nb",
         [](Label* l) {
             // All 60 spare points go above the text, so the a drops from 98 to 38.
             l->setDimensions(0, 100);
             l->setVerticalAlignment(TextVAlignment::BOTTOM);
         },
         "a\nb", {{0, 1, 38}, {2, 0, 18}}, Size(12, 100), 2},
        {"HorizontalLeftInAWideLabel", "ba", [](Label* l) { l->setDimensions(50, 0); }, "ba",
         {{0, 0, 18}, {1, 13, 18}}, Size(50, 20), 1},
        {"HorizontalCentreInAWideLabel", "ba",
         [](Label* l) {
             // Alignment measures a line to the right edge of its last visible cell, not to its
             // advance: the a ends at 13 + 8 = 21, so the shift is (50 - 21) / 2 = 14.5 rather
             // than 14. The height of 0 leaves that side to the text.
             l->setDimensions(50, 0);
             l->setHorizontalAlignment(TextHAlignment::CENTER);
         },
         "ba", {{0, 14.5f, 18}, {1, 27.5f, 18}}, Size(50, 20), 1},
        {"HorizontalRightInAWideLabel", "ba",
         [](Label* l) {
             // The same 21-point line is shifted by 50 - 21 = 29, so the a's cell ends exactly at
             // 50.
             l->setDimensions(50, 0);
             l->setHorizontalAlignment(TextHAlignment::RIGHT);
         },
         "ba", {{0, 29, 18}, {1, 42, 18}}, Size(50, 20), 1},
        {"CentredLinesWithoutALabelWidth", "ba\na",
         [](Label* l) { l->setHorizontalAlignment(TextHAlignment::CENTER); }, "ba\na",
         {{0, 0.5f, 38}, {1, 13.5f, 38}, {3, 7.5f, 18}}, Size(22, 40), 2},
        {"LineMissingItsLastLetterStillLetsLaterLinesAlign", "bz\na",
         [](Label* l) { l->setHorizontalAlignment(TextHAlignment::CENTER); }, "bz\na", {{0, 0, 38}, {3, 2.5f, 18}},
         Size(12, 40), 2},
        {"WrapAtSpaces", "ba ba ba", [](Label* l) { l->setMaxLineWidth(30); }, "ba\nba\nba",
         {{0, 0, 58}, {1, 13, 58}, {3, 0, 38}, {4, 13, 38}, {6, 0, 18}, {7, 13, 18}}, Size(22, 60), 3},
        {"WrapWithoutSpaces", "babab",
         [](Label* l) {
             // "ba" takes 22; a further b would reach 22 - 3 + 12 = 31, over 25, so a line feed is
             // inserted. Inserted feeds take up indices, which is why the last b is 6, whereas
             // WrapAtSpaces turns existing spaces into feeds and shifts nothing.
             l->setMaxLineWidth(25);
             l->setLineBreakWithoutSpace(true);
         },
         "ba\nba\nb", {{0, 0, 58}, {1, 13, 58}, {3, 0, 38}, {4, 13, 38}, {6, 0, 18}}, Size(22, 60), 3},
        {"LetterWiderThanTheLineStandsAlone", "aWa",
         [](Label* l) {
             // W needs 60 of the 25 allowed. It still gets a line of its own, and the content
             // grows to 60 wide.
             l->setMaxLineWidth(25);
             l->setLineBreakWithoutSpace(true);
         },
         "a\nW\na", {{0, 1, 58}, {2, 0, 40}, {4, 1, 18}}, Size(60, 60), 3},
        {"WrapBetweenCJKCharacters", u8"\u4E00\u4E00\u4E00", [](Label* l) { l->setMaxLineWidth(25); },
         u8"\u4E00\u4E00\n\u4E00", {{0, 0, 40}, {1, 10, 40}, {3, 0, 20}}, Size(20, 40), 2},
        {"LatinWordAfterCJKStartsAWord", u8"\u4E00ba", [](Label* l) { l->setMaxLineWidth(15); }, u8"\u4E00\nba",
         {{0, 0, 40}, {2, 0, 18}, {3, 13, 18}}, Size(22, 40), 2},
    };
    return cases;
}

class LabelLayoutTest : public test::LabelGLTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(LabelLayoutTest, PlacesLettersAndSizesTheLabel) {
    const LayoutCase& c = GetParam();
    Label* label = Label::createWithBMFont("fonts/layout.fnt", "");
    ASSERT_NE(label, nullptr);
    c.configure(label);
    // The text is set after the settings, so the layout below sees both.
    label->setString(c.text);

    const Size size = label->getContentSize();
    EXPECT_EQ(size.width, c.contentSize.width);
    EXPECT_EQ(size.height, c.contentSize.height);
    std::string laidOut;
    std::u16string utf16;
    ASSERT_TRUE(StringUtils::UTF8ToUTF16(c.laidOut, utf16));
    // Compared in UTF-16 units with inserted line feeds included: "babab" has 5 units but gives 7
    // once wrapped.
    EXPECT_EQ(label->getStringLength(), static_cast<int>(utf16.length()));
    EXPECT_EQ(label->getStringNumLines(), c.lines);

    const auto& letters = label->getLettersInfo();
    int valid = 0;
    // Line feeds, missing letters and cut-off letters have no valid definition, so equal counts
    // also show that nothing unexpected was placed.
    for (int i = 0; i < label->getLetterCount(); ++i)
        if (letters[i].definition.isValid) ++valid;
    EXPECT_EQ(valid, static_cast<int>(c.letters.size()));
    for (const Placed& p : c.letters) {
        // Stops the test before an index past the laid-out letters is read.
        ASSERT_LT(p.index, label->getLetterCount());
        EXPECT_TRUE(letters[p.index].definition.isValid) << "letter " << p.index;
        EXPECT_EQ(letters[p.index].position.x, p.x) << "letter " << p.index;
        EXPECT_EQ(letters[p.index].position.y, p.y) << "letter " << p.index;
    }
    // Every valid letter has a quad; nothing else does.
    EXPECT_EQ(label->getTextureAtlas()->getTotalQuads(), valid);
}

// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, LabelLayoutTest, ::testing::ValuesIn(layoutCases()),
                         [](const ::testing::TestParamInfo<LayoutCase>& info) { return info.param.name; });

class LabelFormatterTest : public test::LabelGLTest {};

TEST_F(LabelFormatterTest, MissingLettersAreLoggedAndSkipped) {
    Label* label = Label::createWithBMFont("fonts/layout.fnt", "azb");
    ASSERT_NE(label, nullptr);
    // Emptied after creation, so that only lines logged by the layout in getContentSize are
    // counted.
    g_lines.clear();
    setLogForwarder(captureLog);
    label->getContentSize();
    // Removed before the assertions, since a failing ASSERT returns at once and would leave the
    // capture installed for later tests.
    setLogForwarder(nullptr);
    ASSERT_EQ(g_lines.size(), 1u);
    EXPECT_EQ(g_lines[0], "WARNING: can't find letter definition in font file for letter: z\n");
    // The pen does not move for the missing letter: b follows a directly (no kerning
    // across the gap).
    EXPECT_EQ(label->getLettersInfo()[2].position.x, 10);
    EXPECT_EQ(label->getTextureAtlas()->getTotalQuads(), 2);
}

// A missing letter beyond ASCII is named whole, so the log stays UTF-8 text: one line per
// letter, a character outside the 16-bit range (two UTF-16 units) included.
TEST_F(LabelFormatterTest, MissingLettersAreNamedWholeInUTF8) {
    struct Case {
        const char* name;
        bool trueType;  // DejaVu Sans; otherwise the layout font
        std::string text;
        // In the order they are logged, one entry per character even where it takes two UTF-16
        // units.
        std::vector<std::string> letters;
    };
    const std::vector<Case> cases = {
        {"ideographs in DejaVu Sans", true, u8"K\u6D4B\u8BD5", {u8"\u6D4B", u8"\u8BD5"}},
        {"ideograph and accented letter", false, u8"a\u6D4B\u00E9b", {u8"\u6D4B", u8"\u00E9"}},
        {"beyond the 16-bit range", false, u8"a\U0001F600b", {u8"\U0001F600"}},
    };
    const std::string prefix = "WARNING: can't find letter definition in font file for letter: ";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Label* label = c.trueType ? Label::createWithTTF(c.text, test::dejaVuSans(), 18)
                                  : Label::createWithBMFont("fonts/layout.fnt", c.text);
        ASSERT_NE(label, nullptr);
        g_lines.clear();
        setLogForwarder(captureLog);
        label->getContentSize();
        setLogForwarder(nullptr);
        // Must hold before the loop, which indexes the expected letters by the number of captured
        // lines.
        ASSERT_EQ(g_lines.size(), c.letters.size());
        for (size_t i = 0; i < g_lines.size(); ++i) {
            EXPECT_GT(StringUtils::getCharacterCountInUTF8String(g_lines[i]), 0) << "not UTF-8: " << g_lines[i];
            EXPECT_EQ(g_lines[i], prefix + c.letters[i] + "\n");
        }
    }
}

TEST_F(LabelFormatterTest, ContentScaleDividesPixelsIntoPoints) {
    Director::getInstance()->setContentScaleFactor(2.0f);
    // Drops font data cached under the previous factor, so the label loads the font with a factor
    // of 2.
    FontFNT::purgeCachedData();
    Label* label = Label::createWithBMFont("fonts/layout.fnt", "ba");
    ASSERT_NE(label, nullptr);
    // The unscaled "ba" is 22 x 20 with its a at 13; halved, that is 11 x 10 and 6.5.
    EXPECT_EQ(label->getContentSize().width, 11);
    EXPECT_EQ(label->getContentSize().height, 10);
    EXPECT_EQ(label->getLettersInfo()[1].position.x, 6.5f);
}

}  // namespace
}  // namespace stage

namespace stage {
namespace {

// Many texts of the font's letters, missing letters, spaces and line feeds under random
// widths, heights and alignments: the layout stays within its text (the sanitizers watch
// the indices) and gives every placed letter one quad.
TEST_F(LabelFormatterTest, RandomTextsKeepLettersAndQuadsInStep) {
    const std::vector<std::string> pieces = {"a", "b", " ", "\n", "W", u8"\u4E00", "z", "  ", "\n\n"};
    // A fixed seed keeps the sequence repeatable, so a failing text comes up again on the next
    // run.
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t bound) {
        seed = seed * 1103515245u + 12345u;
        // The low bits of such a generator repeat after short periods, so they are shifted out
        // before the remainder is taken. Results run from 0 to bound - 1.
        return (seed >> 8) % bound;
    };
    // One label serves all rounds, so each layout also has to replace whatever the previous,
    // perhaps longer, text left behind.
    Label* label = Label::createWithBMFont("fonts/layout.fnt", "");
    ASSERT_NE(label, nullptr);
    // The missing letters' log lines are expected here.
    setLogForwarder([](const char*) {});
    for (int round = 0; round < 400; ++round) {
        std::string text;
        // Counts pieces, not characters, as some pieces hold two; 0 gives an empty text.
        const uint32_t length = next(24);
        for (uint32_t i = 0; i < length; ++i) text += pieces[next(static_cast<uint32_t>(pieces.size()))];
        // Each side is fixed in about a third of the rounds, at times below the 20 points a single
        // line needs.
        label->setDimensions(next(3) == 0 ? next(80) : 0, next(3) == 0 ? next(80) : 0);
        // Mostly narrower than the 60-point W, so letters wider than their line come up often.
        label->setMaxLineWidth(next(70));
        label->setLineBreakWithoutSpace(next(2) == 1);
        label->setAlignment(static_cast<TextHAlignment>(next(3)), static_cast<TextVAlignment>(next(3)));
        label->setString(text);
        label->getContentSize();

        ASSERT_LE(label->getLetterCount(), label->getStringLength()) << text;
        int valid = 0;
        for (int i = 0; i < label->getLetterCount(); ++i)
            if (label->getLettersInfo()[i].definition.isValid) ++valid;
        ASSERT_EQ(label->getTextureAtlas()->getTotalQuads(), valid) << text;
    }
    setLogForwarder(nullptr);
}

}  // namespace
}  // namespace stage
