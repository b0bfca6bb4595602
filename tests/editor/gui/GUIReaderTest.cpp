/*
 * Tests GUIReader from end to end: turning versions into numbers, mapping class names to readers,
 * choosing a reader by version, building the widget tree, handing custom properties to a callback,
 * loading sprite sheets and refusing broken files. Tests on the GuiReaderTest fixture write their
 * input into its folder and read it back; those on GuiFileFormTest do so once as JSON and once
 * packed. Failures are judged by a null widget together with the lines that CsbLogCapture
 * collects.
 */
#include <string>
#include <vector>

#include "GuiReadSupport.h"
#include "stage/editor/gui/WidgetPropertiesReader.h"
#include "stage/ui/Button.h"
#include "stage/ui/ImageView.h"
#include "stage/ui/Layout.h"
#include "stage/ui/ListView.h"
#include "stage/ui/PageView.h"
#include "stage/scene/SpriteFrameCache.h"
#include "support/TestImage.h"

namespace stage::test {
namespace {

using editor::GUIReader;
using editor::WidgetPropertiesReader;

TEST(GuiVersionTest, VersionTextsGiveTheirIntegers) {
    struct Case {
        const char* text;
        int value;
    } cases[] = {
        {"1.2.3.4", 1234}, {"0.3.10.0", 400}, {"12.0.0.0", 12000}, {"0.2.4.9", 249}, {"1.0.0", 0},
        {"0.2.5.0", 250},  {"abcdefgh", 0},   {"", 0},             {"1.0.0.0.7.7", 1000},
        // Long runs of digits do not overflow.
        {"99999999999999999999.9.9.9", 1000000999},
    };
    for (const Case& c : cases) EXPECT_EQ(GUIReader::getInstance()->getVersionInteger(c.text), c.value) << c.text;
    EXPECT_EQ(GUIReader::getInstance()->getVersionInteger(nullptr), 0);
    // This is a plain TEST without a fixture, so it drops the shared reader itself and leaves no
    // instance behind for the next test.
    GUIReader::destroyInstance();
}

TEST(GuiClassNameTest, OldEditorNamesMapToWidgetClasses) {
    // Names are matched exactly, case included, so "panel" is not turned into "Layout". A name
    // without a mapping, such as "Slider", passes through unchanged, and the reader's name is the
    // mapped one plus "Reader".
    const std::pair<const char*, const char*> cases[] = {
        {"Panel", "Layout"},         {"TextArea", "Text"},         {"TextButton", "Button"},
        {"Label", "Text"},           {"LabelAtlas", "TextAtlas"},  {"LabelBMFont", "TextBMFont"},
        {"panel", "panel"},          {"Slider", "Slider"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WidgetPropertiesReader::getGUIClassName(c.first), c.second);
        EXPECT_EQ(WidgetPropertiesReader::getWidgetReaderClassName(c.first), std::string(c.second) + "Reader");
    }
}

TEST_F(GuiReaderTest, RunTimeClassesGiveTheirReadersDerivedFirst) {
    // The returned pointer is not used; the call is made for its effect, so that the shared reader
    // exists before widgets are created by name.
    GUIReader::getInstance();
    const std::pair<const char*, const char*> cases[] = {
        {"ListView", "ListViewReader"}, {"PageView", "PageViewReader"}, {"ScrollView", "ScrollViewReader"},
        {"Layout", "LayoutReader"},     {"Button", "ButtonReader"},     {"TextAtlas", "TextAtlasReader"},
        {"Text", "TextReader"},         {"Slider", "SliderReader"},     {"TextField", "TextFieldReader"},
    };
    for (const auto& c : cases) {
        ui::Widget* widget = WidgetPropertiesReader::createGUI(c.first);
        ASSERT_NE(widget, nullptr) << c.first;
        // The lookup goes by the object's run-time type. A ListView is also a ScrollView and a
        // Layout, so testing a base class first would name the wrong reader.
        EXPECT_EQ(WidgetPropertiesReader::getWidgetReaderClassName(widget), c.second);
    }
    EXPECT_EQ(WidgetPropertiesReader::getWidgetReaderClassName(ui::Widget::create()), "WidgetReader");
    // The cast states that the overload taking a widget is meant, not the one taking a class name
    // that the previous test uses. A null widget gives an empty name.
    EXPECT_EQ(WidgetPropertiesReader::getWidgetReaderClassName(static_cast<ui::Widget*>(nullptr)), "");
    EXPECT_EQ(WidgetPropertiesReader::createGUI("NoSuchWidget"), nullptr);
}

TEST_F(GuiReaderTest, TheFolderComesFromTheGivenJsonNameAndTheFullPathOfAPackedOne) {
    writeJson("ui/main.json", guiFile(guiNode("Panel", "")));
    // With the test's folder searched first, the short name "ui/main.json" can be opened, yet the
    // folder reported for JSON has to remain "ui/" as the caller wrote it, and be empty for a name
    // without a slash.
    FileUtils::getInstance()->addSearchPath(dir.path(), true);
    GUIReader* reader = GUIReader::getInstance();
    EXPECT_NE(reader->widgetFromJsonFile("ui/main.json"), nullptr);
    EXPECT_EQ(reader->getFilePath(), "ui/");
    writeJson("main.json", guiFile(guiNode("Panel", "")));
    EXPECT_NE(reader->widgetFromJsonFile("main.json"), nullptr);
    EXPECT_EQ(reader->getFilePath(), "");
    writePacked("ui/main.csb", guiFile(guiNode("Panel", "")));
    EXPECT_NE(reader->widgetFromBinaryFile("ui/main.csb"), nullptr);
    // For the packed file the same kind of short name reports the resolved folder, including the
    // search path.
    EXPECT_EQ(reader->getFilePath(), dir.path() + "/ui/");
    // The search paths belong to a shared object, so they are reset here; otherwise later tests
    // would still look in this test's folder.
    FileUtils::getInstance()->setSearchPaths({});
}

TEST_F(GuiReaderTest, TheVersionPicksTheReader) {
    // The current reader sizes a panel with "adaptScreen" to the window (16 x 16); the old
    // one knows no such key. Packed files older than 0.2.5.0 have no reader.
    enum Reader { Current, Old, None };
    struct Case {
        const char* version;  // null: none
        Reader json;
        Reader csb;
    } cases[] = {{"1.0.0.0", Current, Current}, {"0.2.5.0", Current, Current}, {"0.2.4.9", Old, None},
                 {nullptr, Old, None},         {"0.3", Old, None},              {"abcdefghij", Old, None}};
    for (const Case& c : cases) {
        // The comma belongs to the version text, so leaving the version out still gives valid
        // JSON.
        const std::string extra = c.version ? std::string("\"version\":\"") + c.version + "\"," : "";
        const std::string json =
            "{" + extra + "\"widgetTree\":" + guiNode("Panel", "\"width\":5,\"height\":6,\"adaptScreen\":true") + "}";
        for (GuiForm form : {GuiForm::Json, GuiForm::Csb}) {
            const Reader expected = form == GuiForm::Json ? c.json : c.csb;
            const std::string what = std::string(c.version ? c.version : "none") + " " + guiFormName(form);
            // A new capture for each read keeps the count below to the messages of that read
            // alone.
            CsbLogCapture log;
            ui::Widget* widget = read(form, json);
            if (expected == None) {
                EXPECT_EQ(widget, nullptr) << what;
                EXPECT_EQ(log.lines().size(), 1u) << log.all();
                continue;
            }
            ASSERT_NE(widget, nullptr) << what;
            // The size reveals which reader ran: 16 x 16 if adaptScreen was understood, and the 5
            // x 6 from the file if it was ignored.
            EXPECT_TRUE(widget->getContentSize().equals(expected == Current ? Size(16, 16) : Size(5, 6))) << what;
        }
    }
}

TEST_F(GuiReaderTest, ARootLayoutWithoutSizeTakesTheDesignSizeAsRead) {
    // A design size is taken over even when one side is 0, so 0 x 240 stays 0 x 240 and no other
    // size is put in its place. The design texts end in a comma because the widget tree follows
    // them.
    struct Case {
        const char* design;
        Size size;
    } cases[] = {
        {"\"designWidth\":320,\"designHeight\":240,", Size(320, 240)},
        {"\"designWidth\":0,\"designHeight\":240,", Size(0, 240)},
        {"", Size(0, 0)},
    };
    for (const Case& c : cases) {
        const std::string json =
            std::string("{\"version\":\"1.0.0.0\",") + c.design + "\"widgetTree\":" + guiNode("Panel", "") + "}";
        for (GuiForm form : {GuiForm::Json, GuiForm::Csb}) {
            ui::Widget* root = read(form, json);
            ASSERT_NE(root, nullptr);
            EXPECT_TRUE(root->getContentSize().equals(c.size)) << c.design << " " << guiFormName(form);
        }
    }
}

// Adds a form parameter to the file fixture, so these tests have both the folder helpers and
// GetParam(). Tests whose two forms need different input or expectations stay on GuiReaderTest.
class GuiFileFormTest : public GuiReaderTest, public ::testing::WithParamInterface<GuiForm> {};
INSTANTIATE_TEST_SUITE_P(Forms, GuiFileFormTest, ::testing::Values(GuiForm::Json, GuiForm::Csb), guiFormTestName);

TEST_P(GuiFileFormTest, AChildOfANonLayoutMovesFromItsParentsAnchorToItsOrigin) {
    const std::string button = guiNode("Button", "\"x\":10,\"y\":10,\"name\":\"ok\"");
    // ignoreSize false keeps the image at 100 x 40 although it has no texture; the expected offset
    // depends on that size.
    const std::string image = guiNode("ImageView", "\"ignoreSize\":false,\"width\":100,\"height\":40", button);
    const std::string child = guiNode("Button", "\"x\":10,\"y\":10,\"name\":\"kept\"");
    ui::Widget* root = read(GetParam(), guiFile(guiNode("Panel", "", image + "," + child)));
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->getChildrenCount(), 2);
    auto* imageView = dynamic_cast<ui::ImageView*>(root->getChildren().at(0));
    ASSERT_NE(imageView, nullptr);
    ASSERT_TRUE(imageView->getContentSize().equals(Size(100, 40)));
    Node* ok = imageView->getChildByName("ok");
    ASSERT_NE(ok, nullptr);
    // The child's position counts from the parent's anchor in the file but from its corner in the
    // scene. The image's anchor is its middle, (50, 20), so (10, 10) becomes (60, 30). The same
    // position directly under the panel stays (10, 10), because a layout's children are not moved.
    EXPECT_EQ(ok->getPosition(), Vec2(60, 30));
    Node* kept = root->getChildByName("kept");
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->getPosition(), Vec2(10, 10));
}

