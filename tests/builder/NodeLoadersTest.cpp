/*
 * Checks labels, layers, sprites and buttons built from records, and then documents that contain
 * other documents. The first half reads a document from memory, casts the result and compares it
 * with the values written. The nested half writes inner documents to a temporary directory and
 * names them from SBFile records; on success the inner root takes the place of the file node, and
 * on failure the file node stays. Labels are swapped in a similar way, so several tests check that
 * the position, tag and animation manager survive a replacement. Inner files must be written
 * before the outer document is read.
 */
#include "SbiTestSupport.h"
#include "stage/builder/SBAnimationManager.h"
#include "stage/builder/SBFile.h"
#include "stage/foundation/__Array.h"
#include "stage/builder/SBSelectorResolver.h"
#include "stage/extension/ControlButton.h"
#include "stage/scene/LayerColor.h"
#include "stage/scene/LayerGradient.h"
#include "stage/scene/Menu.h"
#include "stage/scene/Sprite.h"
#include "stage/text/Label.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>

namespace stage::test {
namespace {

using builder::SBAnimationManager;
using W = SbiWriter;

// Copies by range, so zero bytes inside a document are kept; building the string from a plain
// character pointer would stop at the first one.
std::string asText(const std::vector<unsigned char>& bytes) { return std::string(bytes.begin(), bytes.end()); }

using SbiLoaders = SbiTest;

// The record's node is replaced by a Label during the read, so everything set by the properties
// has to show on the Label that is returned.
TEST_F(SbiLoaders, TtfLabelRecordBecomesALabel) {
    W w;
    w.root.className = "STLabelTTF";
    w.root.properties = {
        {0, "position", 0, W::position(12, 34)},     {6, "tag", 0, W::integer(5)},
        {12, "opacity", 0, W::byte(99)},             {13, "color", 0, W::color3(10, 20, 30)},
        {4, "scale", 0, W::scale(2, 2)},             {5, "rotation", 0, W::real(45)},
        {18, "string", 0, W::text("Hi")},            {26, "fontSize", 0, W::floatScale(18)},
        {20, "horizontalAlignment", 0, W::integer(1)}, {1, "dimensions", 0, W::size(80, 20)},
        {9, "visible", 0, W::check(false)},
    };
    Node* node = read(w);
    ASSERT_NE(node, nullptr);
    auto* label = dynamic_cast<Label*>(node);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getPosition(), Vec2(12, 34));
    EXPECT_EQ(label->getTag(), 5);
    EXPECT_EQ(label->getOpacity(), 99);
    EXPECT_EQ(label->getTextColor().r, 10);
    EXPECT_EQ(label->getTextColor().b, 30);
    // Opacity and colour stay apart: the 99 goes to the node's opacity, while the text colour
    // keeps full alpha.
    EXPECT_EQ(label->getTextColor().a, 255);
    EXPECT_EQ(label->getScaleX(), 2.0f);
    EXPECT_EQ(label->getRotation(), 45.0f);
    EXPECT_EQ(label->getString(), "Hi");
    EXPECT_EQ(label->getSystemFontSize(), 18.0f);
    EXPECT_TRUE(label->getDimensions().equals(Size(80, 20)));
    EXPECT_FALSE(label->isVisible());
    // The manager follows the replacement, so it stays reachable from the tree.
    auto* manager = dynamic_cast<SBAnimationManager*>(label->getUserObject());
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->getRootNode(), label);
}

// Here the replaced node has a parent. The Label must take over its place, leaving one child
// rather than two, and keep its tag.
TEST_F(SbiLoaders, LabelChildIsReplacedInTheTree) {
    W w;
    W::Node label;
    label.className = "STLabelTTF";
    label.properties = {{6, "tag", 0, W::integer(3)}};
    w.root.children = {label};
    Node* node = read(w);
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(node->getChildren().size(), 1);
    EXPECT_NE(dynamic_cast<Label*>(node->getChildren().at(0)), nullptr);
    EXPECT_EQ(node->getChildren().at(0)->getTag(), 3);
}

