/*
 * Checks how bitmap font descriptions are parsed and cached. Each test writes a description, as
 * text or as binary blocks, into a temporary directory and loads it either directly through
 * BMFontConfiguration::create or through the cache of FNTConfigLoadFile. The parsed result is then
 * compared with known numbers or, reduced to plain sorted containers, with a second configuration.
 * Damaged input must give null, except where the characters were complete before the damage.
 */
#include "TextTestSupport.h"

#include "stage/text/BMFontConfiguration.h"
#include "stage/text/FontFNT.h"

#include <map>

namespace stage {
namespace {

using test::BMFontDescription;

// Search paths include the test's own directory, so a test can load by a short name as well as by
// a full path.
class BMFontConfigurationTest : public test::TextGLTest {
protected:
    void SetUp() override {
        TextGLTest::SetUp();
        FileUtils::getInstance()->addSearchPath(dir.path(), true);
    }
    void TearDown() override {
        // Cached data goes before the base class tears down its own set-up, so that one test's
        // fonts are not left for the next.
        FontFNT::purgeCachedData();
        TextGLTest::TearDown();
    }

    // The path comes back even when writing failed: gtest's fatal ASSERT macros need a void
    // function, so the failure is only recorded here and the load that follows fails too.
    std::string write(const std::string& name, const std::string& bytes) {
        EXPECT_TRUE(test::writeFile(dir.file(name), bytes));
        return dir.file(name);
    }