TEST_P(GuiFileFormTest, APercentPlacedChildOfANonLayoutGetsItsParentsAnchorAdded) {
    const std::string button =
        guiNode("Button", "\"positionType\":1,\"positionPercentX\":0.25,\"positionPercentY\":0.5,\"name\":\"p\"");
    const std::string image = guiNode("ImageView", "\"ignoreSize\":false,\"width\":100,\"height\":40", button);
    ui::Widget* root = read(GetParam(), guiFile(guiNode("Panel", "", image)));
    ASSERT_NE(root, nullptr);
    auto* p = dynamic_cast<ui::Widget*>(root->getChildren().at(0)->getChildByName("p"));
    ASSERT_NE(p, nullptr);
    // For percent placement the shift is the anchor itself, not a distance: 0.25 + 0.5 = 0.75 and
    // 0.5 + 0.5 = 1.0. The size of the parent plays no part.
    EXPECT_EQ(p->getPositionPercent(), Vec2(0.75f, 1.0f));
}

TEST_P(GuiFileFormTest, ListAndPageChildrenBecomeItemsAndPagesInOrder) {
    // The same three panels are used for both containers. They have to arrive in the container's
    // own item or page list, in file order, which the names looked up by index prove.
    const std::string three = guiNode("Panel", "\"name\":\"a\"") + "," + guiNode("Panel", "\"name\":\"b\"") + "," +
                              guiNode("Panel", "\"name\":\"c\"");
    ui::Widget* list = read(GetParam(), guiFile(guiNode("ListView", "", three)), "list");
    auto* listView = dynamic_cast<ui::ListView*>(list);
    ASSERT_NE(listView, nullptr);
    ASSERT_EQ(listView->getItems().size(), 3u);
    EXPECT_EQ(listView->getItem(0)->getName(), "a");
    EXPECT_EQ(listView->getItem(2)->getName(), "c");
    ui::Widget* pages = read(GetParam(), guiFile(guiNode("PageView", "", three)), "pages");
    auto* pageView = dynamic_cast<ui::PageView*>(pages);
    ASSERT_NE(pageView, nullptr);
    ASSERT_EQ(pageView->getPages().size(), 3u);
    EXPECT_EQ(pageView->getPages().at(1)->getName(), "b");
}

