/*
 * Checks how records of particle, nine-slice, scroll view, menu item, sprite and bitmap font
 * classes turn into live nodes. A test fills an SbiWriter with a root record and any children,
 * passes it to the fixture's read, casts the returned node and compares its state with the numbers
 * written. Children come back in the order they were written, so a child is found by its index.
 * Pictures, sheets and fonts that should load are written to a TempDir first, because the records
 * name them by full path. The fixture's reader stays available after a read for its callback and
 * sheet lists.
 */
#include "SbiTestSupport.h"
#include "stage/builder/SBAnimationManager.h"
#include "stage/builder/SBSelectorResolver.h"
#include "stage/extension/Scale9Sprite.h"
#include "stage/extension/ScrollView.h"
#include "stage/particles/ParticleSystemQuad.h"
#include "stage/platform/Image.h"
#include "stage/scene/MenuItemImage.h"
#include "stage/scene/Sprite.h"
#include "stage/scene/SpriteFrame.h"
#include "stage/scene/SpriteFrameCache.h"
#include "stage/text/Label.h"
#include "support/TempDir.h"
#include "support/TestImage.h"

#include <gtest/gtest.h>

namespace stage::test {
namespace {

using W = SbiWriter;
using SbiClassLoaders = SbiTest;

// Additive blending follows from a texture that loaded, not from the property being present: the
// root's spark.png exists and turns it on, while the child's absent.png leaves it off.
TEST_F(SbiClassLoaders, ParticleRecordWithTextureTurnsAdditive) {
    TempDir dir;
    Image* image = makeTestImage(2, 2, [](int, int) { return Color4B(255, 255, 255, 255); });
    ASSERT_TRUE(image->saveToFile(dir.file("spark.png"), false));
    image->release();

    W w;
    w.root.className = "STParticleSystemQuad";
    // floatVar carries a value and its variance, so 2 and 0.5 come back through getLife and
    // getLifeVar. Emitter mode 7 is out of range on purpose: the system ends up in gravity mode
    // and the number is logged.
    w.root.properties = {{8, "life", 0, W::floatVar(2, 0.5f)},   {6, "totalParticles", 0, W::integer(40)},
                         {2, "gravity", 0, W::point(0, -10)},     {20, "emitterMode", 0, W::integer(7)},
                         {11, "texture", 0, W::text(dir.file("spark.png"))}};
    W::Node plain;
    plain.className = "STParticleSystemQuad";
    plain.properties = {{11, "texture", 0, W::text(dir.file("absent.png"))}};
    w.root.children = {plain};
    // The capture has to exist before the read, since the line about the emitter mode is logged
    // while the record loads.
    SbiLogCapture log;
    Node* node = read(w);
    ASSERT_NE(node, nullptr);
    auto* system = dynamic_cast<ParticleSystemQuad*>(node);
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->getLife(), 2.0f);
    EXPECT_EQ(system->getLifeVar(), 0.5f);
    EXPECT_EQ(system->getTotalParticles(), 40);
    EXPECT_EQ(system->getGravity(), Vec2(0, -10));
    EXPECT_EQ(system->getEmitterMode(), ParticleSystem::EmitterMode::GRAVITY);  // 7 is no mode
    EXPECT_NE(log.all().find("emitter mode 7"), std::string::npos);
    EXPECT_TRUE(system->isBlendAdditive());
    auto* other = dynamic_cast<ParticleSystemQuad*>(node->getChildren().at(0));
    ASSERT_NE(other, nullptr);
    EXPECT_FALSE(other->isBlendAdditive());
}

// Both classes are given a contentSize, with different results: the nine-slice keeps its preferred
// size of 30 by 20 despite the 1 by 1 entry, while the scroll view takes 50 by 40 as its view
// size.
TEST_F(SbiClassLoaders, NineSliceAndScrollView) {
    W w;
    w.root.className = "STScale9Sprite";
    // The loader knows this property under the spelling "preferedSize"; correcting it here would
    // no longer match the name that sets the preferred size.
    w.root.properties = {{7, "insetLeft", 0, W::real(3)}, {1, "preferedSize", 0, W::size(30, 20)},
                         {1, "contentSize", 0, W::size(1, 1)}, {16, "blendFunc", 0, W::blend(1, 1)}};
    W::Node scroll;
    scroll.className = "STScrollView";
    scroll.properties = {{1, "contentSize", 0, W::size(50, 40)}, {9, "bounces", 0, W::check(false)},
                         {20, "direction", 0, W::integer(1)}};
    w.root.children = {scroll};
    SbiLogCapture log;
    Node* node = read(w);
    ASSERT_NE(node, nullptr);
    auto* nine = dynamic_cast<extension::Scale9Sprite*>(node);
    ASSERT_NE(nine, nullptr);
    EXPECT_EQ(nine->getAnchorPoint(), Vec2(0, 0));
    EXPECT_EQ(nine->getInsetLeft(), 3.0f);
    EXPECT_TRUE(nine->getPreferredSize().equals(Size(30, 20)));
    auto* view = dynamic_cast<extension::ScrollView*>(node->getChildren().at(0));
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->getViewSize().equals(Size(50, 40)));
    EXPECT_FALSE(view->isBounceable());
    EXPECT_EQ(view->getDirection(), extension::ScrollView::Direction::VERTICAL);
    // This also covers the entries without a getter check above, such as blendFunc: they must at
    // least be accepted by the loader.
    EXPECT_EQ(log.all().find("Unexpected property"), std::string::npos) << log.all();
}

