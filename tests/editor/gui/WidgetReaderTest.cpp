/*
 * Runs the widget property reader on small GUI documents and checks what reaches the widget, in
 * the JSON form and in the packed one (GuiForm::Csb). The parameterized tests turn an option
 * string into a one-panel file, read it in both forms and share their expectations; where the
 * forms differ, GetParam() picks the expected value. The plain tests cover the rest: values
 * carried over between packed widgets, text conversions, and resource paths taken directly from
 * records. The reader is a singleton, so values it keeps from one widget could reach the next.
 */
#include <string>

#include "GuiReadSupport.h"
#include "stage/editor/data/CsbLoader.h"
#include "stage/editor/gui/WidgetReader.h"
#include "stage/ui/Layout.h"
#include "stage/ui/LinearLayoutParameter.h"
#include "stage/ui/RelativeLayoutParameter.h"

namespace stage::test {
namespace {

class GuiCommonPropsTest : public GuiReaderTest, public ::testing::WithParamInterface<GuiForm> {
protected:
    // The root panel of a file holding one panel with `options`.
    ui::Widget* panel(const std::string& options, const std::string& name = "ui") {
        // The outer panel has no options of its own. It is there to be the parent, so that percent
        // values have something to be measured against, and the panel returned is its only child.
        ui::Widget* root = read(GetParam(), guiFile(guiNode("Panel", "", guiNode("Panel", options))), name);
        // An ASSERT cannot be used in a function that returns a value, so a failed read is
        // recorded here and null goes back. Callers check for null before they use the widget; a
        // child that is no Widget also comes back as null.
        EXPECT_NE(root, nullptr);
        if (root == nullptr || root->getChildrenCount() != 1) return nullptr;
        return dynamic_cast<ui::Widget*>(root->getChildren().at(0));
    }
};
INSTANTIATE_TEST_SUITE_P(Forms, GuiCommonPropsTest, ::testing::Values(GuiForm::Json, GuiForm::Csb),
                         guiFormTestName);

TEST_P(GuiCommonPropsTest, CommonKeysReachTheWidget) {
    ui::Widget* w = panel(
        "\"x\":12,\"y\":-3.5,\"width\":40,\"height\":30,\"tag\":7,\"actiontag\":99,\"name\":\"box\","
        "\"scaleX\":2,\"scaleY\":0.5,\"rotation\":45,\"visible\":false,\"ZOrder\":3,\"touchAble\":true");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->getPosition(), Vec2(12, -3.5f));
    EXPECT_TRUE(w->getContentSize().equals(Size(40, 30)));
    EXPECT_EQ(w->getTag(), 7);
    EXPECT_EQ(w->getActionTag(), 99);
    EXPECT_EQ(w->getName(), "box");
    EXPECT_FLOAT_EQ(w->getScaleX(), 2);
    EXPECT_FLOAT_EQ(w->getScaleY(), 0.5f);
    EXPECT_FLOAT_EQ(w->getRotation(), 45);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(w->getLocalZOrder(), 3);
    EXPECT_TRUE(w->isTouchEnabled());

    // Percent placement and size follow the parent (the root panel, 320 x 240).
    ui::Widget* p = panel(
        "\"sizeType\":1,\"positionType\":1,\"sizePercentX\":0.5,\"sizePercentY\":0.25,"
        "\"positionPercentX\":0.1,\"positionPercentY\":0.2", "percent");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->getSizeType(), ui::Widget::SizeType::PERCENT);
    EXPECT_EQ(p->getPositionType(), ui::Widget::PositionType::PERCENT);
    EXPECT_EQ(p->getSizePercent(), Vec2(0.5f, 0.25f));
    EXPECT_EQ(p->getPositionPercent(), Vec2(0.1f, 0.2f));
    // 320 * 0.5 = 160 wide and 240 * 0.25 = 60 high: the percents are fractions of the parent, not
    // numbers out of 100.
    EXPECT_TRUE(p->getContentSize().equals(Size(160, 60)));
    // 320 * 0.1 = 32 and 240 * 0.2 = 48, worked out from the parent's size, not from the panel's
    // own 160 x 60.
    EXPECT_EQ(p->getPosition(), Vec2(32, 48));
}

TEST_P(GuiCommonPropsTest, NamesDefaultByForm) {
    // JSON: absent is "default", empty stays empty. Packed: empty is "default", absent
    // leaves the widget's own name.
    struct Case {
        const char* options;
        // The name expected from each form for the same options. In the first case the key is
        // absent, so JSON gives "default" and the packed form an empty name; the second case is
        // the exact reverse.
        const char* json;
        const char* csb;
    } cases[] = {{"", "default", ""}, {"\"name\":\"\"", "", "default"}, {"\"name\":\"n\"", "n", "n"}};
    for (const Case& c : cases) {
        ui::Widget* w = panel(c.options);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->getName(), GetParam() == GuiForm::Json ? c.json : c.csb) << c.options;
    }
}