TEST_P(GuiFileFormTest, UnknownClassesDropTheirSubtreeWithALogLine) {
    // The unknown node has a known child, so the test shows that the child goes with its parent
    // and is not moved up to the root, while the sibling "x" is still read.
    const std::string unknown = guiNode("NoSuchWidget", "", guiNode("Panel", "\"name\":\"lost\""));
    CsbLogCapture log;
    ui::Widget* root = read(GetParam(), guiFile(guiNode("Panel", "", unknown + "," + guiNode("Panel", "\"name\":\"x\""))));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getChildrenCount(), 1);
    EXPECT_NE(root->getChildByName("x"), nullptr);
    EXPECT_NE(log.all().find("NoSuchWidget"), std::string::npos) << log.all();
    CsbLogCapture rootLog;
    // An unknown class at the root leaves nothing to return, so the whole read gives null and a
    // different message.
    EXPECT_EQ(read(GetParam(), guiFile(guiNode("NoSuchWidget", "")), "noroot"), nullptr);
    EXPECT_NE(rootLog.all().find("no root widget"), std::string::npos) << rootLog.all();
}

TEST_P(GuiFileFormTest, AZeroSizedRootThatIsNoLayoutKeepsItsSize) {
    // The counterpart of the design size test above: a root without a size takes the design size
    // only if it is a layout, and a button is none.
    ui::Widget* root = read(GetParam(), guiFile(guiNode("Button", "\"ignoreSize\":false")));
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(root->getContentSize().equals(Size::ZERO));
}