TEST_F(SbiLoaders, LayerFamilyAndSprite) {
    W w;
    w.root.className = "STLayerColor";
    // The touch and keyboard switches have no getter check below; the log check at the end covers
    // them.
    w.root.properties = {{13, "color", 0, W::color3(1, 2, 3)}, {12, "opacity", 0, W::byte(7)},
                         {16, "blendFunc", 0, W::blend(1, 0x303)}, {9, "isTouchEnabled", 0, W::check(true)},
                         {9, "isKeyboardEnabled", 0, W::check(true)}};
    W::Node gradient;
    gradient.className = "STLayerGradient";
    gradient.properties = {{13, "endColor", 0, W::color3(9, 9, 9)}, {12, "startOpacity", 0, W::byte(11)},
                           {2, "vector", 0, W::point(1, 0)}};
    W::Node sprite;
    sprite.className = "STSprite";
    // The picture does not exist, but that must not keep the sprite from being made or its other
    // properties from being applied.
    sprite.properties = {{15, "flip", 0, W::flip(true, false)}, {12, "opacity", 0, W::byte(77)},
                         {10, "displayFrame", 0, W::spriteFrame("", "missing-image.png")}};
    W::Node menu;
    menu.className = "STMenu";
    // This order fixes the indices used below: gradient 0, sprite 1, menu 2.
    w.root.children = {gradient, sprite, menu};
    SbiLogCapture log;
    Node* node = read(w);
    ASSERT_NE(node, nullptr);
    auto* layer = dynamic_cast<LayerColor*>(node);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->getColor().g, 2);
    EXPECT_EQ(layer->getOpacity(), 7);
    EXPECT_EQ(layer->getBlendFunc().dst, 0x303u);
    auto* grad = dynamic_cast<LayerGradient*>(node->getChildren().at(0));
    ASSERT_NE(grad, nullptr);
    EXPECT_EQ(grad->getEndColor().r, 9);
    EXPECT_EQ(grad->getStartOpacity(), 11);
    EXPECT_EQ(grad->getVector(), Vec2(1, 0));
    auto* spr = dynamic_cast<Sprite*>(node->getChildren().at(1));
    ASSERT_NE(spr, nullptr);
    EXPECT_TRUE(spr->isFlippedX());
    EXPECT_FALSE(spr->isFlippedY());
    EXPECT_EQ(spr->getOpacity(), 77);
    auto* m = dynamic_cast<Menu*>(node->getChildren().at(2));
    ASSERT_NE(m, nullptr);
    // The menu's record sets no size, and the menu must not pick one up from elsewhere.
    EXPECT_TRUE(m->getContentSize().equals(Size(0, 0)));
    // Only this wording is searched for, not an empty log, because the missing picture may log a
    // line of its own.
    EXPECT_EQ(log.all().find("Unexpected property"), std::string::npos) << log.all();
}

// The label stores whole unsigned extents, and in C++ converting a negative or NaN float to
// unsigned is undefined, so such a width must become 0 first. The height of 20 has to come through
// unchanged.
TEST_F(SbiLoaders, TtfLabelDimensionsOutsideTheRangeAreBounded) {
    // NaN needs its own pass: comparisons such as "less than zero" are false for it, so a plain
    // lower bound would let it through.
    for (float extent : {-5.0f, std::nanf("")}) {
        W w;
        w.root.className = "STLabelTTF";
        w.root.properties = {{18, "string", 0, W::text("Hi")}, {1, "dimensions", 0, W::size(extent, 20)}};
        // A failed read gives null, and the cast passes null on, so the assertion below catches
        // both a missing node and one of the wrong class.
        auto* label = dynamic_cast<Label*>(read(w));
        ASSERT_NE(label, nullptr) << extent;
        EXPECT_EQ(label->getWidth(), 0u) << extent;
        EXPECT_EQ(label->getHeight(), 20u) << extent;
    }
}

// An owner that resolves one control handler and counts its calls.
class ButtonOwner : public Ref, public builder::SBSelectorResolver {
public:
    builder::SEL_MenuHandler resolveMenuItemHandler(Ref*, const char*) override { return nullptr; }
    // Null for other names means that only a record naming "onPress" can raise the counter.
    extension::Control::Handler resolveControlHandler(Ref*, const char* name) override {
        if (std::string(name) != "onPress") return nullptr;
        return static_cast<extension::Control::Handler>(&ButtonOwner::onPress);
    }
    void onPress(Ref*, extension::Control::EventType) { ++presses; }
    int presses = 0;
};

