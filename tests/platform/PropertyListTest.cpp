/*
 * Checks that property lists turn into Value trees and back without loss, first on text in memory,
 * then through files. The in-memory tests feed hand-written XML to the PropertyList readers and
 * look at both the result code and the container, which must be empty after a failure. The file
 * tests save and load through a FileUtils instance that the fixture rebuilds around a temporary
 * folder for each test. Round trips are judged by a recursive comparison that takes the type of a
 * value into account as well as its content.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "stage/foundation/Log.h"
#include "stage/platform/FileUtils.h"
#include "stage/platform/PropertyList.h"
#include "stage/platform/linux/FileUtilsLinux.h"
#include "support/TempDir.h"

namespace stage {
namespace {

using Result = PropertyList::Result;

// Deep equality of two values, containers included.
bool same(const Value& a, const Value& b) {
    // Types must match before any accessor is called, so an integer 1 and a double 1.0 count as
    // different. The round-trip test relies on this to notice a value that comes back as another
    // kind.
    if (a.getType() != b.getType())
        return false;
    switch (a.getType()) {
    case Value::Type::NONE: return true;
    case Value::Type::BYTE: return a.asByte() == b.asByte();
    case Value::Type::INTEGER: return a.asInt() == b.asInt();
    case Value::Type::FLOAT: return a.asFloat() == b.asFloat();
    // NaN never equals itself, so two NaNs need the second clause to count as the same value.
    case Value::Type::DOUBLE:
        return a.asDouble() == b.asDouble() || (std::isnan(a.asDouble()) && std::isnan(b.asDouble()));
    case Value::Type::BOOLEAN: return a.asBool() == b.asBool();
    case Value::Type::STRING: return a.asString() == b.asString();
    case Value::Type::VECTOR: {
        const auto& x = a.asValueVector();
        const auto& y = b.asValueVector();
        // Equal lengths are needed before the loop, which indexes both vectors with the same i.
        if (x.size() != y.size())
            return false;
        for (size_t i = 0; i < x.size(); ++i)
            if (!same(x[i], y[i]))
                return false;
        return true;
    }
    case Value::Type::MAP: {
        const auto& x = a.asValueMap();
        const auto& y = b.asValueMap();
        // With equal sizes and unique keys, finding each key of x in y proves that the key sets
        // match, so no second pass from y to x is needed.
        if (x.size() != y.size())
            return false;
        for (const auto& [key, value] : x) {
            auto it = y.find(key);
            if (it == y.end() || !same(value, it->second))
                return false;
        }
        return true;
    }
    case Value::Type::INT_KEY_MAP: return a.asIntKeyMap().size() == b.asIntKeyMap().size();
    }
    // Reached only for a type outside the cases above, which then counts as unequal.
    return false;
}

Result readDict(const std::string& text, ValueMap& out, std::string* error = nullptr) {
    return PropertyList::readDictionary(text.data(), text.size(), out, error);
}

// The body goes in unescaped, so a test can pass broken markup, several roots or nothing at all.
std::string plist(const std::string& body) { return "<plist version=\"1.0\">" + body + "</plist>"; }

TEST(PropertyList, ReadsEachKind) {
    ValueMap m;
    ASSERT_EQ(readDict(plist("<dict><key>i</key><integer>5</integer><key>r</key><real>2.5</real>"
                             "<key>t</key><true/><key>f</key><false/><key>s</key><string>hi</string>"
                             "<key>e</key><string/><key>a</key><array><integer>-3</integer></array>"
                             "<key>d</key><dict/></dict>"),
                       m),
              Result::OK);
    // Kinds are checked besides values because the reader picks them: a real becomes DOUBLE rather
    // than FLOAT, and a self-closed string element becomes an empty string instead of being
    // dropped.
    EXPECT_EQ(m.at("i").getType(), Value::Type::INTEGER);
    EXPECT_EQ(m.at("i").asInt(), 5);
    EXPECT_EQ(m.at("r").getType(), Value::Type::DOUBLE);
    EXPECT_EQ(m.at("r").asDouble(), 2.5);
    EXPECT_EQ(m.at("t").getType(), Value::Type::BOOLEAN);
    EXPECT_TRUE(m.at("t").asBool());
    EXPECT_FALSE(m.at("f").asBool());
    EXPECT_EQ(m.at("s").getType(), Value::Type::STRING);
    EXPECT_EQ(m.at("s").asString(), "hi");
    EXPECT_EQ(m.at("e").asString(), "");
    ASSERT_EQ(m.at("a").getType(), Value::Type::VECTOR);
    EXPECT_EQ(m.at("a").asValueVector().at(0).asInt(), -3);
    ASSERT_EQ(m.at("d").getType(), Value::Type::MAP);
    EXPECT_TRUE(m.at("d").asValueMap().empty());
}

TEST(PropertyList, IntegersKeepTheirLow32Bits) {
    // The text is read as a 64-bit number and cut to its low 32 bits. 4294967301 is 2^32 + 5 and
    // gives 5; 2147483648 is 2^31, which sets only the sign bit and gives the smallest int; 2^64 -
    // 1 has all bits set and gives -1; -2^63 has 32 zero low bits and gives 0. Surrounding blanks,
    // a plus sign and hexadecimal are accepted too.
    const std::vector<std::pair<std::string, int>> cases = {
        {"2147483647", 2147483647},
        {"2147483648", -2147483647 - 1},
        {"4294967301", 5},
        {"-1", -1},
        {" 42 ", 42},
        {"+7", 7},
        {"0x10", 16},
        {"18446744073709551615", -1},
        {"-9223372036854775808", 0},
    };
    for (const auto& [text, expected] : cases) {
        ValueMap m;
        ASSERT_EQ(readDict(plist("<dict><key>n</key><integer>" + text + "</integer></dict>"), m), Result::OK)
            << text;
        EXPECT_EQ(m.at("n").getType(), Value::Type::INTEGER) << text;
        EXPECT_EQ(m.at("n").asInt(), expected) << text;
    }
}

TEST(PropertyList, DatesAndDataAreLeftOut) {
    ValueMap m;
    ASSERT_EQ(readDict(plist("<dict><key>when</key><date>2020-01-01T00:00:00Z</date>"
                             "<key>blob</key><data>AAEC</data><key>name</key><string>n</string>"
                             "<key>list</key><array><date>2020-01-01T00:00:00Z</date><integer>1</integer></array>"
                             "</dict>"),
                       m),
              Result::OK);
    // Of the four keys only name and list remain: a skipped date or data element takes its key
    // with it.
    EXPECT_EQ(m.size(), 2u);
    EXPECT_EQ(m.count("name"), 1u);
    // A skipped element leaves no gap in an array either, so the integer moves up to index 0.
    ASSERT_EQ(m.at("list").asValueVector().size(), 1u);
    EXPECT_EQ(m.at("list").asValueVector()[0].asInt(), 1);
}

TEST(PropertyList, AcceptsDeclarationsCommentsAndABareRoot) {
    ValueMap m;
    const std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist SYSTEM \"plist.dtd\">\n"
        "<!-- made by hand -->\n<plist version=\"1.0\">\n<dict>\n\t<!-- a note -->\n"
        "\t<key>k &amp; q</key>\n\t<string>a &lt; b</string>\n</dict>\n</plist>\n";
    ASSERT_EQ(readDict(text, m), Result::OK);
    // Entities are decoded in keys as well as in strings, so the lookup uses the plain ampersand.
    EXPECT_EQ(m.at("k & q").asString(), "a < b");

    ValueMap bare;
    ASSERT_EQ(readDict("<dict><key>x</key><integer>1</integer></dict>", bare), Result::OK);
    EXPECT_EQ(bare.at("x").asInt(), 1);
}

TEST(PropertyList, DuplicateKeysKeepTheLastValue) {
    ValueMap m;
    ASSERT_EQ(readDict(plist("<dict><key>k</key><integer>1</integer><key>k</key><integer>2</integer></dict>"), m),
              Result::OK);
    EXPECT_EQ(m.at("k").asInt(), 2);
}

TEST(PropertyList, WrongRootKindGivesAnEmptyContainer) {
    ValueMap m;
    // A leftover entry shows that the reader empties the output even when it refuses the root.
    m["stale"] = Value(1);
    EXPECT_EQ(readDict(plist("<array><integer>1</integer></array>"), m), Result::WRONG_ROOT);
    EXPECT_TRUE(m.empty());

    const std::string dict = plist("<dict/>");
    ValueVector v;
    EXPECT_EQ(PropertyList::readArray(dict.data(), dict.size(), v), Result::WRONG_ROOT);
    const std::string array = plist("<array><string>a</string><array/></array>");
    ASSERT_EQ(PropertyList::readArray(array.data(), array.size(), v), Result::OK);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0].asString(), "a");
    EXPECT_EQ(v[1].getType(), Value::Type::VECTOR);
}

TEST(PropertyList, MalformedDocumentsFailCleanly) {
    // These 400 nested arrays are correctly balanced, so only a limit on nesting depth can make
    // the reader refuse them.
    std::string deep;
    for (int i = 0; i < 400; ++i)
        deep += "<array>";
    for (int i = 0; i < 400; ++i)
        deep += "</array>";
    // The two long integers lie one step outside the accepted range: 18446744073709551616 is 2^64
    // and -9223372036854775809 is -2^63 - 1. Their inner neighbours are read successfully in the
    // low-32-bits test.
    const std::vector<std::string> cases = {
        "",
        "   ",
        "not xml at all",
        "<",
        "<plist>",
        plist(""),
        plist("<dict/><dict/>"),
        plist("<foo/>"),
        plist("<dict><key>a</key></dict>"),
        plist("<dict><key>a</key><key>b</key><string/></dict>"),
        plist("<dict><string>x</string></dict>"),
        plist("<dict><key>a<b/></key><string/></dict>"),
        plist("<dict>junk<key>a</key><string/></dict>"),
        plist("<dict><key>a</key><integer>x</integer></dict>"),
        plist("<dict><key>a</key><integer></integer></dict>"),
        plist("<dict><key>a</key><integer>1.5</integer></dict>"),
        plist("<dict><key>a</key><integer>18446744073709551616</integer></dict>"),
        plist("<dict><key>a</key><integer>-9223372036854775809</integer></dict>"),
        plist("<dict><key>a</key><real>abc</real></dict>"),
        plist("<dict><key>a</key><real>1.5x</real></dict>"),
        plist("<dict><key>a</key><string>x<b/></string></dict>"),
        plist("<dict><key>a</key><key>b</key></dict>"),
        plist("<dict><key>a</key><array><key>b</key></array></dict>"),
        plist("<dict><key>a</key>" + deep + "</dict>"),
        plist("<dict><key>a</key><string>unclosed</dict>"),
    };
    for (const auto& text : cases) {
        ValueMap m;
        std::string error;
        // The message is cut to 120 characters because the deeply nested case alone is about 6000
        // long.
        EXPECT_EQ(readDict(text, m, &error), Result::MALFORMED) << text.substr(0, 120);
        EXPECT_TRUE(m.empty());
        EXPECT_FALSE(error.empty()) << text.substr(0, 120);
    }
}

TEST(PropertyList, EveryTruncationOfAValidDocumentFailsCleanly) {
    ValueMap m;
    m["list"] = Value(ValueVector{Value(1), Value("two"), Value(3.5), Value(true)});
    ValueMap inner;
    inner["k"] = Value("v & w");
    m["inner"] = Value(inner);
    const std::string text = PropertyList::writeDictionary(m);
    // Cut before the closing </plist> tag: every shorter prefix must be refused.
    const size_t closing = text.rfind("</plist>");
    // Without this stop, a missing tag would make closing the largest size_t and the loop below
    // would read far past the text.
    ASSERT_NE(closing, std::string::npos);
    // Both ends are included: length 0 is the empty document, and length equal to closing holds
    // everything but the closing tag. The buffer always contains the full text, so the reader must
    // go by the length it is given.
    for (size_t length = 0; length <= closing; ++length) {
        ValueMap out;
        EXPECT_EQ(PropertyList::readDictionary(text.data(), length, out), Result::MALFORMED) << length;
        EXPECT_TRUE(out.empty());
    }
}

// A map holding every kind that property lists keep, nested.
ValueMap everyKind() {
    // Only kinds that return with the same type belong here. A FLOAT, for example, would come back
    // as a DOUBLE and fail the comparison.
    ValueMap leaf;
    leaf["int"] = Value(-123456);
    leaf["max"] = Value(2147483647);
    // Doubles are compared exactly, so the writer must print enough digits. 0.1 has no exact
    // binary form, and the next two are the smallest positive and the largest finite double.
    leaf["double"] = Value(0.1);
    leaf["tiny"] = Value(5e-324);
    leaf["big"] = Value(1.7976931348623157e308);
    leaf["true"] = Value(true);
    leaf["false"] = Value(false);
    leaf["empty"] = Value("");
    leaf["markup"] = Value("a < b && c > d ]]> \"q\" 'a'");
    leaf["spaces"] = Value("  padded  ");
    leaf["blank"] = Value(" \t\n");
    // XML parsers turn a raw carriage return into a line feed, so these survive only if the writer
    // escapes them.
    leaf["newlines"] = Value("one\r\ntwo\rthree\n");
    leaf["utf8"] = Value("h\xC3\xA9llo \xE2\x9C\x93");
    // Empty and blank keys must stay distinct entries, which fails if whitespace in keys is
    // trimmed.
    leaf[""] = Value("empty key");
    leaf[" \t"] = Value("blank key");
    leaf["key & <tag>"] = Value(1);

    ValueVector list{Value(1), Value("two"), Value(3.25), Value(false), Value(ValueVector{}),
                     Value(ValueMap{}), Value(leaf)};
    ValueMap root;
    root["leaf"] = Value(leaf);
    root["list"] = Value(list);
    root["nested"] = Value(ValueVector{Value(ValueVector{Value(ValueVector{Value(7)})})});
    return root;
}

class PropertyListFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Both folders are set before getInstance builds a fresh object, so nothing from an
        // earlier test's instance carries over.
        FileUtilsLinux::setResourceRoot(dir.path());
        FileUtilsLinux::setWritableFolder(dir.path() + "/w");
        FileUtils::destroyInstance();
        fu = FileUtils::getInstance();
    }
    void TearDown() override {
        FileUtils::destroyInstance();
        FileUtilsLinux::setResourceRoot("");
        FileUtilsLinux::setWritableFolder("");
    }
    test::TempDir dir;
    // Not owned; it must not be used once TearDown has destroyed the instance.
    FileUtils* fu = nullptr;
};

TEST_F(PropertyListFileTest, EveryKindSavesAndLoadsBackEqual) {
    const ValueMap original = everyKind();
    const std::string path = dir.file("all.plist");
    ASSERT_TRUE(fu->writeToFile(original, path));
    // Saving used a full path, while loading by bare name also exercises the lookup under the
    // resource root.
    const ValueMap loaded = fu->getValueMapFromFile("all.plist");
    EXPECT_TRUE(same(Value(original), Value(loaded)))
        << Value(original).getDescription() << "\n---\n" << Value(loaded).getDescription();

    // Saving what was loaded gives the same file again.
    ASSERT_TRUE(fu->writeToFile(loaded, dir.file("again.plist")));
    EXPECT_EQ(test::readFile(path), test::readFile(dir.file("again.plist")));
}

TEST_F(PropertyListFileTest, WrittenFileLooksLikeAPropertyList) {
    ValueMap m;
    // Inserted before a, so the sorted order checked below cannot come from insertion order.
    m["b"] = Value(2);
    m["a"] = Value("x");
    ASSERT_TRUE(fu->writeToFile(m, dir.file("small.plist")));
    const std::string text = test::readFile(dir.file("small.plist"));
    // rfind with position 0 can match only at the very start, so this is a prefix test.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u) << text;
    EXPECT_NE(text.find("<plist version=\"1.0\">"), std::string::npos) << text;
    // Keys come out sorted.
    EXPECT_LT(text.find("<key>a</key>"), text.find("<key>b</key>")) << text;
    EXPECT_NE(text.find("<integer>2</integer>"), std::string::npos) << text;
}

TEST_F(PropertyListFileTest, FloatsComeBackAsDoublesAndUnwritableKindsAreLeftOut) {
    ValueMap m;
    m["f"] = Value(1.5f);
    m["third"] = Value(1.0f / 3.0f);
    m["none"] = Value();
    m["byte"] = Value(static_cast<unsigned char>(7));
    m["intkeys"] = Value(ValueMapIntKey{{1, Value(2)}});
    m["list"] = Value(ValueVector{Value(), Value(1)});
    ASSERT_TRUE(fu->writeToFile(m, dir.file("f.plist")));
    const ValueMap loaded = fu->getValueMapFromFile(dir.file("f.plist"));
    // Six entries went in; none, byte and intkeys are dropped, leaving f, third and list.
    ASSERT_EQ(loaded.size(), 3u);
    EXPECT_EQ(loaded.at("f").getType(), Value::Type::DOUBLE);
    EXPECT_EQ(loaded.at("f").asDouble(), 1.5);
    // Widening a float to double is exact, so narrowing the loaded value must give back the very
    // same float.
    EXPECT_EQ(static_cast<float>(loaded.at("third").asDouble()), 1.0f / 3.0f);
    ASSERT_EQ(loaded.at("list").asValueVector().size(), 1u);
}

TEST_F(PropertyListFileTest, VectorFilesAndWrongKinds) {
    ASSERT_TRUE(test::writeFile(dir.file("list.plist"),
                                plist("<array><integer>1</integer><string>s</string></array>")));
    const ValueVector v = fu->getValueVectorFromFile("list.plist");
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[1].asString(), "s");
    // A valid file with the wrong root kind gives the same empty result as a missing file.
    EXPECT_TRUE(fu->getValueMapFromFile("list.plist").empty());
    EXPECT_TRUE(fu->getValueVectorFromFile("missing.plist").empty());
    EXPECT_TRUE(fu->getValueMapFromFile("missing.plist").empty());
}

// captureLog is a plain function with no object to write to, so the lines are gathered in a global
// that the test clears first.
std::vector<std::string> g_logLines;
void captureLog(const char* line) { g_logLines.push_back(line); }

TEST_F(PropertyListFileTest, CorruptFileLogsAndGivesEmpty) {
    ASSERT_TRUE(test::writeFile(dir.file("bad.plist"), "<plist><dict><key>a</key>"));
    g_logLines.clear();
    setLogForwarder(captureLog);
    EXPECT_TRUE(fu->getValueMapFromFile("bad.plist").empty());
    EXPECT_TRUE(fu->getValueVectorFromFile("bad.plist").empty());
    // Removed before the ASSERT, which would leave the test early and keep the forwarder installed
    // for later tests.
    setLogForwarder(nullptr);
    ASSERT_EQ(g_logLines.size(), 2u);
    EXPECT_NE(g_logLines[0].find("is not a valid property list"), std::string::npos) << g_logLines[0];
}

TEST_F(PropertyListFileTest, WriteToFileReportsFailure) {
    ValueMap m;
    m["a"] = Value(1);
    std::filesystem::create_directories(dir.file("folder"));
    // Three ways to fail: parent folders that do not exist and are not created, a target that is
    // itself a folder, and an empty path.
    EXPECT_FALSE(fu->writeToFile(m, dir.file("no/such/folder/x.plist")));
    EXPECT_FALSE(fu->writeToFile(m, dir.file("folder")));
    EXPECT_FALSE(fu->writeToFile(m, ""));

    // Replacing a file leaves no temporary files behind.
    ASSERT_TRUE(fu->writeToFile(m, dir.file("x.plist")));
    m["a"] = Value(2);
    ASSERT_TRUE(fu->writeToFile(m, dir.file("x.plist")));
    EXPECT_EQ(fu->getValueMapFromFile(dir.file("x.plist")).at("a").asInt(), 2);
    int files = 0;
    // The listing is not recursive and skips the subfolder made above, so x.plist is the only file
    // that may be counted.
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        files += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1);
}

}  // namespace
}  // namespace stage