TEST_P(GuiFileFormTest, NodesWithoutOptionsOrChildrenReadAsEmpty) {
    const std::string bare = "{\"classname\":\"Panel\"}";
    // Options and children of the wrong type have to be treated as if they were absent; the node
    // itself is still built, so both children are counted.
    const std::string typed = "{\"classname\":\"Panel\",\"options\":7,\"children\":\"none\"}";
    ui::Widget* root = read(GetParam(), guiFile(guiNode("Panel", "", bare + "," + typed)));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getChildrenCount(), 2);
}

TEST_P(GuiFileFormTest, DeepTreesAreCutWithALogLine) {
    std::string tree = guiNode("Panel", "\"name\":\"leaf\"");
    // Wrapping the leaf 200 times gives 201 levels. The reader has to return the upper part and
    // report the cut, not refuse the file.
    for (int i = 0; i < 200; ++i) tree = guiNode("Panel", "", tree);
    CsbLogCapture log;
    ui::Widget* root = read(GetParam(), guiFile(tree));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getChildByName("leaf"), nullptr);
    EXPECT_NE(log.all().find("nested"), std::string::npos);
}

// A custom widget: a layout of a class of its own, whose "customProperty" goes to the
// object registered for its class.
class GuiCustomPanel : public ui::Layout {
public:
    // The factory registered for the class name. The panel is returned autoreleased, so whoever
    // wants to keep it has to retain it or add it to a parent before the pool is drained.
    static Ref* createInstance() {
        auto* panel = new GuiCustomPanel();
        panel->init();
        return panel->autorelease();
    }
};

class GuiCustomSink : public Ref {
public:
    void take(const std::string& classType, Ref* widget, const rapidjson::Value& custom) {
        seenClass = classType;
        seenWidget = widget;
        // An hp of -1 means the callback ran but found no integer "hp"; the initial -2 means it
        // never ran. The type checks come first because GetInt may only be called on a value that
        // holds an int.
        hp = custom.IsObject() && custom.HasMember("hp") && custom["hp"].IsInt() ? custom["hp"].GetInt() : -1;
    }
    std::string seenClass;
    Ref* seenWidget = nullptr;
    int hp = -2;
};