// The number after the bar picks the button state: 1 is normal, 2 highlighted and 3 disabled.
// "title|4" and "title|" match no state and must not change a title.
TEST_F(SbiLoaders, ButtonStatesAndHandlers) {
    using State = extension::Control::State;
    W w;
    w.root.className = "STControlButton";
    // In the last entry the 2 directs the handler at the owner, and 1 << 6, or 64, is the event
    // mask it is registered for.
    w.root.properties = {{24, "title|1", 0, W::text("Go")},         {24, "title|3", 0, W::text("Off")},
                         {13, "titleColor|2", 0, W::color3(5, 6, 7)}, {9, "zoomOnTouchDown", 0, W::check(false)},
                         {24, "title|4", 0, W::text("custom")},      {24, "title|", 0, W::text("bare")},
                         {25, "stControl", 0, W::blockControl("onPress", 2, 1 << 6)}};
    auto* owner = new ButtonOwner();
    owner->autorelease();
    Node* node = read(w, owner);
    ASSERT_NE(node, nullptr);
    auto* button = dynamic_cast<extension::ControlButton*>(node);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->getTitleForState(State::NORMAL), "Go");
    EXPECT_EQ(button->getTitleForState(State::DISABLED), "Off");
    EXPECT_EQ(button->getTitleColorForState(State::HIGHLIGHTED).g, 6);
    EXPECT_FALSE(button->getZoomOnTouchDown());
    // Names without a known state suffix stay custom properties.
    ValueMap& custom = builder::NodeLoaderLibrary::getInstance()->getNodeLoader("STControlButton")->getCustomProperties();
    // These are read from the loader in the shared library, not from the button: a loader keeps
    // the custom properties it met.
    EXPECT_EQ(custom.count("title|4"), 1u);
    EXPECT_EQ(custom.count("title|"), 1u);
    // The mask must equal the one in the record, otherwise the handler is not addressed and the
    // count stays at 0.
    button->sendActionsForControlEvents(static_cast<extension::Control::EventType>(1 << 6));
    EXPECT_EQ(owner->presses, 1);
}

// --- nested documents ---

class SbiNested : public SbiTest {
protected:
    // Writes the document into the test's directory and returns the full path for a file record.
    // It uses EXPECT because GoogleTest's ASSERT macros only work in functions that return void.
    std::string put(const std::string& name, W& writer) {
        std::string path = dir.file(name);
        EXPECT_TRUE(writeFile(path, asText(writer.build())));
        return path;
    }
    // A record that stands for another document. Its position (5, 6) and tag 8 are what a nested
    // root should show once it has taken the node's place.
    static W::Node fileNode(const std::string& path) {
        W::Node node;
        node.className = "SBFile";
        node.properties = {{0, "position", 0, W::position(5, 6)}, {6, "tag", 0, W::integer(8)},
                           {23, "sbFile", 0, W::text(path)}};
        return node;
    }
    TempDir dir;
};

// Three things must pass from the file node to the nested root: its place in the tree, its
// ordinary properties, and those extra properties that the inner document lists.
TEST_F(SbiNested, NestedRootReplacesItsFileNodeAndRunsItsOwnAutoplay) {
    W inner;
    inner.root.className = "STLayer";
    // The id is 2 although this is the only sequence, so autoplay is shown to go by id and not by
    // position in the list.
    inner.sequences = {{1.0f, "show", 2, -1, {}, {}}};
    inner.autoplay = 2;
    inner.root.extraProperties = {{2, "anchorPoint", 0, W::point(0, 0)}};
    std::string innerPath = put("inner.sbi", inner);

    W outer;
    outer.sequences = {{1.0f, "top", 0, -1, {}, {}}};
    outer.autoplay = 0;
    W::Node file = fileNode(innerPath);
    // The inner document lists only anchorPoint as an extra property, so (0.25, 0.75) replaces its
    // (0, 0), while the skew of 9 is dropped and stays 0.
    file.extraProperties = {{2, "anchorPoint", 0, W::point(0.25f, 0.75f)}, {27, "skew", 0, W::point(9, 9)}};
    outer.root.children = {file};
    Node* root = read(outer);
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->getChildren().size(), 1);
    Node* nested = root->getChildren().at(0);
    EXPECT_EQ(dynamic_cast<builder::SBFile*>(nested), nullptr);
    EXPECT_EQ(nested->getPosition(), Vec2(5, 6));
    // Only the extra property the nested document lists applies, and to the nested root.
    EXPECT_EQ(nested->getAnchorPoint(), Vec2(0.25f, 0.75f));
    EXPECT_EQ(nested->getSkewX(), 0.0f);
    EXPECT_EQ(nested->getTag(), 8);
    // The list of extra names is gone once the managers are handed out.
    EXPECT_EQ(dynamic_cast<__Array*>(nested->getUserObject()), nullptr);
    auto* innerManager = dynamic_cast<SBAnimationManager*>(nested->getUserObject());
    ASSERT_NE(innerManager, nullptr);
    ASSERT_NE(innerManager->getRunningSequence(), nullptr);
    EXPECT_EQ(innerManager->getRunningSequence()->getSequenceId(), 2);
    auto* outerManager = static_cast<SBAnimationManager*>(root->getUserObject());
    // The outer document names autoplay 0 and has that sequence, yet its manager is running
    // nothing after this read.
    EXPECT_EQ(outerManager->getRunningSequence(), nullptr);
}

