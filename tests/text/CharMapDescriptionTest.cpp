/*
 * Checks the descriptions of character maps, property lists that name a grid image, its cell size
 * and its first character, and the labels and fonts built from such grids. The first tests parse
 * dictionaries held in memory, with no image or GL context. The fixture's tests then go through
 * real files, the search paths and the director's content scale. Refusals must also be logged, so
 * the tests route the log into g_lines around the call under test and take the forwarder away
 * afterwards.
 */
#include "TextTestSupport.h"

#include "stage/foundation/Log.h"
#include "stage/platform/PropertyList.h"
#include "stage/renderer/TextureCache.h"
#include "stage/text/CharMapDescription.h"
#include "stage/text/FontCharMap.h"
#include "stage/text/Label.h"
#include "stage/text/LabelAtlas.h"

#include <climits>
#include <functional>

#include <string>
#include <vector>

namespace stage {
namespace {

// A global, because captureLog is a plain function with no object to write to. Lines pile up until
// a test clears them, so clear before installing the forwarder.
std::vector<std::string> g_lines;
void captureLog(const char* line) { g_lines.push_back(line); }

// Reads the body of a <dict> as a description at `scale`; the log lines it wrote land in
// g_lines.
bool readBody(const std::string& body, float scale, CharMapDescription& out) {
    // The body goes in as raw XML, which lets a case leave out a key or give it a value of the
    // wrong type.
    const std::string text = "<plist><dict>" + body + "</dict></plist>";
    ValueMap dict;
    // The list itself must parse even in the cases meant to fail, so that a refusal comes from the
    // description reader and not from broken XML.
    EXPECT_EQ(PropertyList::readDictionary(text.data(), text.size(), dict), PropertyList::Result::OK) << body;
    // Cleared after parsing, with the forwarder installed only around the next call, so the lines
    // counted later belong to that call alone.
    g_lines.clear();
    setLogForwarder(captureLog);
    // No file needs to exist at this path. Its folder goes in front of the image name, and its
    // file name is expected in the log lines.
    const bool ok = CharMapDescription::readDictionary(dict, "/assets/fonts/digits.plist", scale, out);
    setLogForwarder(nullptr);
    return ok;
}

// `value` is a complete XML element, not bare text.
std::string entry(const std::string& key, const std::string& value) { return "<key>" + key + "</key>" + value; }
std::string integer(long long v) { return "<integer>" + std::to_string(v) + "</integer>"; }
const std::string kImage = entry("textureFilename", "<string>digits.png</string>");

// The body and scale go in; the width, height and first character are what must come out.
struct Good {
    const char* name;
    std::string body;
    float scale;
    int width, height, first;
};

TEST(CharMapDescriptionTest, ReadsValidDescriptions) {
    const std::string sizes = entry("itemWidth", integer(20)) + entry("itemHeight", integer(30));
    // Sizes are given in pixels and divided by the scale, dropping the fraction: at scale 3, 20 x
    // 30 becomes 6 x 10. The first character is not scaled and may be negative. The largest cell
    // shows that kMaxItemSize itself is still allowed.
    const Good cases[] = {
        {"integers", kImage + sizes + entry("firstChar", integer(48)), 1.0f, 20, 30, 48},
        {"points at scale 2", kImage + sizes + entry("firstChar", integer(48)), 2.0f, 10, 15, 48},
        {"truncated at scale 3", kImage + sizes + entry("firstChar", integer(48)), 3.0f, 6, 10, 48},
        {"strings and reals", kImage + entry("itemWidth", "<string>20</string>") +
                                  entry("itemHeight", "<real>30.0</real>") + entry("firstChar", "<string>32</string>"),
         1.0f, 20, 30, 32},
        {"extra keys ignored", entry("version", integer(1)) + kImage + sizes + entry("firstChar", integer(0)), 1.0f,
         20, 30, 0},
        {"largest cell", kImage + entry("itemWidth", integer(CharMapDescription::kMaxItemSize)) +
                             entry("itemHeight", integer(1)) + entry("firstChar", integer(-5)),
         1.0f, CharMapDescription::kMaxItemSize, 1, -5},
    };
    for (const Good& c : cases) {
        CharMapDescription d;
        // Fatal, since after a refusal the fields compared below would hold nothing read from the
        // body.
        ASSERT_TRUE(readBody(c.body, c.scale, d)) << c.name;
        EXPECT_TRUE(g_lines.empty()) << c.name;
        EXPECT_EQ(d.imagePath, "/assets/fonts/digits.png") << c.name;
        EXPECT_EQ(d.itemWidth, c.width) << c.name;
        EXPECT_EQ(d.itemHeight, c.height) << c.name;
        EXPECT_EQ(d.firstChar, c.first) << c.name;
    }
}

// `logged` is the part of the message that tells one reason for refusal from another, so a case
// refused for the wrong reason fails.
struct Bad {
    const char* name;
    std::string body;
    float scale;
    const char* logged;  // part of the log line
};

TEST(CharMapDescriptionTest, RefusesInvalidDescriptionsWithALogLine) {
    const std::string first = entry("firstChar", integer(48));
    // Varies only the two sizes; the image and first character stay valid, so the refusal can only
    // come from a size.
    auto sized = [&](const std::string& w, const std::string& h) {
        return kImage + entry("itemWidth", w) + entry("itemHeight", h) + first;
    };
    // With everything missing, the image is the key reported. A real such as 30.0 is accepted
    // among the valid cases, but 7.5 is not whole and 1e300 fits no int. A width of 1 is in range
    // as pixels yet comes to half a point at scale 2, which would truncate to 0, so it has a
    // message of its own.
    const Bad cases[] = {
        {"empty", "", 1.0f, "textureFilename"},
        {"no image", entry("itemWidth", integer(8)) + entry("itemHeight", integer(8)) + first, 1.0f,
         "textureFilename"},
        {"empty image name", entry("textureFilename", "<string></string>") + entry("itemWidth", integer(8)) +
                                 entry("itemHeight", integer(8)) + first,
         1.0f, "textureFilename"},
        {"image not a string", entry("textureFilename", integer(3)) + entry("itemWidth", integer(8)) +
                                   entry("itemHeight", integer(8)) + first,
         1.0f, "textureFilename"},
        {"no width", kImage + entry("itemHeight", integer(8)) + first, 1.0f, "itemWidth"},
        {"no height", kImage + entry("itemWidth", integer(8)) + first, 1.0f, "itemHeight"},
        {"no first char", kImage + entry("itemWidth", integer(8)) + entry("itemHeight", integer(8)), 1.0f,
         "firstChar"},
        {"zero width", sized(integer(0), integer(8)), 1.0f, "out of range"},
        {"zero height", sized(integer(8), integer(0)), 1.0f, "out of range"},
        {"negative width", sized(integer(-12), integer(8)), 1.0f, "out of range"},
        {"negative height", sized(integer(8), integer(-1)), 1.0f, "out of range"},
        {"oversized width", sized(integer(CharMapDescription::kMaxItemSize + 1), integer(8)), 1.0f, "out of range"},
        {"oversized height", sized(integer(8), integer(2147483647)), 1.0f, "out of range"},
        {"below one point", sized(integer(1), integer(8)), 2.0f, "below one point"},
        {"fractional width", sized("<real>7.5</real>", integer(8)), 1.0f, "itemWidth"},
        {"huge real", sized("<real>1e300</real>", integer(8)), 1.0f, "itemWidth"},
        {"text width", sized("<string>12px</string>", integer(8)), 1.0f, "itemWidth"},
        {"width a dictionary", sized("<dict/>", integer(8)), 1.0f, "itemWidth"},
        {"width a boolean", sized("<true/>", integer(8)), 1.0f, "itemWidth"},
        {"zero scale", sized(integer(8), integer(8)), 0.0f, "scale"},
    };
    for (const Bad& c : cases) {
        CharMapDescription d;
        // A marker that no case uses as a size; finding it again shows that a refusal writes
        // nothing to the output.
        d.itemWidth = 99;
        EXPECT_FALSE(readBody(c.body, c.scale, d)) << c.name;
        EXPECT_EQ(d.itemWidth, 99) << c.name << ": left unchanged";
        // Exactly one line for each refusal. The check is fatal because the ones below index the
        // first line.
        ASSERT_EQ(g_lines.size(), 1u) << c.name;
        EXPECT_NE(g_lines[0].find("CharMapDescription:"), std::string::npos) << g_lines[0];
        EXPECT_NE(g_lines[0].find(c.logged), std::string::npos) << c.name << ": " << g_lines[0];
        EXPECT_NE(g_lines[0].find("digits.plist"), std::string::npos) << g_lines[0];
    }
}

TEST(CharMapDescriptionTest, APathWithoutAFolderIsTakenWholeAsTheFolder) {
    ValueMap dict;
    // Filled by hand instead of parsed, so the values are typed as string and int from the start.
    dict["textureFilename"] = Value("a.png");
    dict["itemWidth"] = Value(4);
    dict["itemHeight"] = Value(4);
    dict["firstChar"] = Value(0);
    CharMapDescription d;
    ASSERT_TRUE(CharMapDescription::readDictionary(dict, "desc", 1.0f, d));
    EXPECT_EQ(d.imagePath, "desc/a.png");
}

// Adds real files to the tests: a directory of its own on the search paths, on top of the GL
// set-up that textures and labels need.
class CharMapDescriptionFileTest : public test::TextGLTest {
protected:
    void SetUp() override {
        TextGLTest::SetUp();
        FileUtils::getInstance()->addSearchPath(dir.path(), true);
    }
    test::TempDir dir;
};

TEST_F(CharMapDescriptionFileTest, ReadsThroughTheSearchPathsAtTheContentScale) {
    ASSERT_TRUE(test::writeFile(dir.file("maps/digits.plist"),
                                "<plist><dict>" + kImage + entry("itemWidth", integer(16)) +
                                    entry("itemHeight", integer(24)) + entry("firstChar", integer(48)) +
                                    "</dict></plist>"));
    // readFile takes no scale, so it must be set on the director beforehand. At 2 the 16 x 24 cell
    // becomes 8 x 12.
    Director::getInstance()->setContentScaleFactor(2.0f);
    CharMapDescription d;
    ASSERT_TRUE(CharMapDescription::readFile("maps/digits.plist", d));
    // The image itself was never written: reading a description only builds the path beside the
    // list that was found and does not open the image.
    EXPECT_EQ(d.imagePath, dir.file("maps/digits.png"));
    EXPECT_EQ(d.itemWidth, 8);
    EXPECT_EQ(d.itemHeight, 12);
    EXPECT_EQ(d.firstChar, 48);
}

TEST_F(CharMapDescriptionFileTest, MissingOrCorruptFilesAreRefused) {
    // Valid up to where it stops: the key has no value and neither the dict nor the list is
    // closed.
    ASSERT_TRUE(test::writeFile(dir.file("corrupt.plist"), "<plist><dict><key>itemWidth</key>"));
    CharMapDescription d;
    g_lines.clear();
    setLogForwarder(captureLog);
    EXPECT_FALSE(CharMapDescription::readFile("no-such.plist", d));
    EXPECT_FALSE(CharMapDescription::readFile("corrupt.plist", d));
    setLogForwarder(nullptr);
    // At least two lines, because other code on the way may log as well. Only the first and the
    // last are looked at, which name the first and the second file.
    ASSERT_GE(g_lines.size(), 2u);
    EXPECT_NE(g_lines.front().find("no-such.plist"), std::string::npos) << g_lines.front();
    EXPECT_NE(g_lines.back().find("corrupt.plist"), std::string::npos) << g_lines.back();
}

// Every maker of a character-map label or font refuses a grid image that holds no whole
// cell (a cell side below 1 or larger than the image), with a log line; a cell the size
// of the image is one cell and is accepted.
TEST_F(CharMapDescriptionFileTest, EveryCharMapMakerRefusesAGridWithoutAWholeCell) {
    ASSERT_TRUE(test::writePNG(dir.file("grid.png"), 120, 32));
    // Loaded once and shared by the makers that take a texture; the others name the same image.
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage("grid.png");
    ASSERT_NE(texture, nullptr);

    // Captured by reference in `describe`, so the numbers run on across makers and sizes.
    int descriptions = 0;
    // A description of the grid with these cells; its name is new each time (the font
    // atlas cache keys a description's atlas by its name).
    auto describe = [&](int w, int h) {
        const std::string name = "grid" + std::to_string(++descriptions) + ".plist";
        EXPECT_TRUE(test::writeFile(dir.file(name), "<plist><dict>" +
                                                        entry("textureFilename", "<string>grid.png</string>") +
                                                        entry("itemWidth", integer(w)) +
                                                        entry("itemHeight", integer(h)) +
                                                        entry("firstChar", integer(48)) + "</dict></plist>"));
        return name;
    };
    struct Maker {
        const char* name;
        // Decides which message is expected, since such a size can be stopped by the reader before
        // the grid is compared with the image.
        bool described;  // through a description, whose reader refuses sizes below 1 itself
        std::function<bool(int, int)> make;
    };
    // Each maker is reduced to a function from a cell size to success, whether the call behind it
    // returns a pointer or a bool. The character '0' is 48, the same first character the
    // descriptions give.
    const Maker makers[] = {
        {"LabelAtlas from an image", false,
         [](int w, int h) { return LabelAtlas::create("0", "grid.png", w, h, '0') != nullptr; }},
        {"LabelAtlas from a description", true,
         [&](int w, int h) { return LabelAtlas::create("0", describe(w, h)) != nullptr; }},
        {"LabelAtlas from a texture", false,
         [&](int w, int h) { return LabelAtlas::create()->initWithString("0", texture, w, h, '0'); }},
        {"Label from an image", false,
         [](int w, int h) { return Label::createWithCharMap("grid.png", w, h, '0') != nullptr; }},
        {"Label from a texture", false,
         [&](int w, int h) { return Label::createWithCharMap(texture, w, h, '0') != nullptr; }},
        {"Label from a description", true,
         [&](int w, int h) { return Label::createWithCharMap(describe(w, h)) != nullptr; }},
        {"Label::setCharMap", false,
         [](int w, int h) {
             Label* label = Label::create();
             const bool set = label->setCharMap("grid.png", w, h, '0');
             // A refused setCharMap must leave the label in the kind it was created with, not
             // halfway to a character map.
             EXPECT_EQ(label->getLabelKind(), set ? LabelKind::CHAR_MAP : LabelKind::SYSTEM_FONT);
             return set;
         }},
        {"FontCharMap from a texture", false,
         [&](int w, int h) { return FontCharMap::create(texture, w, h, '0') != nullptr; }},
        {"FontCharMap from a description", true,
         [&](int w, int h) { return FontCharMap::create(describe(w, h)) != nullptr; }},
    };
    struct Cells {
        int width, height;
        bool made;
    };
    // Against the 120 x 32 image, 121 and 33 are each one pixel too large, 120 x 32 is exactly one
    // cell, and 12 x 8 gives 10 columns by 4 rows. The last four sizes cover zero, negatives and
    // the ends of int, where careless arithmetic would overflow.
    const Cells sizes[] = {
        {1000, 1000, false}, {121, 8, false}, {8, 33, false},   {120, 32, true}, {12, 8, true},
        {0, 8, false},       {8, -1, false},  {INT_MIN, 8, false}, {8, INT_MAX, false},
    };
    for (const Maker& maker : makers) {
        for (const Cells& size : sizes) {
            SCOPED_TRACE(testing::Message() << maker.name << ", cells of " << size.width << " x " << size.height);
            // Cleared for each combination, or a line left by the previous one could pass for this
            // one's message.
            g_lines.clear();
            setLogForwarder(captureLog);
            const bool made = maker.make(size.width, size.height);
            setLogForwarder(nullptr);
            EXPECT_EQ(made, size.made);
            // The log is checked only for refusals.
            if (made) continue;
            ASSERT_FALSE(g_lines.empty()) << "no log line";
            const bool tooSmall = size.width < 1 || size.height < 1;
            // Sizes below 1 are "out of range" to the description reader and "not at least 1 x 1"
            // to the other makers. Above 16384 the reader again answers first: 8 x INT_MAX is "out
            // of range" through a description but does not fit the image otherwise. 1000 x 1000
            // passes the reader, so there both ways end at the comparison with the image.
            const char* said = tooSmall ? (maker.described ? "out of range" : "not at least 1 x 1")
                                        : (size.width > 16384 || size.height > 16384) && maker.described
                                              ? "out of range"
                                              : "do not fit the 120 x 32 image";
            // The last line is the one compared, so a maker may log other things before its
            // reason.
            EXPECT_NE(g_lines.back().find(said), std::string::npos) << g_lines.back();
        }
    }
}

}  // namespace
}  // namespace stage