TEST_P(GuiFileFormTest, CustomWidgetsGetTheBaseReaderAndTheirCustomProperty) {
    GuiCustomSink sink;
    // Registration has to come before the read, since a class name the reader does not know is
    // dropped. The cast turns a member function of the sink into the callback type, which is valid
    // because it is called on that same sink.
    GUIReader::getInstance()->registerTypeAndCallBack("GuiCustomPanel", &GuiCustomPanel::createInstance, &sink,
                                                      static_cast<editor::SEL_ParseEvent>(&GuiCustomSink::take));
    // The custom property is a string that itself contains JSON, so its quotes are escaped twice:
    // the file holds {\"hp\":5} inside a string, and the callback receives the parsed object with
    // hp 5.
    const std::string custom = guiNode("GuiCustomPanel", "\"width\":30,\"height\":20,\"customProperty\":\"{\\\"hp\\\":5}\"");
    ui::Widget* root = read(GetParam(), guiFile(custom));
    ASSERT_NE(dynamic_cast<GuiCustomPanel*>(root), nullptr);
    EXPECT_TRUE(root->getContentSize().equals(Size(30, 20)));
    EXPECT_EQ(sink.seenClass, "GuiCustomPanel");
    EXPECT_EQ(sink.seenWidget, root);
    EXPECT_EQ(sink.hp, 5);
    // A custom property that is not JSON reaches the callback as an empty object.
    const std::string broken = guiNode("GuiCustomPanel", "\"customProperty\":\"{oops\"");
    ASSERT_NE(read(GetParam(), guiFile(broken), "broken"), nullptr);
    // The sink held 5 from the first read, so -1 proves that the callback ran again and was given
    // no "hp".
    EXPECT_EQ(sink.hp, -1);
}

TEST_F(GuiReaderTest, BadFilesGiveNullWithALogLineNamingThem) {
    const std::string truncated = guiFile(guiNode("Panel", "")).substr(0, 40);
    // The bad input ranges from text cut off after 40 characters and a root that is no object to
    // 100000 open brackets, which would exhaust the stack of a parser that recurses without a
    // limit.
    struct Case {
        const char* name;
        std::string bytes;
        bool packed;
    } cases[] = {
        {"truncated.json", truncated, false},
        {"array.json", "[1,2,3]", false},
        {"deep.json", std::string(100000, '[') , false},
        {"missing.json", "", false},
        {"garbage.csb", std::string(200, 'x'), true},
        {"empty.csb", "", true},
    };
    for (const Case& c : cases) {
        CsbLogCapture log;
        const std::string path = dir.file(c.name);
        // Empty bytes mean that nothing is written, so those cases hand the reader a path this
        // test has not created.
        if (!c.bytes.empty()) ASSERT_TRUE(writeFile(path, c.bytes));
        ui::Widget* widget = c.packed ? GUIReader::getInstance()->widgetFromBinaryFile(path.c_str())
                                      : GUIReader::getInstance()->widgetFromJsonFile(path.c_str());
        EXPECT_EQ(widget, nullptr) << c.name;
        EXPECT_FALSE(log.lines().empty()) << c.name;
    }
    CsbLogCapture log;
    ASSERT_TRUE(writeFile(dir.file("bad.json"), truncated));
    EXPECT_EQ(GUIReader::getInstance()->widgetFromJsonFile(dir.file("bad.json").c_str()), nullptr);
    // Has to stop the test when there are no lines, because front() on an empty vector is
    // undefined.
    ASSERT_FALSE(log.lines().empty());
    EXPECT_NE(log.lines().front().find("bad.json"), std::string::npos) << log.all();
}