// Script-controlled nested documents hand their owner lists up to the top reader when the
// load has no owner; with an owner they stay with the nested reader.
TEST_F(SbiNested, ScriptListsOfNestedDocumentsMoveUpWithoutAnOwner) {
    W inner;
    inner.jsControlled = true;
    W::Node item;
    item.className = "STMenuItemImage";
    // Both the member and its block are directed at the owner by the value 2, so one item fills
    // the outlet lists and the callback lists.
    item.memberType = 2;
    item.memberName = "hero";
    item.properties = {{21, "block", 0, W::block("onItem", 2)}};
    inner.root.children = {item};
    std::string innerPath = put("scripted.sbi", inner);

    for (bool withOwner : {false, true}) {
        W outer;
        outer.jsControlled = true;
        W::Node file = fileNode(innerPath);
        // Member type 1 belongs to the document rather than the owner, so the name reaches the
        // nested manager as its name in the parent in both passes.
        file.memberType = 1;
        file.memberName = "panel";
        outer.root.children = {file};
        // A plain node that resolves no handlers and assigns no members is enough: the mere
        // presence of an owner decides where the lists stay.
        Ref* owner = withOwner ? Node::create() : nullptr;
        Node* root = read(outer, owner);
        ASSERT_NE(root, nullptr);
        Node* nested = root->getChildren().at(0);
        auto* innerManager = dynamic_cast<SBAnimationManager*>(nested->getUserObject());
        ASSERT_NE(innerManager, nullptr);
        EXPECT_EQ(innerManager->getMemberNameOfParent(), "panel");
        if (withOwner) {
            EXPECT_TRUE(reader->getOwnerCallbackNames().empty());
            EXPECT_TRUE(reader->getOwnerOutletNames().empty());
            continue;
        }
        // The lists moved up must point at the node in the finished tree, not just repeat its
        // name.
        Node* itemNode = nested->getChildren().at(0);
        ASSERT_EQ(reader->getOwnerCallbackNames().size(), 1u);
        EXPECT_EQ(reader->getOwnerCallbackNames()[0].asString(), "onItem");
        EXPECT_EQ(reader->getOwnerCallbackNodes().at(0), itemNode);
        EXPECT_EQ(reader->getOwnerCallbackControlEvents()[0].asInt(), 1);
        ASSERT_EQ(reader->getOwnerOutletNames().size(), 1u);
        EXPECT_EQ(reader->getOwnerOutletNames()[0].asString(), "hero");
        EXPECT_EQ(reader->getOwnerOutletNodes().at(0), itemNode);
    }
}

// A nested document that cannot be read costs only itself: the outer tree loads, the file node
// stays as a placeholder and the log says why.
TEST_F(SbiNested, MissingNestedDocumentLeavesTheFileNodeWithoutIt) {
    W outer;
    outer.root.children = {fileNode(dir.file("absent.sbi"))};
    SbiLogCapture log;
    Node* root = read(outer);
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->getChildren().size(), 1);
    EXPECT_NE(dynamic_cast<builder::SBFile*>(root->getChildren().at(0)), nullptr);
    EXPECT_NE(log.all().find("could not be read"), std::string::npos);
}