// An owner that resolves the single menu handler "onItem" and remembers who sent the last call, so
// a test can tell which item reached it. Other names get null.
class MenuOwner : public Ref, public builder::SBSelectorResolver {
public:
    builder::SEL_MenuHandler resolveMenuItemHandler(Ref*, const char* name) override {
        if (std::string(name) != "onItem") return nullptr;
        // The cast turns a member of this class into the general handler type, so the result may
        // only be called on an object that really is a MenuOwner.
        return static_cast<builder::SEL_MenuHandler>(&MenuOwner::onItem);
    }
    extension::Control::Handler resolveControlHandler(Ref*, const char*) override { return nullptr; }
    void onItem(Ref* sender) { last = sender; }
    // Not retained: it is only compared with the item while the node is still alive.
    Ref* last = nullptr;
};

TEST_F(SbiClassLoaders, MenuItemBlockCallsTheOwner) {
    W w;
    w.root.className = "STMenuItemImage";
    // The 2 directs the block at the owner passed to the read, so the name is looked up through
    // MenuOwner's resolver.
    w.root.properties = {{21, "block", 0, W::block("onItem", 2)}, {9, "isEnabled", 0, W::check(false)}};
    auto* owner = new MenuOwner();
    owner->autorelease();
    Node* node = read(w, owner);
    ASSERT_NE(node, nullptr);
    auto* item = dynamic_cast<MenuItemImage*>(node);
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(item->isEnabled());
    // The record left the item disabled, so it is enabled again before it is activated.
    item->setEnabled(true);
    item->activate();
    EXPECT_EQ(owner->last, item);
}

// No owner is passed here. In a script-controlled document the reader records the callback in its
// owner lists, for a script to connect later.
TEST_F(SbiClassLoaders, ScriptControlledBlocksAreListed) {
    W w;
    w.jsControlled = true;
    w.root.className = "STMenuItemImage";
    w.root.properties = {{21, "block", 0, W::block("onItem", 2)}};
    Node* node = read(w);
    ASSERT_NE(node, nullptr);
    // The names, nodes and events lists run in parallel: index 0 of each describes the same
    // callback. The size is asserted first because the lines below index into them.
    ASSERT_EQ(reader->getOwnerCallbackNames().size(), 1u);
    EXPECT_EQ(reader->getOwnerCallbackNames()[0].asString(), "onItem");
    EXPECT_EQ(reader->getOwnerCallbackNodes().at(0), node);
    // A menu block carries no event number of its own, yet the events list still gets an entry, 1.
    EXPECT_EQ(reader->getOwnerCallbackControlEvents()[0].asInt(), 1);
}