// A file of either reader without a widget tree: one line, that it has no root widget.
TEST_F(GuiReaderTest, AFileWithoutAWidgetTreeSaysOnlyThatItHasNoRoot) {
    // The tree is absent or, in the second row, a number instead of an object. The third row has
    // no version and so takes the path of the old JSON reader, which has to give the same message.
    const struct {
        const char* name;
        const char* json;
        bool packed;
    } cases[] = {
        {"current.json", "{\"version\":\"1.2.0.0\",\"designWidth\":100,\"designHeight\":100}", false},
        {"notree.json", "{\"version\":\"1.2.0.0\",\"widgetTree\":5}", false},
        {"old.json", "{\"designWidth\":100,\"designHeight\":100}", false},
        {"packed.csb", "{\"version\":\"1.2.0.0\",\"designWidth\":100,\"designHeight\":100}", true},
    };
    for (const auto& c : cases) {
        CsbLogCapture log;
        const std::string path = c.packed ? writePacked(c.name, c.json) : writeJson(c.name, c.json);
        ui::Widget* widget = c.packed ? GUIReader::getInstance()->widgetFromBinaryFile(path.c_str())
                                      : GUIReader::getInstance()->widgetFromJsonFile(path.c_str());
        EXPECT_EQ(widget, nullptr) << c.name;
        const std::string line = std::string("editor: ") + (c.packed ? "packed " : "") + "UI file \"" + path +
                                 "\" has no root widget\n";
        // Compares the whole list, so a second message fails the test as much as a wrong one. The
        // path has to appear exactly as it was passed in.
        EXPECT_EQ(log.lines(), std::vector<std::string>{line}) << c.name;
    }
}

TEST_F(GuiReaderTest, SheetsComeFromTheFilesFolderInJsonAndAsStoredWhenPacked) {
    Image* image = makeTestImage(8, 8, [](int, int) { return Color4B(0, 255, 0, 255); });
    ASSERT_NE(image, nullptr);
    ASSERT_TRUE(image->saveToFile(dir.file("sheet.png"), false));
    // The picture is only needed as a file, so the test gives up its reference once it is saved.
    image->release();
    ASSERT_TRUE(writeFile(dir.file("sheet.plist"),
                          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                          "<key>frames</key><dict><key>gui-cell</key><dict><key>frame</key>"
                          "<string>{{0,0},{4,4}}</string></dict></dict>\n<key>metadata</key><dict>"
                          "<key>format</key><integer>2</integer><key>textureFileName</key>"
                          "<string>sheet.png</string></dict>\n</dict>\n</plist>\n"));
    SpriteFrameCache* cache = SpriteFrameCache::getInstance();
    // The sheet is on disk in all three cases; only the way it is named differs. JSON resolves the
    // bare name against the UI file's folder, while the packed form uses the name as it stands, so
    // there only the full path is found.
    struct Case {
        GuiForm form;
        std::string sheet;
        bool found;
    } cases[] = {
        {GuiForm::Json, "sheet.plist", true},
        {GuiForm::Csb, "sheet.plist", false},
        {GuiForm::Csb, dir.file("sheet.plist"), true},
    };
    int n = 0;
    for (const Case& c : cases) {
        // The frame cache is shared, so without this the frame loaded by the first case would
        // still be found in the second, which expects none.
        cache->removeSpriteFrames();
        const std::string json = guiFile(guiNode("Panel", ""), "\"textures\":[\"" + c.sheet + "\"],");
        ASSERT_NE(read(c.form, json, "sheets" + std::to_string(n++)), nullptr);
        EXPECT_EQ(cache->getSpriteFrameByName("gui-cell") != nullptr, c.found) << c.sheet << " " << guiFormName(c.form);
    }
    cache->removeSpriteFrames();
}

TEST_F(GuiReaderTest, APackedFileWithoutVersionGivesNullEvenWithAValidTree) {
    // The tree itself is valid, so null can only be due to the version. In JSON, a file without a
    // version still loads through the old reader.
    const std::string json = "{\"designWidth\":10,\"designHeight\":10,\"widgetTree\":" + guiNode("Panel", "") + "}";
    EXPECT_EQ(read(GuiForm::Csb, json), nullptr);
    const std::string empty = "{\"version\":\"\",\"widgetTree\":" + guiNode("Panel", "") + "}";
    EXPECT_EQ(read(GuiForm::Csb, empty, "emptyversion"), nullptr);
}

}  // namespace
}  // namespace stage::test