    // A member, so the directory exists before SetUp and outlives TearDown. gtest builds a new
    // fixture for each test, which gives each its own directory.
    test::TempDir dir;
};

// What a configuration holds, in a comparable shape.
struct Contents {
    // Keyed by character id; the values are x, y, width, height, x offset, y offset and advance,
    // in that order.
    std::map<unsigned int, std::vector<float>> chars;
    std::map<int, int> kerning;
    int commonHeight;
    std::vector<int> padding;
    std::string atlasName;
};

// Sorted maps make the comparison independent of the order in which a configuration holds its
// entries. Should an id occur twice, the later definition replaces the earlier one.
Contents contentsOf(const BMFontConfiguration& c) {
    Contents out;
    for (const _BMFontDef& d : c.getFontDefDictionary())
        out.chars[d.charID] = {d.rect.origin.x, d.rect.origin.y, d.rect.size.width, d.rect.size.height,
                               float(d.xOffset), float(d.yOffset), float(d.xAdvance)};
    out.kerning.insert(c.getKerningDictionary().begin(), c.getKerningDictionary().end());
    out.commonHeight = c.getCommonHeight();
    const _BMFontPadding& p = c.getPadding();
    out.padding = {p.top, p.right, p.bottom, p.left};
    out.atlasName = c.getAtlasName();
    return out;
}

TEST_F(BMFontConfigurationTest, BothFormsOfOneFontReadTheSame) {
    const BMFontDescription font = test::smallFont();
    BMFontConfiguration* text = BMFontConfiguration::create(write("fonts/a.fnt", font.text()));
    BMFontConfiguration* binary = BMFontConfiguration::create(write("fonts/b.fnt", font.binary()));
    ASSERT_NE(text, nullptr);
    ASSERT_NE(binary, nullptr);

    const Contents t = contentsOf(*text);
    const Contents b = contentsOf(*binary);
    EXPECT_EQ(t.chars, b.chars);
    EXPECT_EQ(t.kerning, b.kerning);
    EXPECT_EQ(t.commonHeight, 20);
    EXPECT_EQ(b.commonHeight, 20);
    // The padding is listed as top, right, bottom, left, the order contentsOf puts it in.
    EXPECT_EQ(t.padding, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(b.padding, t.padding);
    EXPECT_EQ(*text->getCharacterSet(), (std::set<unsigned int>{65, 86, 101}));
    EXPECT_EQ(*binary->getCharacterSet(), *text->getCharacterSet());
    // The page image lies beside each description.
    EXPECT_EQ(t.atlasName, dir.file("fonts/sheet.png"));
    EXPECT_EQ(b.atlasName, dir.file("fonts/sheet.png"));

    // id=65 x=10 y=20 width=30 height=40 xoffset=-2 yoffset=5 xadvance=28
    EXPECT_EQ(t.chars.at(65), (std::vector<float>{10, 20, 30, 40, -2, 5, 28}));
    EXPECT_EQ(t.kerning.at(BMFontConfiguration::kerningKey(65, 86)), -3);
    EXPECT_EQ(t.kerning.size(), 2u);
}

// The lines probe the edges of the matching: a carriage return before a line feed, "chars", which
// starts like "char", and "comment", which shares its first letters with "common" and must leave
// the line height at 18.
TEST_F(BMFontConfigurationTest, TextLinesAreClassifiedByTheirBeginning) {
    const std::string text =
        "info face=\"x\" padding=0,0,0,0\r\n"
        "common lineHeight=18 base=14 scaleW=32 scaleH=32 pages=1\n"
        "page id=0 file=\"first.png\"\n"
        "page id=1 file=\"second.png\"\n"
        "chars count=2\n"
        "char id=48 x=1 y=2 width=3 height=4 xoffset=5 yoffset=6 xadvance=7 page=0 chnl=15\n"
        "char id=49 x=8\n"  // missing keys stay 0
        "comment line\n"
        "kernings count=3\n"
        "kerning first=48 second=49 amount=1\n"
        "kerning first=49 second=48 amount=-1\n"
        "kerning first=48 second=49 amount=2\n"  // the amount read last counts
        "kerning first=70000 second=70001 amount=4";  // no final line feed
    BMFontConfiguration* c = BMFontConfiguration::create(write("t.fnt", text));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->getCommonHeight(), 18);
    EXPECT_EQ(c->getAtlasName(), dir.file("second.png"));  // each page line replaces the name
    ASSERT_EQ(c->getFontDefDictionary().size(), 2u);       // the count line is no character
    // Index 1 relies on the definitions keeping the order of the file: 48 first, then 49.
    const _BMFontDef& second = c->getFontDefDictionary()[1];
    EXPECT_EQ(second.charID, 49u);
    EXPECT_EQ(second.rect.origin.x, 8);
    EXPECT_EQ(second.rect.size.width, 0);
    EXPECT_EQ(second.xAdvance, 0);
    const auto& kerning = c->getKerningDictionary();
    // Four kerning lines give three entries. The pair 48, 49 occurs twice, so its 1 is replaced by
    // 2, while 49, 48 is a pair of its own with -1.
    EXPECT_EQ(kerning.size(), 3u);
    EXPECT_EQ(kerning.at(BMFontConfiguration::kerningKey(48, 49)), 2);
    EXPECT_EQ(kerning.at(BMFontConfiguration::kerningKey(49, 48)), -1);
    EXPECT_EQ(kerning.at(BMFontConfiguration::kerningKey(70000, 70001)), 4);
}

// A binary kerning record takes 10 bytes: two 32-bit ids and a 16-bit amount. Ten pairs therefore
// fill 100 bytes, and a record size padded to 12 would find only 8 of them.
TEST_F(BMFontConfigurationTest, BinaryKerningBlockOf100BytesYieldsTenPairs) {
    BMFontDescription font = test::smallFont();
    font.kernings.clear();
    for (uint32_t i = 0; i < 10; ++i) font.kernings.push_back({65, 100 + i, -int(i)});
    BMFontConfiguration* c = BMFontConfiguration::create(write("k.fnt", font.binary()));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->getKerningDictionary().size(), 10u);
    // The last pair, made with i = 9, has the second id 109 and the amount -9, so this also checks
    // the end of the block and the sign.
    EXPECT_EQ(c->getKerningDictionary().at(BMFontConfiguration::kerningKey(65, 109)), -9);
}

// The cache goes by the name as it was passed, not by the file it resolves to.
TEST_F(BMFontConfigurationTest, TheCacheKeepsOneConfigurationPerName) {
    write("fonts/c.fnt", test::smallFont().text());
    BMFontConfiguration* first = FNTConfigLoadFile("fonts/c.fnt");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(FNTConfigLoadFile("fonts/c.fnt"), first);
    // Another spelling of the same file is parsed again and cached on its own.
    BMFontConfiguration* other = FNTConfigLoadFile(dir.file("fonts/c.fnt"));
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, first);
    EXPECT_EQ(FNTConfigLoadFile(dir.file("fonts/c.fnt")), other);

    // The director's purge empties the cache: the next load parses again.
    first->retain();
    Director::getInstance()->purgeCachedData();
    BMFontConfiguration* again = FNTConfigLoadFile("fonts/c.fnt");
    EXPECT_NE(again, first);
    EXPECT_EQ(contentsOf(*again).chars, contentsOf(*first).chars);
    first->release();
}

