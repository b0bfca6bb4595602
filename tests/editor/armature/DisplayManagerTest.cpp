/*
 * Drives a bone's display manager and checks which node is on show, which anchor and collider come
 * with it, and which pixels reach the target. Most cases build a bone with boneShowing, which
 * leaves nothing selected, then pick a display by index or name and look at the manager or the
 * node. Where the pose matters, the case writes the bone's tween data first and calls update
 * before it reads a result. The pixel case goes through drawBone, which clears, updates, draws and
 * renders one frame. The last case works on a skin and an atlas alone, with no bone.
 */
#include "stage/editor/armature/DisplayManager.h"

#include <gtest/gtest.h>

#include "ArmatureDrawSupport.h"
#include "stage/editor/armature/ArmatureDataManager.h"
#include "stage/editor/armature/Bone.h"
#include "stage/editor/armature/Skin.h"
#include "stage/editor/armature/SpriteDisplayData.h"
#include "stage/editor/armature/TextureData.h"
#include "stage/renderer/TextureAtlas.h"

namespace stage::test {
namespace {

using namespace editor;

const Pixel kRed{255, 0, 0, 255};
const Pixel kBlue{0, 0, 255, 255};

// Sprite frames "red.png" and "blue.png" (4 x 4 each) and the bones that show them.
class DisplayManagerTest : public ArmatureDrawTest {
protected:
    // The data manager is a singleton that outlives the case. A description left under "red" would
    // give the red skins of later cases its corner anchor and its contour, so the removal runs
    // after each case, though only one registers it.
    void TearDown() override {
        ArmatureDataManager::getInstance()->removeTextureData("red");
        ArmatureDrawTest::TearDown();
    }

    static SpriteDisplayData* image(const std::string& name) {
        SpriteDisplayData* data = SpriteDisplayData::create();
        data->name = name;
        return data;
    }

    // A bone whose description lists the given display names, in order.
    static Bone* boneShowing(std::initializer_list<const char*> names) {
        BoneData* rest = BoneData::create();
        rest->name = "b";
        for (const char* name : names) rest->addDisplayData(image(name));
        Bone* bone = Bone::create();
        // The manager's display list is built from the data passed here, so the names have to be
        // in it before this call. An entry whose frame is missing has a null display; the cast
        // below turns that into null as well and the entry is skipped.
        bone->setBoneData(rest);
        // An armature gives its skins their data; without one the test does, which applies the anchor.
        for (DecorativeDisplay* entry : bone->getDisplayManager()->getDecorativeDisplayList())
            if (auto* skin = dynamic_cast<Skin*>(entry->getDisplay())) skin->setSkinData(BaseData());
        return bone;
    }