TEST_F(SbiNested, DocumentsNamingThemselvesAreRefused) {
    // a names b, b names a again: the second a is refused, the rest loads.
    std::string a = dir.file("a.sbi");
    std::string b = dir.file("b.sbi");
    W docB;
    // b.sbi can name a.sbi before that file exists, since only the path is stored; both files are
    // on disk by the time of the read.
    docB.root.children = {fileNode(a)};
    put("b.sbi", docB);
    W docA;
    docA.root.children = {fileNode(b)};
    put("a.sbi", docA);

    // The fixture's read works from memory, where the document has no path. Reading from the file
    // lets the reader recognise a.sbi when b names it again.
    reader = new builder::SBReader(builder::NodeLoaderLibrary::getInstance());
    reader->autorelease();
    SbiLogCapture log;
    Node* root = reader->readNodeGraphFromFile(a.c_str());
    ASSERT_NE(root, nullptr);
    EXPECT_NE(log.all().find("already being read"), std::string::npos);
    Node* nestedB = root->getChildren().at(0);
    EXPECT_EQ(dynamic_cast<builder::SBFile*>(nestedB), nullptr);
    // b's root has replaced its file node, but the file node inside it remains, because that is
    // where the second a was refused.
    EXPECT_NE(dynamic_cast<builder::SBFile*>(nestedB->getChildren().at(0)), nullptr);
}

TEST_F(SbiNested, NestingCountsAcrossDocuments) {
    // 200 levels inside a document nested 100 levels deep: over the limit as a whole.
    auto chain = [](int depth, W::Node leaf) {
        // Builds a single line of nodes: the root counts as the first level and the leaf hangs
        // below the last, so a depth of 3 gives three nodes and then the leaf. The pointer stays
        // valid because a children vector gets one element before the walk moves into it.
        W w;
        W::Node* at = &w.root;
        for (int i = 1; i < depth; ++i) {
            at->children.emplace_back();
            at = &at->children.back();
        }
        at->children.push_back(leaf);
        return w;
    };
    W inner = chain(200, W::Node{});
    std::string innerPath = put("deep.sbi", inner);
    // The file node sits below 100 levels, and the inner root that would replace it brings 200
    // more and a leaf: about 300 in all.
    W outer = chain(100, fileNode(innerPath));
    SbiLogCapture log;
    Node* root = read(outer);
    // Only the nested document is given up; the outer one is still returned.
    ASSERT_NE(root, nullptr);
    EXPECT_NE(log.all().find("nested too deeply"), std::string::npos);
    EXPECT_NE(log.all().find("is not loaded"), std::string::npos);
}

TEST_F(SbiNested, FileNameRuleAppendsTheSuffix) {
    W doc;
    doc.root.properties = {{6, "tag", 0, W::integer(4)}};
    put("scene.sbi", doc);
    reader = new builder::SBReader(builder::NodeLoaderLibrary::getInstance());
    reader->autorelease();
    // Without the suffix the name must still find scene.sbi; the tag of 4 shows that the right
    // document was read. The second reader below gives the full name, which must not get a second
    // suffix.
    Node* plain = reader->readNodeGraphFromFile(dir.file("scene").c_str());
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->getTag(), 4);
    auto* again = new builder::SBReader(builder::NodeLoaderLibrary::getInstance());
    again->autorelease();
    EXPECT_NE(again->readNodeGraphFromFile(dir.file("scene.sbi").c_str()), nullptr);
    EXPECT_EQ(again->readNodeGraphFromFile(""), nullptr);
}

// The root has no parent in which it could be swapped, so the reader itself must return the nested
// root, and that root must carry an animation manager.
TEST_F(SbiNested, ARootReplacedByANestedDocumentKeepsAManager) {
    W inner;
    inner.root.properties = {{6, "tag", 0, W::integer(1)}};
    std::string innerPath = put("inner.sbi", inner);
    W outer;
    outer.root = fileNode(innerPath);
    Node* root = read(outer);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(dynamic_cast<builder::SBFile*>(root), nullptr);
    EXPECT_NE(dynamic_cast<SBAnimationManager*>(root->getUserObject()), nullptr);
}

}  // namespace
}  // namespace stage::test