TEST_F(BMFontConfigurationTest, EndingTheDirectorEmptiesTheCache) {
    write("d.fnt", test::smallFont().text());
    BMFontConfiguration* before = FNTConfigLoadFile("d.fnt");
    ASSERT_NE(before, nullptr);
    // Held for the same reason as in the purge test, and so that the reference count can be read
    // at the end.
    before->retain();
    Director* director = Director::getInstance();
    director->end();
    director->mainLoop();
    Director::getInstance();
    // The search path is added again after the restart, so that the short name "d.fnt" resolves
    // for the second load.
    FileUtils::getInstance()->addSearchPath(dir.path(), true);
    BMFontConfiguration* after = FNTConfigLoadFile("d.fnt");
    EXPECT_NE(after, before);
    // Releases the references still waiting in the autorelease pool; until then they could keep
    // the count above 1 even though the cache had let go.
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(before->getReferenceCount(), 1u);  // only this test holds it now
    before->release();
}

// An `n` beyond the end gives the whole string.
std::string truncated(const std::string& s, size_t n) { return s.substr(0, n); }

// The binary cases are cut from a good font. A file starts with 4 bytes of signature and version,
// and each block with a type byte and a 4-byte little-endian size.
TEST_F(BMFontConfigurationTest, BadDescriptionsYieldNoConfiguration) {
    const std::string good = test::smallFont().binary();
    std::string bigBlock = good.substr(0, 4);
    BMFontDescription::block(bigBlock, 4, std::string(20, 'x'));
    // Index 5 is the low byte of the size, after the 4 header bytes and the type byte. It turns
    // the announced 20 into 255.
    bigBlock[5] = static_cast<char>(0xFF);  // announces far more than remains
    std::string shortInfo = good.substr(0, 4);
    BMFontDescription::block(shortInfo, 1, std::string(10, '\0'));
    // The 19 is the payload size of the info block that smallFont writes, so a change to that
    // block there must be followed here.
    shortInfo += good.substr(4 + 5 + 19);  // the rest of the font after its info block
    std::string shortCommon = good.substr(0, 4);
    BMFontDescription::block(shortCommon, 2, std::string(1, '\x10'));
    // Only the file header is dropped, so intact info and common blocks follow the short one and
    // must not make up for it.
    shortCommon += good.substr(4);

    // Cutting at 7 leaves 3 of the 5 bytes of the first block header; cutting at 20 leaves 11 of
    // the 19 info bytes. The 17 bytes of the garbage case include the literal's terminating zero,
    // which the explicit length keeps in the string.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"empty", ""},
        {"magic only", "BMF"},
        {"header only", "BMF\x03"},
        {"truncated block header", truncated(good, 7)},
        {"truncated info block", truncated(good, 20)},
        {"block larger than the file", bigBlock},
        {"info block under 11 bytes", shortInfo},
        {"common block under 2 bytes", shortCommon},
        {"text without characters", "info face=\"x\"\ncommon lineHeight=10\n"},
        {"garbage", std::string("\x01\x02\xff\xfe garbage \n\n\n", 17)},
    };
    // Each case gets its own file name, so no load can meet the contents of another case.
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].first);
        const std::string path = write("bad_" + std::to_string(i) + ".fnt", cases[i].second);
        EXPECT_EQ(BMFontConfiguration::create(path), nullptr);
    }
    EXPECT_EQ(BMFontConfiguration::create(dir.file("missing.fnt")), nullptr);
    EXPECT_EQ(FNTConfigLoadFile(dir.file("missing.fnt")), nullptr);
}

TEST_F(BMFontConfigurationTest, TruncatedCharacterBlockKeepsTheWholeRecordsBefore) {
    const std::string good = test::smallFont().binary();
    // Cut the file inside its kerning block: that block announces more than remains and
    // parsing stops there, with every character already read.
    BMFontConfiguration* c = BMFontConfiguration::create(write("cut.fnt", truncated(good, good.size() - 3)));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->getCharacterSet()->size(), 3u);
    EXPECT_TRUE(c->getKerningDictionary().empty());
}

TEST_F(BMFontConfigurationTest, PageNameEndsWithItsBlock) {
    // A page name without its terminating zero, followed by a character block.
    std::string bytes = "BMF\x03";
    std::string common(15, '\0');
    BMFontDescription::putU16(common, 0, 12);
    BMFontDescription::block(bytes, 2, common);
    // Only the block size ends this name. A reader that looked for a zero would run into the next
    // block's type 4 and size 20 and append those two bytes to "pg.png".
    BMFontDescription::block(bytes, 3, "pg.png");
    std::string record(20, '\0');
    BMFontDescription::putU32(record, 0, 0x41414141);  // an absurd id (truncated in the atlas)
    BMFontDescription::block(bytes, 4, record);
    BMFontConfiguration* c = BMFontConfiguration::create(write("noz.fnt", bytes));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->getAtlasName(), dir.file("pg.png"));
    EXPECT_EQ(*c->getCharacterSet(), (std::set<unsigned int>{0x41414141u}));
}

}  // namespace
}  // namespace stage