TEST_P(GuiCommonPropsTest, LayoutParametersByType) {
    ui::Widget* linear = panel(
        "\"layoutParameter\":{\"type\":1,\"gravity\":2,\"marginLeft\":1,\"marginTop\":2,\"marginRight\":3,"
        "\"marginDown\":4}");
    ASSERT_NE(linear, nullptr);
    auto* lp = dynamic_cast<ui::LinearLayoutParameter*>(linear->getLayoutParameter());
    ASSERT_NE(lp, nullptr);
    // Gravity 2 in the file is TOP, so the file's numbers have to stay in step with the
    // enumeration.
    EXPECT_EQ(lp->getGravity(), ui::LinearLayoutParameter::LinearGravity::TOP);
    // Margin takes left, top, right, bottom; the file calls the last one marginDown.
    EXPECT_EQ(lp->getMargin(), ui::Margin(1, 2, 3, 4));

    ui::Widget* relative = panel(
        "\"layoutParameter\":{\"type\":2,\"relativeName\":\"me\",\"relativeToName\":\"you\",\"align\":5,"
        "\"marginDown\":9}");
    ASSERT_NE(relative, nullptr);
    auto* rp = dynamic_cast<ui::RelativeLayoutParameter*>(relative->getLayoutParameter());
    ASSERT_NE(rp, nullptr);
    EXPECT_EQ(rp->getRelativeName(), "me");
    EXPECT_EQ(rp->getRelativeToWidgetName(), "you");
    EXPECT_EQ(rp->getAlign(), ui::RelativeLayoutParameter::RelativeAlign::CENTER_IN_PARENT);
    EXPECT_EQ(rp->getMargin().bottom, 9);

    // Type 0, no type, and values outside the enumerations give nothing harmful.
    for (const char* options : {"\"layoutParameter\":{\"type\":0,\"marginLeft\":5}", "\"layoutParameter\":{}",
                                "\"layoutParameter\":{\"type\":1,\"gravity\":4000}",
                                "\"layoutParameter\":{\"type\":2,\"align\":-7}"}) {
        // This loop asks only that a widget still comes out of each odd parameter. What becomes of
        // the parameter itself is checked below.
        ui::Widget* w = panel(options);
        ASSERT_NE(w, nullptr) << options;
    }
    ui::Widget* none = panel("\"layoutParameter\":{\"type\":0,\"marginLeft\":5}");
    // Type 0 means no parameter at all, so the margin given beside it is dropped too.
    EXPECT_EQ(none->getLayoutParameter(), nullptr);
    ui::Widget* odd = panel("\"layoutParameter\":{\"type\":1,\"gravity\":4000}");
    auto* oddLinear = dynamic_cast<ui::LinearLayoutParameter*>(odd->getLayoutParameter());
    ASSERT_NE(oddLinear, nullptr);
    // 4000 matches no gravity and becomes NONE, but the parameter object is still made because its
    // type, 1, is valid.
    EXPECT_EQ(oddLinear->getGravity(), ui::LinearLayoutParameter::LinearGravity::NONE);
}

TEST_P(GuiCommonPropsTest, AbsentKeysTakeJsonDefaultsAndLeavePackedWidgetsAlone) {
    ui::Widget* w = panel("\"width\":1,\"height\":1");
    ASSERT_NE(w, nullptr);
    // Both forms have to end at the same values here: JSON by filling in defaults for absent keys,
    // the packed form by leaving a new widget as it was made.
    EXPECT_EQ(w->getPosition(), Vec2::ZERO);
    EXPECT_FLOAT_EQ(w->getScaleX(), 1);
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(w->isTouchEnabled());
    EXPECT_EQ(w->getLayoutParameter(), nullptr);
}

TEST_F(GuiReaderTest, PackedSizesAndPercentsDoNotPassToTheNextWidget) {
    // The first panel carries a size and percents; the second carries none of them.
    const std::string first =
        guiNode("Panel", "\"name\":\"first\",\"width\":50,\"height\":60,\"sizePercentX\":0.5,"
                         "\"positionPercentY\":0.75");
    const std::string second = guiNode("Panel", "\"name\":\"second\"");
    const std::string third = guiNode("Panel", "\"name\":\"third\",\"height\":8");
    // The order of the three matters: the panel with values must be read before those lacking
    // them, or nothing could carry over. Only the packed form is read here.
    ui::Widget* root = read(GuiForm::Csb, guiFile(guiNode("Panel", "", first + "," + second + "," + third)));
    ASSERT_NE(root, nullptr);
    auto* one = dynamic_cast<ui::Widget*>(root->getChildByName("first"));
    auto* two = dynamic_cast<ui::Widget*>(root->getChildByName("second"));
    auto* three = dynamic_cast<ui::Widget*>(root->getChildByName("third"));
    ASSERT_TRUE(one && two && three);
    EXPECT_TRUE(one->getContentSize().equals(Size(50, 60)));
    // 50 x 60 here would mean the first panel's size had stayed in the reader. The third panel
    // tests the same for half a size: it gives height 8 and must not pick up the width 50.
    EXPECT_TRUE(two->getContentSize().equals(Size::ZERO));
    EXPECT_EQ(two->getSizePercent(), Vec2::ZERO);
    EXPECT_EQ(two->getPositionPercent(), Vec2::ZERO);
    // A node with only a height keeps its own width.
    EXPECT_TRUE(three->getContentSize().equals(Size(0, 8)));
}

