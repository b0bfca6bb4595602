/*
 * Feeds XML text and files to the parser and compares the events it delivers with expected lines
 * of text. The recorder turns each callback into one string, so a single comparison checks names,
 * attributes, text and order together. The helper creates a new parser and recorder for each text,
 * while the last two tests set up their own. The file test also changes process-wide resource
 * paths and puts them back at the end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "stage/platform/FileUtils.h"
#include "stage/platform/SAXParser.h"
#include "stage/platform/linux/FileUtilsLinux.h"
#include "support/TempDir.h"

namespace stage {
namespace {

// Records every event as one line of text.
class Recorder : public SAXDelegator {
public:
    std::vector<std::string> events;
    void* lastContext = nullptr;

    void startElement(void* ctx, const char* name, const char** atts) override {
        lastContext = ctx;
        std::string e = std::string("start ") + name;
        // Attributes come as one flat array of names and values in turn, ended by a null pointer.
        for (const char** a = atts; *a; ++a)
            e += std::string(" ") + *a;
        events.push_back(e);
    }
    void endElement(void* ctx, const char* name) override {
        lastContext = ctx;
        events.push_back(std::string("end ") + name);
    }
    void textHandler(void* ctx, const char* s, int len) override {
        lastContext = ctx;
        // The text is cut by its length instead of relying on a terminator, and the length is
        // appended so that lost or added spaces show up.
        events.push_back("text " + std::string(s, static_cast<size_t>(len)) + " #" + std::to_string(len));
    }
};

using Events = std::vector<std::string>;

Events parse(const std::string& text, bool* result = nullptr) {
    SAXParser parser;
    Recorder recorder;
    EXPECT_TRUE(parser.init("UTF-8"));
    parser.setDelegator(&recorder);
    const bool ok = parser.parse(text.data(), text.size());
    if (result)
        *result = ok;
    // Without events the context is still null, so it is compared only when a callback has run.
    // The parser must pass itself as the context.
    if (!recorder.events.empty()) {
        EXPECT_EQ(recorder.lastContext, &parser);
    }
    return recorder.events;
}

TEST(SAXParser, ReportsElementsAttributesAndTextInOrder) {
    bool ok = false;
    const Events events = parse(
        "<?xml version=\"1.0\"?>\n<!DOCTYPE map>\n<!-- c -->\n"
        "<map v=\"1\"><a x=\"1\" y=\"2\"/><b>hi <![CDATA[<raw>]]></b><c>tom &amp; jerry</c></map>",
        &ok);
    EXPECT_TRUE(ok);
    // The declaration, document type and comment leave no events. Plain text and the CDATA section
    // after it arrive as two separate text events.
    const Events expected = {
        "start map v 1", "start a x 1 y 2", "end a",
        "start b", "text hi  #3", "text <raw> #5", "end b",
        "start c", "text tom & jerry #11", "end c",
        "end map",
    };
    EXPECT_EQ(events, expected);
}

TEST(SAXParser, KeepsWhiteSpaceInText) {
    EXPECT_EQ(parse("<t>  a\tb  </t>"), (Events{"start t", "text   a\tb   #7", "end t"}));
}

TEST(SAXParser, MalformedTextGivesNoEventsAndFalse) {
    for (const std::string text : {"", "<a>", "<a></b>", "<a x=1/>", "text only <"}) {
        // Starts as true, so only the parser's own answer can make it false. The opening tag of
        // "<a></b>" is well formed, yet it must not be reported.
        bool ok = true;
        EXPECT_TRUE(parse(text, &ok).empty()) << text;
        EXPECT_FALSE(ok) << text;
    }
}

TEST(SAXParser, WithoutADelegateParsesQuietly) {
    SAXParser parser;
    const std::string text = "<a><b/></a>";
    EXPECT_TRUE(parser.parse(text.data(), text.size()));
}

TEST(SAXParser, ParsesFilesThroughFileUtils) {
    test::TempDir dir;
    FileUtilsLinux::setResourceRoot(dir.path());
    FileUtilsLinux::setWritableFolder(dir.path() + "/w");
    // Drops the instance after the paths are set, so that the lookups below do not use one made
    // with the old paths.
    FileUtils::destroyInstance();
    ASSERT_TRUE(test::writeFile(dir.file("maps/m.tmx"), "<map><layer name=\"ground\"/></map>"));

    SAXParser parser;
    Recorder recorder;
    parser.setDelegator(&recorder);
    // The string overload takes a file name, while the overload with a length takes the XML
    // itself.
    EXPECT_TRUE(parser.parse(std::string("maps/m.tmx")));
    EXPECT_EQ(recorder.events, (Events{"start map", "start layer name ground", "end layer", "end map"}));
    EXPECT_FALSE(parser.parse(std::string("maps/missing.tmx")));

    FileUtils::destroyInstance();
    FileUtilsLinux::setResourceRoot("");
    FileUtilsLinux::setWritableFolder("");
}

}  // namespace
}  // namespace stage