    // Draws the bone's shown skin under an identity model-view matrix.
    static void drawBone(Bone* bone) {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        // The order counts: the bone settles its pose first, the skin then works out its corners
        // from it, and only after that does the renderer put them on the target.
        bone->update(0);
        // With nothing on show the cast gives null and the frame stays at the clear colour. The
        // switching case relies on this when it selects -1.
        if (auto* skin = dynamic_cast<Skin*>(bone->getDisplayRenderNode())) {
            skin->updateTransform();
            skin->draw(renderer(), Mat4::IDENTITY, 0);
        }
        renderer()->render();
        renderer()->clean();
    }
};

TEST_F(DisplayManagerTest, DisplayNamesLoseTheirLastExtensionBeforeTheFrameLookUp) {
    // The name has two dots to tell the last extension from the first: "a.b.c" must lose only ".c"
    // and find "a.b.png", where a cut at the first dot would look for "a.png".
    SpriteFrameCache::getInstance()->addSpriteFrame(
        SpriteFrame::createWithTexture(solid(2, 2, Color4B(0, 0, 255, 255)), Rect(0, 0, 2, 2)), "a.b.png");
    Bone* bone = boneShowing({"red.jpg", "blue", "a.b.c", "missing.png"});
    const auto& list = bone->getDisplayManager()->getDecorativeDisplayList();
    // The entry without a frame still counts, so list positions keep matching the order of the
    // names. The assertion ends the case before the at() calls could read past a shorter list.
    ASSERT_EQ(list.size(), 4);
    ASSERT_NE(list.at(0)->getDisplay(), nullptr);
    EXPECT_EQ(static_cast<Skin*>(list.at(0)->getDisplay())->getDisplayName(), "red.png");
    ASSERT_NE(list.at(1)->getDisplay(), nullptr);
    ASSERT_NE(list.at(2)->getDisplay(), nullptr);
    EXPECT_EQ(static_cast<Skin*>(list.at(2)->getDisplay())->getDisplayName(), "a.b.png");
    EXPECT_EQ(list.at(3)->getDisplay(), nullptr) << "a missing frame makes no node";

    // Index 3 is a valid position with no node behind it, so the change goes through and leaves
    // nothing to render.
    bone->changeDisplayWithIndex(3, false);
    EXPECT_EQ(bone->getDisplayRenderNode(), nullptr);
    bone->update(0);  // showing nothing is no fault
}

TEST_F(DisplayManagerTest, ChangingTheDisplayWithBadOrRepeatedIndexes) {
    Bone* bone = boneShowing({"red.png", "blue.png", "red.png"});
    DisplayManager* manager = bone->getDisplayManager();
    struct Step {
        int index;
        bool force;
        int expectedIndex;
        bool shown;
    };
    // The steps share one manager, so each starts from the display the step before left. Inside
    // the list, 0 to 2, the index is taken as given; on either side of it the result is -1 with no
    // node.
    const Step steps[] = {
        {1, false, 1, true},  {1, true, 1, true},   // the current index only updates the flag
        {3, false, -1, false}, {1, false, 1, true},  // past the list shows nothing
        {1000000, false, -1, false}, {-1, false, -1, false}, {0, false, 0, true},
    };
    for (const Step& step : steps) {
        manager->changeDisplayWithIndex(step.index, step.force);
        EXPECT_EQ(manager->getCurrentDisplayIndex(), step.expectedIndex) << "index " << step.index;
        EXPECT_EQ(manager->getDisplayRenderNode() != nullptr, step.shown) << "index " << step.index;
        // The flag follows the latest call in each step, even when the index is out of range or
        // already current.
        EXPECT_EQ(manager->isForceChangeDisplay(), step.force);
    }
    // Moves away from 0 first, so that finding 0 afterwards proves the name was looked up and not
    // that the index was left alone.
    manager->changeDisplayWithIndex(1, false);
    manager->changeDisplayWithName("red.png", false);
    EXPECT_EQ(manager->getCurrentDisplayIndex(), 0) << "the first of two entries of that name";
    // An unknown name keeps the current selection, unlike an index past the end, which clears it.
    manager->changeDisplayWithName("nothing", false);
    EXPECT_EQ(manager->getCurrentDisplayIndex(), 0);

    EXPECT_EQ(manager->getDecorativeDisplayByIndex(3), nullptr);
    EXPECT_EQ(manager->getDecorativeDisplayByIndex(-2), nullptr);
    // Removal outside the list does nothing, so the size below is still three.
    manager->removeDisplay(7);
    manager->removeDisplay(-1);
    EXPECT_EQ(manager->getDecorativeDisplayList().size(), 3);
    // Entry 0 is the one on show. Taking it out drops the selection to -1; the entry that moves up
    // into its position is not shown in its stead.
    manager->removeDisplay(0);
    EXPECT_EQ(manager->getCurrentDisplayIndex(), -1);
    EXPECT_EQ(manager->getDisplayRenderNode(), nullptr);
    EXPECT_EQ(manager->getDecorativeDisplayList().size(), 2);
}

TEST_F(DisplayManagerTest, AddingAtTheCurrentIndexShowsAtOnceAndBeyondTheListAppends) {
    Bone* bone = boneShowing({"red.png"});
    DisplayManager* manager = bone->getDisplayManager();
    manager->changeDisplayWithIndex(0, false);
    // Index 5 lies past the single entry, so the new display lands at position 1 and the red skin
    // stays on show.
    manager->addDisplay(image("blue.png"), 5);
    EXPECT_EQ(manager->getDecorativeDisplayList().size(), 2);
    EXPECT_EQ(static_cast<Skin*>(manager->getDisplayRenderNode())->getDisplayName(), "red.png");
    // Index 0 is the current one, so the blue skin appears without another changeDisplayWithIndex
    // call.
    manager->addDisplay(image("blue.png"), 0);
    EXPECT_EQ(manager->getCurrentDisplayIndex(), 0);
    EXPECT_EQ(static_cast<Skin*>(manager->getDisplayRenderNode())->getDisplayName(), "blue.png");

    // A ready-made node goes in as it is: the manager shows this very object and ties it to the
    // bone, with no description to build a skin from.
    Skin* skin = Skin::createWithSpriteFrameName("red.png");
    manager->addDisplay(skin, 0);
    EXPECT_EQ(manager->getDisplayRenderNode(), skin);
    EXPECT_EQ(skin->getBone(), bone);
}

TEST_F(DisplayManagerTest, VisibilityNeedsAShownNode) {
    Bone* bone = boneShowing({"red.png"});
    DisplayManager* manager = bone->getDisplayManager();
    // Nothing has been selected yet, so there is no node to hide and the manager goes on reporting
    // visible.
    manager->setVisible(false);
    EXPECT_TRUE(manager->isVisible());
    manager->changeDisplayWithIndex(0, false);
    manager->setVisible(false);
    EXPECT_FALSE(manager->isVisible());
    EXPECT_FALSE(manager->getDisplayRenderNode()->isVisible());
    // (1, 1) lies within the -2..2 square of a centred 4 x 4 skin at the origin, so the miss has
    // to come from the node being hidden.
    EXPECT_FALSE(manager->containPoint(1, 1));
}

TEST_F(DisplayManagerTest, TextureDescriptionGivesAnchorAndAnActiveDetectorWhileShown) {
    TextureData* texture = TextureData::create();
    texture->name = "red";
    texture->anchorX = 0.0f;
    texture->anchorY = 0.0f;
    ContourData* contour = ContourData::create();
    for (Vec2 p : {Vec2(0, 0), Vec2(4, 0), Vec2(4, 4)}) contour->addVertex(p);
    texture->addContourData(contour);
    // The key is the display name without its extension: "red" serves the display "red.png".
    ArmatureDataManager::getInstance()->addTextureData("red", texture);

    Bone* bone = boneShowing({"red.png", "blue.png"});
    EXPECT_EQ(bone->getColliderDetector(), nullptr);
    bone->changeDisplayWithIndex(0, false);
    ASSERT_NE(bone->getColliderDetector(), nullptr);
    EXPECT_EQ(bone->getDisplayManager()->getAnchorPoint(), Vec2(0, 0));
    ColliderDetector* detector = bone->getColliderDetector();
    EXPECT_TRUE(detector->getActive());

    // The tween data is written directly here, so the case marks the transform dirty itself to
    // have update recompute the contour. With the bone at x = 10, the corner (4, 0) comes out at
    // (14, 0).
    bone->getTweenData()->x = 10;
    bone->setTransformDirty(true);
    bone->update(0);
    const auto& points = detector->getColliderBodyList().at(0)->getCalculatedVertexList();
    EXPECT_EQ(points[1], Vec2(14, 0));

    // The detector belongs to the red entry and is switched off, not destroyed, so the pointer
    // taken before the change can still be read below.
    bone->changeDisplayWithIndex(1, false);
    EXPECT_EQ(bone->getColliderDetector(), nullptr) << "blue has no texture description";
    EXPECT_FALSE(detector->getActive());
    // With no description to supply an anchor, the display falls back to its centre.
    EXPECT_EQ(bone->getDisplayManager()->getAnchorPoint(), Vec2(0.5f, 0.5f));
}

TEST_F(DisplayManagerTest, ContainPointTestsTheShownSkin) {
    Bone* bone = boneShowing({"red.png"});
    bone->getTweenData()->x = 10;
    bone->getTweenData()->y = 10;
    bone->changeDisplayWithIndex(0, false);
    bone->update(0);
    // Anchored at its centre, the 4 x 4 skin covers 8..12 on both axes.
    EXPECT_TRUE(bone->getDisplayManager()->containPoint(9, 11));
    // Each miss fails on one axis only: 13 is past 12 in x while y fits, and 7 is short of 8 in y
    // while x fits.
    EXPECT_FALSE(bone->getDisplayManager()->containPoint(13, 10));
    EXPECT_FALSE(bone->getDisplayManager()->containPoint(10, 7));
}

TEST_F(DisplayManagerTest, ShownColourIsTheBonesTimesTheTweenData) {
    Bone* bone = boneShowing({"red.png"});
    bone->changeDisplayWithIndex(0, false);
    Node* shown = bone->getDisplayRenderNode();
    bone->getTweenData()->a = 128;
    // The tween value is held to 255 before it is multiplied. Green is therefore 100 * 255 / 255 =
    // 100, where an unclamped 300 would give about 117.
    bone->getTweenData()->g = 300;  // out of range from a file
    bone->updateDisplayedColor(Color3B(255, 100, 255));
    EXPECT_EQ(shown->getColor(), Color3B(255, 100, 255));
    EXPECT_EQ(shown->getOpacity(), 128);
    // The lower end is held at 0 too. updateColor applies the changed tween data again without a
    // new colour being passed in.
    bone->getTweenData()->r = -5;
    bone->updateColor();
    EXPECT_EQ(shown->getColor().r, 0);
}

TEST_F(DisplayManagerTest, SkinDrawsAtItsBonesPlaceAndSwitchesWithTheDisplay) {
    Bone* bone = boneShowing({"red.png", "blue.png"});
    bone->getTweenData()->x = 6;
    bone->getTweenData()->y = 6;
    bone->changeDisplayWithIndex(0, false);
    drawBone(bone);
    // The centred 4 x 4 skin covers pixels 4..7.
    EXPECT_TRUE(PixelNear(readPixel(4, 4), kRed));
    EXPECT_TRUE(PixelNear(readPixel(7, 7), kRed));
    // (8, 8) and (3, 3) are the pixels diagonally outside the two corners, so a skin that is one
    // pixel too large or out of place is caught.
    EXPECT_TRUE(PixelNear(readPixel(8, 8), Pixel{0, 0, 0, 0}));
    EXPECT_TRUE(PixelNear(readPixel(3, 3), Pixel{0, 0, 0, 0}));

    bone->changeDisplayWithIndex(1, false);
    bone->getTweenData()->x = 10;
    bone->setTransformDirty(true);
    drawBone(bone);
    // At x = 10 the blue skin covers columns 8..11, so (5, 5), red in the frame before, has to be
    // clear now.
    EXPECT_TRUE(PixelNear(readPixel(8, 5), kBlue));
    EXPECT_TRUE(PixelNear(readPixel(5, 5), Pixel{0, 0, 0, 0}));

    bone->changeDisplayWithIndex(-1, false);
    drawBone(bone);
    EXPECT_EQ(countNear(kBlue), 0);
}

TEST_F(DisplayManagerTest, ASkinInAnAtlasWritesItsOwnSlotEveryFrame) {
    Skin* skin = Skin::createWithSpriteFrameName("red.png");
    ASSERT_NE(skin, nullptr);
    TextureAtlas* atlas = TextureAtlas::createWithTexture(skin->getTexture(), 4);
    ASSERT_NE(atlas, nullptr);
    V3F_C4B_T2F_Quad blank{};
    // Two zeroed quads take slots 0 and 1, so a write to the wrong slot shows up as a change in
    // slot 0.
    atlas->insertQuad(&blank, 0);
    atlas->insertQuad(&blank, 1);
    skin->setTextureAtlas(atlas);
    skin->setAtlasIndex(1);
    skin->setPosition(Vec2(5, 7));
    // Repeated so that a skin which added a quad on each call would be noticed: the total has to
    // stay 2 and not grow to 5.
    for (int frame = 0; frame < 3; ++frame) skin->updateTransform();
    EXPECT_EQ(atlas->getTotalQuads(), 2);
    EXPECT_EQ(atlas->getQuads()[1].bl.vertices, skin->getQuad().bl.vertices);
    // Keeps the comparison above honest, since two corners still at zero would match as well.
    EXPECT_NE(skin->getQuad().bl.vertices, Vec3(0, 0, 0));
    EXPECT_EQ(atlas->getQuads()[0].bl.vertices, Vec3(0, 0, 0));
}

}  // namespace
}  // namespace stage::test
