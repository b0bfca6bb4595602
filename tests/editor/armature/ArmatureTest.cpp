/*
 * Builds armatures from descriptions made in code and checks their bone tree, placement, drawing,
 * hit testing and nesting. A test registers descriptions under a name with the shared
 * ArmatureDataManager, creates an Armature by that name, and then inspects its bones or draws it
 * and reads pixels back. Registration must come before creation, because the skeleton, first pose
 * and contours are set up while the armature is created. The manager outlives a single test, so
 * the fixture remembers the names it registered and removes them afterwards.
 */
#include "stage/editor/armature/Armature.h"

#include <gtest/gtest.h>

#include "ArmatureDrawSupport.h"
#include "stage/editor/armature/AnimationData.h"
#include "stage/editor/armature/BatchNode.h"
#include "stage/editor/armature/ArmatureDataManager.h"
#include "stage/editor/armature/ArmatureDisplayData.h"
#include "stage/editor/armature/DisplayManager.h"
#include "stage/editor/armature/MovementBoneData.h"
#include "stage/editor/armature/MovementData.h"
#include "stage/editor/armature/SpriteDisplayData.h"
#include "stage/editor/armature/TextureData.h"
#include "stage/renderer/DrawPrimitives.h"

namespace stage::test {
namespace {

using namespace editor;

const Pixel kArmatureRed{255, 0, 0, 255};
const Pixel kArmatureBlue{0, 0, 255, 255};
const Pixel kArmatureClear{0, 0, 0, 0};

// `parent` is empty for a top bone, and `x`, `y` are relative to the parent: an arm at (6, 0)
// under a root at (4, 4) stands at (10, 4).
struct BoneSpec {
    const char* name;
    const char* parent;
    float x, y;
    const char* image;  // shown by the first movement; null for no track; "@name" a nested armature
};

// Armature descriptions made in code (data version 0.3: keyframes relative to the bones),
// with 4 x 4 red and blue sprite frames.
class ArmatureTest : public ArmatureDrawTest {
protected:
    void TearDown() override {
        for (const std::string& name : registered) {
            ArmatureDataManager::getInstance()->removeArmatureData(name);
            ArmatureDataManager::getInstance()->removeAnimationData(name);
        }
        // Armature::create() without a name registers new_armature by itself, so the name is not
        // in `registered` and is removed separately, also after tests that did not make it.
        ArmatureDataManager::getInstance()->removeArmatureData("new_armature");
        ArmatureDataManager::getInstance()->removeAnimationData("new_armature");
        ArmatureDrawTest::TearDown();
    }

    // A bone with an image gets one display and a one-keyframe track in the movement idle, so
    // creation has a pose that shows it. A bone without one gets neither and only carries its
    // place to its children. With `withAnimation` false the displays stay but no animation is
    // registered.
    void registerArmature(const std::string& name, std::initializer_list<BoneSpec> bones, bool withAnimation = true) {
        ArmatureData* armature = ArmatureData::create();
        armature->name = name;
        armature->version = 0.3f;
        MovementData* movement = MovementData::create();
        movement->name = "idle";
        movement->duration = 1;
        for (const BoneSpec& spec : bones) {
            BoneData* bone = BoneData::create();
            bone->name = spec.name;
            bone->parent = spec.parent;
            bone->x = spec.x;
            bone->y = spec.y;
            if (spec.image != nullptr) {
                if (spec.image[0] == '@') {
                    ArmatureDisplayData* display = ArmatureDisplayData::create();
                    // Skips the marker, so "@inner" names the armature inner. The name is stored
                    // as plain text, so a description may even name itself.
                    display->name = spec.image + 1;
                    bone->addDisplayData(display);
                } else {
                    SpriteDisplayData* display = SpriteDisplayData::create();
                    display->name = spec.image;
                    bone->addDisplayData(display);
                }
                MovementBoneData* track = MovementBoneData::create();
                track->boneName = spec.name;
                track->addFrameData(FrameData::create());  // display 0, no offset
                movement->addMovementBoneData(track);
            }
            armature->addBoneData(bone);
        }
        ArmatureDataManager::getInstance()->addArmatureData(name, armature);
        if (withAnimation) {
            AnimationData* animation = AnimationData::create();
            animation->name = name;
            animation->addMovement(movement);
            ArmatureDataManager::getInstance()->addAnimationData(name, animation);
        }
        registered.push_back(name);
    }