// A frame that cannot be found must not drop its keyframe: both keyframes stay in the timeline
// with a null object, and the sprite itself is still made.
TEST_F(SbiClassLoaders, MissingSheetsAndImagesGiveNoFrame) {
    W w;
    w.sequences = {{1.0f, "flash", 0, -1, {}, {}}};
    W::Timeline timeline;
    timeline.properties = {{"displayFrame", 10,
                            {{0.0f, 0, 0, W::spriteFrame("", "absent.png")},
                             {0.5f, 0, 0, W::spriteFrame("absent-sheet.plist", "a.png")}}}};
    w.root.className = "STSprite";
    w.root.timelines = {timeline};
    // The second entry, marked 2, does not apply, but its sheet still counts. absent-sheet.plist
    // is named here and by a keyframe yet counts once, so the reader ends up with two sheets.
    w.root.properties = {{10, "displayFrame", 0, W::spriteFrame("absent-sheet.plist", "b.png")},
                         {10, "displayFrame", 2, W::spriteFrame("other-sheet.plist", "c.png")}};
    Node* node = read(w);
    ASSERT_NE(node, nullptr);
    auto* manager = static_cast<builder::SBAnimationManager*>(node->getUserObject());
    // Timelines are looked up by sequence id and then by property name; 0 is the id given to
    // "flash" above.
    const auto& keyframes = manager->getNodeSequences(node)->at(0).at("displayFrame")->getKeyframes();
    ASSERT_EQ(keyframes.size(), 2);
    EXPECT_EQ(keyframes.at(0)->getObject(), nullptr);
    EXPECT_EQ(keyframes.at(1)->getObject(), nullptr);
    // The manager also keeps the property's base value, which is null here for the same reason as
    // the keyframes' objects.
    EXPECT_EQ(manager->getObject(node, "displayFrame"), nullptr);
    // Each sheet is given to the frame cache once per read, also by an entry that does not apply.
    EXPECT_EQ(reader->getLoadedSpriteSheet().size(), 2u);
    EXPECT_EQ(reader->getLoadedSpriteSheet().count("other-sheet.plist"), 1u);
}

// A picture a document names that cannot be loaded is logged with the line a sprite made
// from the file logs, for the property and for a keyframe alike; the sprite stays empty.
TEST_F(SbiClassLoaders, MissingPicturesAreLoggedAsASpriteLogsThem) {
    std::string spriteLine;
    {
        // This capture ends with its block, before the one around the read begins, so the
        // reference line and the document's lines are collected separately.
        SbiLogCapture log;
        EXPECT_EQ(Sprite::create("sbi-nothere.png"), nullptr);
        ASSERT_EQ(log.lines().size(), 1u) << log.all();
        spriteLine = log.lines()[0];
    }
    W w;
    w.sequences = {{1.0f, "flash", 0, -1, {}, {}}};
    W::Timeline timeline;
    timeline.properties = {{"displayFrame", 10, {{0.0f, 0, 0, W::spriteFrame("", "sbi-nothere.png")}}}};
    w.root.className = "STSprite";
    w.root.timelines = {timeline};
    w.root.properties = {{10, "displayFrame", 0, W::spriteFrame("", "sbi-nothere.png")}};
    SbiLogCapture log;
    Node* node = read(w);
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(node->getContentSize().equals(Size(0, 0)));
    // One line comes from the property and one from the keyframe: naming the same missing picture
    // twice is reported twice.
    ASSERT_EQ(log.lines().size(), 2u) << log.all();
    EXPECT_EQ(log.lines()[0], spriteLine);
    EXPECT_EQ(log.lines()[1], spriteLine);
}