TEST_F(GuiReaderTest, PackedValueConversions) {
    struct Case {
        const char* text;
        // Whole numbers are read from the front of the text: leading spaces are skipped and
        // reading stops at the first character that does not fit, so " -7x" gives -7. Text with no
        // number at its start gives 0.
        int asInt;
        // Only the number 1 counts as true. "2" is false although it is not zero, and so is the
        // word "true".
        bool asBool;
    } cases[] = {{"1", 1, true}, {"0", 0, false}, {"2", 2, false}, {"true", 0, false},
                 {"", 0, false}, {" -7x", -7, false}};
    editor::WidgetReader* reader = editor::WidgetReader::getInstance();
    for (const Case& c : cases) {
        EXPECT_EQ(reader->parseIntValue(c.text), c.asInt) << c.text;
        EXPECT_EQ(reader->parseBoolValue(c.text), c.asBool) << c.text;
    }
    EXPECT_FLOAT_EQ(reader->parseFloatValue("2.5"), 2.5f);
    EXPECT_FLOAT_EQ(reader->parseFloatValue("abc"), 0);
}

TEST_F(GuiReaderTest, ResourcePathsByTypeAndForm) {
    // The folder is set on the GUIReader singleton, and WidgetReader puts it in front of paths of
    // type 0.
    editor::GUIReader::getInstance()->setFilePath("ui/");
    editor::WidgetReader* reader = editor::WidgetReader::getInstance();
    rapidjson::Document record;
    record.Parse("{\"path\":\"a.png\",\"resourceType\":0}");
    // The type argument decides, not the record's own resourceType: the same record, which says 0,
    // gives "ui/a.png" for 0, the bare "a.png" for 1 and nothing for 2.
    EXPECT_EQ(reader->getResourcePath(record, "path", 0), "ui/a.png");
    EXPECT_EQ(reader->getResourcePath(record, "path", 1), "a.png");
    EXPECT_EQ(reader->getResourcePath(record, "path", 2), "");
    EXPECT_EQ(reader->getResourcePath(record, "missing", 1), "");
    // A missing key gives an empty path even for type 0, not the bare folder "ui/".
    EXPECT_EQ(reader->getResourcePath(record, "missing", 0), "");
    rapidjson::Document shortPath;
    shortPath.Parse("{\"path\":\"ab\"}");
    // JSON keeps a two-letter path of type 1. The packed form turns the same path into an empty
    // one, as the third case below expects.
    EXPECT_EQ(reader->getResourcePath(shortPath, "path", 1), "ab");

    // Packed records: child 0 the path, child 2 the type; missing children read as absent.
    struct Case {
        const char* record;
        std::string path;
        int type;
    } cases[] = {
        {"{\"path\":\"a.png\",\"plist\":\"\",\"resourceType\":0}", "ui/a.png", 0},
        {"{\"path\":\"a.png\",\"plist\":\"\",\"resourceType\":1}", "a.png", 1},
        {"{\"path\":\"ab\",\"plist\":\"\",\"resourceType\":1}", "", 1},
        {"{\"path\":\"a.png\"}", "ui/a.png", 0},
        {"{}", "", 0},
    };
    for (const Case& c : cases) {
        std::string file;
        // The record is wrapped under one key, so that it becomes the root's first child and
        // GetChildArray on the root points straight at it.
        ASSERT_TRUE(packJson(std::string("{\"r\":") + c.record + "}", false, file));
        editor::CsbLoader loader;
        ASSERT_TRUE(loader.ReadCsbBinBuff(file.data(), file.size()));
        editor::stExpCsbNode* node = loader.GetRootNode()->GetChildArray(&loader);
        ASSERT_NE(node, nullptr);
        // The type is read first because the packed path lookup takes it as an argument. A record
        // with only a path has no child 2, so its type is 0 and the folder is added.
        const int type = reader->getResourceType(&loader, node);
        EXPECT_EQ(type, c.type) << c.record;
        EXPECT_EQ(reader->getResourcePath(&loader, node, type), c.path) << c.record;
    }
}

}  // namespace
}  // namespace stage::test