    std::vector<std::string> registered;
};

TEST_F(ArmatureTest, AnArmatureWithoutANameIsAnEmptyNewArmature) {
    Armature* armature = Armature::create();
    ASSERT_NE(armature, nullptr);
    EXPECT_EQ(armature->getName(), "new_armature");
    EXPECT_EQ(armature->getBoneDic().size(), 0);
    ArmatureData* registeredArmature = ArmatureDataManager::getInstance()->getArmatureData("new_armature");
    ASSERT_NE(registeredArmature, nullptr);
    EXPECT_EQ(registeredArmature->bones.size(), 0);
    EXPECT_NE(ArmatureDataManager::getInstance()->getAnimationData("new_armature"), nullptr);
    EXPECT_TRUE(armature->getBoundingBox().size.equals(Size(0, 0)));
}

TEST_F(ArmatureTest, AnUnknownNameGivesNoArmatureAndAMissingAnimationShowsNoPose) {
    EXPECT_EQ(Armature::create("nobody"), nullptr);
    registerArmature("still", {{"root", "", 4, 4, "red.png"}}, false);
    Armature* armature = Armature::create("still");
    ASSERT_NE(armature, nullptr);
    ASSERT_NE(armature->getBone("root"), nullptr);
    // The bone still owns a display, but without a movement no pose selects it, so there is
    // nothing to render.
    EXPECT_EQ(armature->getBone("root")->getDisplayRenderNode(), nullptr);
}

TEST_F(ArmatureTest, BonesAreBuiltParentsFirstAndBadParentsMakeTopBones) {
    // Names and listing order both put children before their parents, so a build that followed
    // either order would look for a parent not made yet. The last four entries have a missing
    // parent, a two-bone loop and a bone that is its own parent.
    registerArmature("tree", {{"a_tip", "m_mid", 0, 3, nullptr},
                              {"m_mid", "z_root", 5, 0, nullptr},
                              {"z_root", "", 10, 20, nullptr},
                              {"orphan", "nothing", 1, 1, nullptr},
                              {"loop1", "loop2", 0, 0, nullptr},
                              {"loop2", "loop1", 0, 0, nullptr},
                              {"self", "self", 0, 0, nullptr}});
    Armature* armature = Armature::create("tree");
    ASSERT_NE(armature, nullptr);
    EXPECT_EQ(armature->getBoneDic().size(), 7);
    EXPECT_EQ(armature->getBone("a_tip")->getParentBone(), armature->getBone("m_mid"));
    EXPECT_EQ(armature->getBone("m_mid")->getParentBone(), armature->getBone("z_root"));
    EXPECT_EQ(armature->getBone("orphan")->getParentBone(), nullptr);
    // One of each loop is a top bone, the other its child.
    int loopTops = 0;
    // rfind with position 0 tests for the prefix. Which of the two loop bones is cut loose is left
    // open, so only the count is checked: 0 would leave both out of the tree, 2 would lose the
    // link between them.
    for (Bone* top : armature->getTopBoneList()) {
        if (top->getName().rfind("loop", 0) == 0) loopTops++;
    }
    EXPECT_EQ(loopTops, 1);
    EXPECT_TRUE(armature->getTopBoneList().contains(armature->getBone("self")));
    EXPECT_TRUE(armature->getTopBoneList().contains(armature->getBone("orphan")));

    // World place through two parents.
    EXPECT_FLOAT_EQ(armature->getBone("a_tip")->getWorldInfo()->x, 15.0f);
    // a_tip stands at (0 + 5 + 10, 3 + 0 + 20) = (15, 23). The bones have no rotation or scale, so
    // the offsets simply add.
    EXPECT_FLOAT_EQ(armature->getBone("a_tip")->getWorldInfo()->y, 23.0f);
    armature->update(1.0f / 60);
}

TEST_F(ArmatureTest, ChangeBoneParentNeverLosesOrDoublesABone) {
    registerArmature("pair", {{"root", "", 0, 0, nullptr}, {"child", "root", 0, 0, nullptr}});
    Armature* armature = Armature::create("pair");
    Bone* root = armature->getBone("root");
    Bone* child = armature->getBone("child");
    ASSERT_EQ(armature->getTopBoneList().size(), 1);

    armature->changeBoneParent(child, "");
    EXPECT_EQ(child->getParentBone(), nullptr);
    EXPECT_TRUE(armature->getTopBoneList().contains(child)) << "still updated";
    armature->changeBoneParent(child, "no such bone");
    // Asking for an unknown parent twice would expose a bone that is added to the top list again
    // each time; the list must stay at root and child.
    armature->changeBoneParent(child, "no such bone");
    EXPECT_EQ(armature->getTopBoneList().size(), 2);
    armature->changeBoneParent(child, "root");
    EXPECT_EQ(child->getParentBone(), root);
    EXPECT_EQ(armature->getTopBoneList().size(), 1);

    armature->removeBone(child, true);
    EXPECT_EQ(armature->getBone("child"), nullptr);
    EXPECT_EQ(root->getChildrenCount(), 0);
    EXPECT_EQ(child->getArmature(), nullptr);
}

TEST_F(ArmatureTest, TheArmatureKeepsItsDescriptionAfterTheFileIsUnloaded) {
    registerArmature("kept", {{"root", "", 6, 6, "red.png"}});
    Armature* armature = Armature::create("kept");
    ArmatureDataManager::getInstance()->removeArmatureData("kept");
    ArmatureDataManager::getInstance()->removeAnimationData("kept");
    ASSERT_NE(armature->getArmatureData(), nullptr);
    EXPECT_EQ(armature->getArmatureData()->bones.size(), 1);
    // Forces a real recomputation, so the update works with the kept description instead of
    // passing over an unchanged bone.
    armature->getBone("root")->setTransformDirty(true);
    armature->update(1.0f / 60);
}

TEST_F(ArmatureTest, DrawsEachSkinAtItsBonesPlaceMovedByItsParents) {
    registerArmature("figure", {{"root", "", 4, 4, "red.png"}, {"arm", "root", 6, 0, "blue.png"}});
    Armature* armature = Armature::create("figure");
    ASSERT_NE(armature, nullptr);

    // Centred 4 x 4 skins: red over 2..5, blue over 8..11 on x, both over 2..5 on y.
    const Rect box = armature->getBoundingBox();
    // Red spans 2 to 6 around (4, 4); the arm is centred on 4 + 6 = 10 and spans 8 to 12. Their
    // union starts at (2, 2) and is 10 wide and 4 high.
    EXPECT_TRUE(box.equals(Rect(2, 2, 10, 4))) << box.origin.x << "," << box.origin.y << " " << box.size.width << "x" << box.size.height;
    EXPECT_TRUE(armature->getContentSize().equals(Size(10, 4)));
    EXPECT_EQ(armature->getOffsetPoint(), Vec2(-2, -2));

    drawOn(armature);
    EXPECT_TRUE(PixelNear(readPixel(2, 2), kArmatureRed));
    EXPECT_TRUE(PixelNear(readPixel(5, 5), kArmatureRed));
    EXPECT_TRUE(PixelNear(readPixel(8, 2), kArmatureBlue));
    EXPECT_TRUE(PixelNear(readPixel(11, 5), kArmatureBlue));
    // Column 7 lies in the gap between the skins, inside the box but on no bone; the hit test
    // below gives null there too.
    EXPECT_TRUE(PixelNear(readPixel(7, 3), kArmatureClear));
    EXPECT_EQ(renderer()->getDrawnBatches(), 2) << "one texture each";

    EXPECT_EQ(armature->getBoneAtPoint(3, 3), armature->getBone("root"));
    EXPECT_EQ(armature->getBoneAtPoint(10, 4), armature->getBone("arm"));
    EXPECT_EQ(armature->getBoneAtPoint(7, 3), nullptr);

    // Moving the root carries the arm along.
    armature->getBone("root")->getTweenData()->y = 6;
    // The field was written directly, so the bone has to be marked by hand. The tween offset of 6
    // puts the root, and with it the arm, at y = 10, so blue covers rows 8 to 11 and leaves row 4.
    armature->getBone("root")->setTransformDirty(true);
    armature->update(1.0f / 60);
    drawOn(armature);
    EXPECT_TRUE(PixelNear(readPixel(9, 10), kArmatureBlue));
    EXPECT_TRUE(PixelNear(readPixel(9, 4), kArmatureClear));

    // Display -1 hides the bone.
    armature->getBone("arm")->changeDisplayWithIndex(-1, false);
    drawOn(armature);
    EXPECT_EQ(countNear(kArmatureBlue), 0);
    EXPECT_EQ(countNear(kArmatureRed), 16);
}

TEST_F(ArmatureTest, ANestedArmatureFollowsTheBoneThatShowsIt) {
    registerArmature("inner", {{"root", "", 0, 0, "red.png"}});
    registerArmature("outer", {{"hand", "", 8, 8, "@inner"}, {"other", "", 0, 0, "blue.png"}});
    Armature* outer = Armature::create("outer");
    ASSERT_NE(outer, nullptr);
    Bone* hand = outer->getBone("hand");
    Armature* inner = hand->getChildArmature();
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(hand->getDisplayRenderNode(), inner);
    EXPECT_EQ(inner->getParentBone(), hand);
    EXPECT_EQ(inner->getBone("root")->getArmatureParentBone(), hand);

    outer->update(1.0f / 60);
    drawOn(outer);
    // The inner root is at (0, 0), so its skin is centred on the hand at (8, 8) and covers 6 to 9;
    // pixel 10 is the first one outside.
    EXPECT_TRUE(PixelNear(readPixel(6, 6), kArmatureRed));
    EXPECT_TRUE(PixelNear(readPixel(9, 9), kArmatureRed));
    EXPECT_TRUE(PixelNear(readPixel(10, 10), kArmatureClear));

    hand->changeDisplayWithIndex(-1, false);
    EXPECT_EQ(hand->getChildArmature(), nullptr);
    drawOn(outer);
    EXPECT_EQ(countNear(kArmatureRed), 0);
}

TEST_F(ArmatureTest, AnArmatureThatShowsItselfIsNotBuiltForever) {
    // The hall shows a mirror, whose root asks for a mirror again. The first is built; the second,
    // inside an armature of the same name, is refused, so its child is null and creation ends.
    registerArmature("mirror", {{"root", "", 4, 4, "@mirror"}});
    registerArmature("hall", {{"root", "", 4, 4, "@mirror"}});
    Armature* hall = Armature::create("hall");
    ASSERT_NE(hall, nullptr);
    Armature* mirror = hall->getBone("root")->getChildArmature();
    ASSERT_NE(mirror, nullptr);
    EXPECT_EQ(mirror->getBone("root")->getChildArmature(), nullptr);
    hall->update(1.0f / 60);
    drawOn(hall);
}

TEST_F(ArmatureTest, AFirstPoseDisplayPastTheListShowsNothing) {
    registerArmature("short", {{"root", "", 4, 4, "red.png"}});
    AnimationData* animation = ArmatureDataManager::getInstance()->getAnimationData("short");
    // The list holds one display, so index 7 points past it. The keyframe is changed before
    // creation, when the first pose is taken; the index must end as -1, the same value that hides
    // a bone.
    animation->getMovement("idle")->getMovementBoneData("root")->getFrameData(0)->displayIndex = 7;
    Armature* armature = Armature::create("short");
    ASSERT_NE(armature, nullptr);
    EXPECT_EQ(armature->getBone("root")->getDisplayRenderNode(), nullptr);
    EXPECT_EQ(armature->getBone("root")->getDisplayManager()->getCurrentDisplayIndex(), -1);
    drawOn(armature);
    EXPECT_EQ(countNear(kArmatureRed), 0);
}

TEST_F(ArmatureTest, BoneAtPointFollowsTheArmaturesPlace) {
    registerArmature("placed", {{"root", "", 2, 2, "red.png"}});
    Armature* armature = Armature::create("placed");
    Node* parent = Node::create();
    parent->addChild(armature);
    armature->setPosition(Vec2(8, 8));
    // The skin covers 0..4 in armature space; the anchor keeps the bones' origin at the position.
    EXPECT_EQ(armature->getBoneAtPoint(9, 9), armature->getBone("root"));
    // The point is in the parent's space: (9, 9) becomes (1, 1) in the armature, on the skin.
    // Passing (1, 1) itself becomes (-7, -7) and would hit only if the position were ignored.
    EXPECT_EQ(armature->getBoneAtPoint(1, 1), nullptr);
    drawOn(parent);
    EXPECT_TRUE(PixelNear(readPixel(8, 8), kArmatureRed));
    EXPECT_TRUE(PixelNear(readPixel(11, 11), kArmatureRed));
    EXPECT_TRUE(PixelNear(readPixel(7, 7), kArmatureClear));
}

TEST_F(ArmatureTest, ContoursFollowTheBoneAndDrawAsOutlines) {
    TextureData* texture = TextureData::create();
    // The contour is registered as red while the display is red.png, so the lookup has to drop the
    // extension for the bone to get a detector.
    texture->name = "red";
    texture->anchorX = 0.0f;
    texture->anchorY = 0.0f;
    ContourData* contour = ContourData::create();
    for (Vec2 p : {Vec2(0, 0), Vec2(6, 0), Vec2(6, 6), Vec2(0, 6)}) contour->addVertex(p);
    texture->addContourData(contour);
    ArmatureDataManager::getInstance()->addTextureData("red", texture);
    registerArmature("outlined", {{"root", "", 8, 8, "red.png"}});
    Armature* armature = Armature::create("outlined");
    ArmatureDataManager::getInstance()->removeTextureData("red");
    ASSERT_NE(armature, nullptr);
    ColliderDetector* detector = armature->getBone("root")->getColliderDetector();
    ASSERT_NE(detector, nullptr);
    const auto& placed = detector->getColliderBodyList().at(0)->getCalculatedVertexList();
    // Contour points are moved by the bone's place: (0, 0) lands on (8, 8) and (6, 6) on (14, 14).
    EXPECT_EQ(placed[0], Vec2(8, 8));
    EXPECT_EQ(placed[2], Vec2(14, 14));

    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    DrawPrimitives::setDrawColor4F(1, 1, 1, 1);
    armature->drawContour();
    EXPECT_GT(countNear(Pixel{255, 255, 255, 255}), 12);
    EXPECT_TRUE(PixelNear(readPixel(11, 11), kArmatureClear)) << "an outline, not a fill";
    EXPECT_TRUE(PixelNear(readPixel(4, 4), kArmatureClear));
}

TEST_F(ArmatureTest, BatchNodeDrawsArmatureSpriteArmatureWithOneGroupPerRun) {
    registerArmature("left", {{"root", "", 2, 8, "red.png"}});
    registerArmature("right", {{"root", "", 14, 8, "blue.png"}});
    BatchNode* batch = BatchNode::create();
    Armature* first = Armature::create("left");
    Armature* second = Armature::create("right");
    // The children share z order 0, so they draw in the order added: armature, sprite, armature.
    // The sprite splits the armatures into two runs, hence two group commands.
    batch->addChild(first, 0, 0);
    Sprite* middle = Sprite::createWithTexture(solid(2, 2, Color4B(0, 255, 0, 255)));
    middle->setPosition(Vec2(8, 8));
    batch->addChild(middle, 0, 1);
    batch->addChild(second, 0, 2);
    EXPECT_EQ(first->getBatchNode(), batch);

    // The second pass shows that the count starts over each frame; one that kept adding would
    // reach 4.
    for (int frame = 0; frame < 2; ++frame) {
        drawOn(batch);
        EXPECT_EQ(batch->getGroupCommandsUsed(), 2u) << "frame " << frame;
        EXPECT_TRUE(PixelNear(readPixel(1, 7), kArmatureRed)) << "frame " << frame;
        EXPECT_TRUE(PixelNear(readPixel(8, 8), Pixel{0, 255, 0, 255})) << "frame " << frame;
        EXPECT_TRUE(PixelNear(readPixel(14, 8), kArmatureBlue)) << "frame " << frame;
        EXPECT_EQ(countNear(kArmatureBlue), 16) << "the second run is drawn once";
    }
    batch->removeChild(first, true);
    EXPECT_EQ(first->getBatchNode(), nullptr);
}

}  // namespace
}  // namespace stage::test