// One sheet feeds three places: the sprite's current frame, the manager's base value and the
// keyframes. Each must get the frame it names, with the right rectangle.
TEST_F(SbiClassLoaders, SheetFramesReachTheSpriteAndItsKeyframes) {
    TempDir dir;
    Image* image = makeTestImage(8, 8, [](int, int) { return Color4B(255, 255, 255, 255); });
    ASSERT_TRUE(image->saveToFile(dir.file("sbi-sheet.png"), false));
    image->release();
    const std::string sheet = dir.file("sbi-sheet.plist");
    // The metadata names no picture, and the one saved above shares the sheet's base name, so the
    // two file names must change together. Frame rectangles are written as origin, then size:
    // {{2,2},{4,4}} is read back as Rect(2, 2, 4, 4).
    ASSERT_TRUE(writeFile(sheet,
                          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                          "<key>frames</key><dict>"
                          "<key>sbi-idle.png</key><dict><key>frame</key><string>{{2,2},{4,4}}</string></dict>"
                          "<key>sbi-run.png</key><dict><key>frame</key><string>{{0,0},{2,3}}</string></dict>"
                          "</dict>\n<key>metadata</key><dict><key>format</key><integer>1</integer></dict>\n"
                          "</dict>\n</plist>\n"));

    W w;
    w.sequences = {{1.0f, "run", 0, -1, {}, {}}};
    W::Timeline timeline;
    timeline.properties = {{"displayFrame", 10,
                            {{0.0f, 0, 0, W::spriteFrame(sheet, "sbi-idle.png")},
                             {1.0f, 0, 0, W::spriteFrame(sheet, "sbi-run.png")}}}};
    w.root.className = "STSprite";
    w.root.timelines = {timeline};
    w.root.properties = {{10, "displayFrame", 0, W::spriteFrame(sheet, "sbi-idle.png")}};
    Node* node = read(w);
    // Dropping the sheet from the shared cache shows that the sprite, the manager and the
    // keyframes hold their frames themselves. It comes before the assertions so that a failed one
    // cannot leave the frames behind for later tests.
    SpriteFrameCache::getInstance()->removeSpriteFramesFromFile(sheet);
    ASSERT_NE(node, nullptr);
    auto* sprite = dynamic_cast<Sprite*>(node);
    ASSERT_NE(sprite, nullptr);
    EXPECT_TRUE(sprite->getSpriteFrame()->getRect().equals(Rect(2, 2, 4, 4)));
    auto* manager = static_cast<builder::SBAnimationManager*>(node->getUserObject());
    auto* base = dynamic_cast<SpriteFrame*>(manager->getObject(node, "displayFrame"));
    ASSERT_NE(base, nullptr);
    EXPECT_TRUE(base->getRect().equals(Rect(2, 2, 4, 4)));
    const auto& keyframes = manager->getNodeSequences(node)->at(0).at("displayFrame")->getKeyframes();
    ASSERT_EQ(keyframes.size(), 2);
    auto* run = dynamic_cast<SpriteFrame*>(keyframes.at(1)->getObject());
    ASSERT_NE(run, nullptr);
    EXPECT_TRUE(run->getRect().equals(Rect(0, 0, 2, 3)));
    // The sheet is named three times, by two keyframes and one property, and is counted once.
    EXPECT_EQ(reader->getLoadedSpriteSheet().size(), 1u);
}

TEST_F(SbiClassLoaders, BitmapFontLabelTakesItsFontFile) {
    TempDir dir;
    Image* image = makeTestImage(16, 16, [](int, int) { return Color4B(255, 255, 255, 255); });
    ASSERT_TRUE(image->saveToFile(dir.file("sbi-font.png"), false));
    image->release();
    const std::string font = dir.file("sbi-font.fnt");
    // The only glyph is 65, the letter A, which is why the label's text is "AA". The page line
    // gives a bare file name, so the picture sits in the same directory as the font.
    ASSERT_TRUE(writeFile(font,
                          "info face=\"Sbi\" size=8 bold=0 padding=0,0,0,0 spacing=1,1\n"
                          "common lineHeight=8 base=6 scaleW=16 scaleH=16 pages=1\n"
                          "page id=0 file=\"sbi-font.png\"\nchars count=1\n"
                          "char id=65 x=0 y=0 width=4 height=6 xoffset=0 yoffset=0 xadvance=5 page=0 chnl=15\n"));
    W w;
    w.root.className = "STLabelBMFont";
    w.root.properties = {{17, "fntFile", 0, W::text(font)}, {18, "string", 0, W::text("AA")}};
    Node* node = read(w);
    ASSERT_NE(node, nullptr);
    auto* label = dynamic_cast<Label*>(node);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getBMFontFilePath(), font);
    EXPECT_EQ(label->getString(), "AA");
    // A width above zero shows that the glyphs were found in the font, not just that the path and
    // the string were stored.
    EXPECT_GT(label->getContentSize().width, 0.0f);
}

}  // namespace
}  // namespace stage::test
