/*
 * Checks the plain description records of an armature: their defaults, the arithmetic of BaseData,
 * the copies, and the containers that hold them. Arithmetic and copy tests mostly use records on
 * the stack, while container tests use create(), whose results belong to the current autorelease
 * pool and start with a reference count of 1. Adding such a record to a container raises its count
 * to 2, which is how the tests see that a container retains what it is given. The fixture drains
 * the pool after each test, so no pooled pointer may be used beyond the test that made it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "stage/editor/armature/AnimationData.h"
#include "stage/editor/armature/ArmatureData.h"
#include "stage/editor/armature/ArmatureDisplayData.h"
#include "stage/editor/armature/BaseData.h"
#include "stage/editor/armature/BoneData.h"
#include "stage/editor/armature/ContourData.h"
#include "stage/editor/armature/FrameData.h"
#include "stage/editor/armature/MovementBoneData.h"
#include "stage/editor/armature/MovementData.h"
#include "stage/editor/armature/ParticleDisplayData.h"
#include "stage/editor/armature/SpriteDisplayData.h"
#include "stage/editor/armature/TextureData.h"
#include "stage/foundation/AutoreleasePool.h"

namespace stage::test {
namespace {

using namespace editor;

constexpr double kPi = 3.141592653589793;

class ArmatureDataTest : public ::testing::Test {
protected:
    // Drops the pool's reference to everything create() made in the test. Stack records are not in
    // the pool and go at the end of their scope.
    void TearDown() override { stage::PoolManager::getInstance()->getCurrentPool()->clear(); }
};

TEST_F(ArmatureDataTest, DefaultsAreThoseOfTheDescriptions) {
    BaseData* base = BaseData::create();
    EXPECT_EQ(base->getReferenceCount(), 1u);
    EXPECT_EQ(base->scaleX, 1.0f);
    EXPECT_EQ(base->scaleY, 1.0f);
    EXPECT_FALSE(base->hasColor);
    // One sum covers four channels: 4 * 255 is 1020, opaque white, although hasColor is false.
    EXPECT_EQ(base->a + base->r + base->g + base->b, 4 * 255);

    EXPECT_EQ(DisplayData::create()->displayType, DISPLAY_NONE);
    EXPECT_EQ(SpriteDisplayData::create()->displayType, DISPLAY_SPRITE);
    EXPECT_EQ(ArmatureDisplayData::create()->displayType, DISPLAY_ARMATURE);
    EXPECT_EQ(ParticleDisplayData::create()->displayType, DISPLAY_PARTICLE);
    EXPECT_FLOAT_EQ(ArmatureData::create()->version, 0.1f);

    FrameData* frame = FrameData::create();
    EXPECT_EQ(frame->duration, 1);
    EXPECT_TRUE(frame->tweened);
    EXPECT_EQ(frame->easingValues, nullptr);
    EXPECT_EQ(frame->blendFunc.src, 1u);
    // A new keyframe thus has the same blend pair that the JSON reader tests expect when a file
    // names none.
    EXPECT_EQ(frame->blendFunc.dst, 771u);

    MovementData* movement = MovementData::create();
    EXPECT_TRUE(movement->loop);
    EXPECT_EQ(movement->scale, 1.0f);
    EXPECT_EQ(MovementBoneData::create()->scale, 1.0f);
    TextureData* texture = TextureData::create();
    EXPECT_EQ(texture->anchorX, 0.5f);
    EXPECT_EQ(texture->anchorY, 0.5f);
}

// With the limit on, a skew difference beyond half a turn is moved by one full turn towards zero,
// so 4 becomes about -2.283. A difference of 3 is below pi and stays.
TEST_F(ArmatureDataTest, SubtractWithLimitCorrectsEachSkewOnce) {
    struct Case {
        float difference;
        float expected;
    };
    const Case cases[] = {{4.0f, float(4.0 - 6.2831855f)},
                          {-4.0f, float(-4.0 + 6.2831855f)},
                          {7.0f, 7.0f - 6.2831855f},  // about 0.717: corrected once only
                          {3.0f, 3.0f}};
    for (const Case& c : cases) {
        BaseData from, to, result;
        to.skewX = c.difference;
        // The opposite sign on skewY runs the mirrored correction in the same pass, so each row
        // tests both directions.
        to.skewY = -c.difference;
        result.subtract(&from, &to, true);
        EXPECT_FLOAT_EQ(result.skewX, c.expected) << c.difference;
        EXPECT_FLOAT_EQ(result.skewY, -c.expected) << c.difference;
        // Subtracting again into the same result must overwrite the corrected skew, not add to it;
        // without the limit the raw difference comes back.
        result.subtract(&from, &to, false);
        EXPECT_FLOAT_EQ(result.skewX, c.difference);
    }
    BaseData from, to, result;
    to.skewX = 7.0f;
    result.subtract(&from, &to, true);
    EXPECT_NEAR(result.skewX, 0.717, 0.001);
}

TEST_F(ArmatureDataTest, SubtractAddsTheWholeTurnsOfToInOppositeDirections) {
    BaseData from, to, result;
    from.x = 1;
    to.x = 4;
    to.scaleX = 3;
    to.skewX = 0.5f;
    to.skewY = 0.25f;
    to.extraTurns = 1;
    // Set beforehand to show that subtract leaves the result's own zOrder and extraTurns as they
    // were.
    result.zOrder = 5;
    result.extraTurns = 2;
    result.subtract(&from, &to, false);
    EXPECT_FLOAT_EQ(result.x, 3.0f);
    // from.scaleX keeps its default of 1, so the difference is 3 - 1.
    EXPECT_FLOAT_EQ(result.scaleX, 2.0f);
    EXPECT_FLOAT_EQ(result.skewX, float(0.5 + 2 * kPi));
    EXPECT_FLOAT_EQ(result.skewY, float(0.25 - 2 * kPi));
    EXPECT_EQ(result.zOrder, 5);
    EXPECT_EQ(result.extraTurns, 2.0f);
}

TEST_F(ArmatureDataTest, SubtractCarriesColourWhenAnyRecordHasIt) {
    BaseData plainFrom, plainTo, result;
    result.subtract(&plainFrom, &plainTo, false);
    EXPECT_FALSE(result.hasColor);
    // The channels of a new record are 255, so a 0 here shows that subtract clears them when no
    // record has colour.
    EXPECT_EQ(result.a, 0);
    EXPECT_EQ(result.r, 0);

    BaseData from, to, coloured;
    // The flag on `from` alone is enough. The differences are signed, for example alpha 100 - 255
    // = -155, so the channels must be wider than a byte.
    from.hasColor = true;
    from.setColor(Color4B(10, 20, 30, 255));
    to.setColor(Color4B(0, 50, 30, 100));
    coloured.subtract(&from, &to, false);
    EXPECT_TRUE(coloured.hasColor);
    EXPECT_EQ(coloured.r, -10);
    EXPECT_EQ(coloured.g, 30);
    EXPECT_EQ(coloured.b, 0);
    EXPECT_EQ(coloured.a, -155);

    // The result's own flag counts as well.
    BaseData flagged;
    flagged.hasColor = true;
    flagged.subtract(&plainFrom, &plainTo, false);
    EXPECT_TRUE(flagged.hasColor);
    // Both inputs keep their default of 255, so the difference is 0 while the flag stays set.
    EXPECT_EQ(flagged.r, 0);
}

TEST_F(ArmatureDataTest, ColoursGoOutByteByByte) {
    BaseData data;
    data.setColor(Color4B(1, 2, 3, 4));
    EXPECT_EQ(data.r, 1);
    EXPECT_EQ(data.a, 4);
    // Channels are stored as wide numbers and cut to their low byte only in getColor: 263 gives 7
    // and -1 gives 255.
    data.r = 256 + 7;
    data.g = -1;
    const Color4B c = data.getColor();
    EXPECT_EQ(c.r, 7);
    EXPECT_EQ(c.g, 255);
    EXPECT_EQ(c.b, 3);
    EXPECT_EQ(c.a, 4);
}

TEST_F(ArmatureDataTest, CopyTakesEveryBaseField) {
    BaseData source;
    source.x = 1;
    source.y = 2;
    source.zOrder = 3;
    source.skewX = 4;
    source.skewY = 5;
    source.scaleX = 6;
    source.scaleY = 7;
    source.extraTurns = 8;
    source.hasColor = true;
    source.setColor(Color4B(9, 10, 11, 12));
    BaseData copy;
    copy.copy(&source);
    // The values differ from field to field, and 1 + 2 + 4 + 5 + 6 + 7 + 8 makes 33, so a field
    // left at its default changes the sum.
    EXPECT_EQ(copy.x + copy.y + copy.skewX + copy.skewY + copy.scaleX + copy.scaleY + copy.extraTurns, 33.0f);
    EXPECT_EQ(copy.zOrder, 3);
    EXPECT_TRUE(copy.hasColor);
    // Each channel gets its own two decimal digits, so 9, 10, 11 and 12 read as 9101112 and
    // swapped channels would show.
    EXPECT_EQ(copy.r * 1000000 + copy.g * 10000 + copy.b * 100 + copy.a, 9101112);
}

TEST_F(ArmatureDataTest, FrameCopyTakesTheEasingValuesOnlyForACountAboveZero) {
    FrameData source;
    source.frameIndex = 9;
    source.duration = 4;
    source.displayIndex = 2;
    source.easing = 3;
    source.tweened = false;
    source.blendFunc = {770, 1};
    source.eventName = "hit";
    source.easingValues = new float[3]{0.1f, 0.2f, 0.3f};
    // The array is there but the count says zero; the count decides, not the pointer.
    source.easingParamCount = 0;

    FrameData copy;
    copy.easingParamCount = 1;
    // Gives the target a curve of its own, to show that copying a keyframe without one removes it
    // instead of leaving old values behind.
    copy.easingValues = new float[1]{5.0f};
    copy.copy(&source);
    EXPECT_EQ(copy.easingParamCount, 0);
    EXPECT_EQ(copy.easingValues, nullptr);
    EXPECT_EQ(copy.duration, 4);
    EXPECT_EQ(copy.displayIndex, 2);
    EXPECT_EQ(copy.easing, 3);
    EXPECT_FALSE(copy.tweened);
    EXPECT_EQ(copy.blendFunc.src, 770u);
    // frameIndex and eventName are not part of the copy: the source has 9 and "hit", the target
    // keeps its defaults. Code that copies a keyframe must set them itself if it needs them.
    EXPECT_EQ(copy.frameIndex, 0);
    EXPECT_EQ(copy.eventName, "");

    source.easingParamCount = 3;
    copy.copy(&source);
    ASSERT_NE(copy.easingValues, nullptr);
    // The copy has an array of its own, so either record can go or change without touching the
    // other's curve.
    EXPECT_NE(copy.easingValues, source.easingValues);
    EXPECT_FLOAT_EQ(copy.easingValues[2], 0.3f);

    // From a plain record only the base fields change.
    BaseData base;
    base.x = 11;
    copy.copy(&base);
    EXPECT_EQ(copy.x, 11.0f);
    EXPECT_EQ(copy.easingParamCount, 3);
    // Copying a record onto itself must keep its curve; releasing the old array before reading
    // from it would lose the values.
    copy.copy(&copy);
    EXPECT_FLOAT_EQ(copy.easingValues[0], 0.1f);
}

TEST_F(ArmatureDataTest, DisplayCopyAndTextureNames) {
    SpriteDisplayData* source = SpriteDisplayData::create();
    source->name = "arm.png";
    source->skin.x = 3;
    source->skin.hasColor = true;
    SpriteDisplayData* copy = SpriteDisplayData::create();
    copy->copy(source);
    EXPECT_EQ(copy->name, "arm.png");
    EXPECT_EQ(copy->skin.x, 3.0f);
    EXPECT_TRUE(copy->skin.hasColor);

    ArmatureDisplayData* nested = ArmatureDisplayData::create();
    nested->name = "horse";
    // The source is no sprite display, so only the name and the type change; the skin keeps the 3
    // from the earlier copy.
    copy->copy(nested);
    EXPECT_EQ(copy->name, "horse");
    EXPECT_EQ(copy->displayType, DISPLAY_ARMATURE);
    EXPECT_EQ(copy->skin.x, 3.0f);

    // Only the last suffix is cut, a name without a dot is returned whole, and a name that is all
    // suffix becomes empty.
    EXPECT_EQ(DisplayData::changeDisplayToTexture("a.b.png"), "a.b");
    EXPECT_EQ(DisplayData::changeDisplayToTexture("plain"), "plain");
    EXPECT_EQ(DisplayData::changeDisplayToTexture(".png"), "");
}

TEST_F(ArmatureDataTest, ContainersRetainAndReplaceByName) {
    ArmatureData* armature = ArmatureData::create();
    BoneData* first = BoneData::create();
    first->name = "arm";
    BoneData* second = BoneData::create();
    second->name = "arm";
    armature->addBoneData(first);
    EXPECT_EQ(first->getReferenceCount(), 2u);
    armature->addBoneData(second);
    // The second "arm" takes the place of the first, and the armature lets go of the one it
    // replaced; only the pool's reference remains.
    EXPECT_EQ(first->getReferenceCount(), 1u);
    EXPECT_EQ(armature->getBoneData("arm"), second);
    EXPECT_EQ(armature->getBoneData("leg"), nullptr);
    EXPECT_EQ(armature->bones.size(), 1);

    MovementData* movement = MovementData::create();
    MovementBoneData* track = MovementBoneData::create();
    track->boneName = "arm";
    movement->addMovementBoneData(track);
    EXPECT_EQ(movement->getMovementBoneData("arm"), track);
    EXPECT_EQ(movement->getMovementBoneData("leg"), nullptr);
}

TEST_F(ArmatureDataTest, TwoMovementsOfOneNameAreListedTwiceAndCountedOnce) {
    AnimationData* animation = AnimationData::create();
    MovementData* walk = MovementData::create();
    walk->name = "walk";
    MovementData* again = MovementData::create();
    again->name = "walk";
    MovementData* run = MovementData::create();
    run->name = "run";
    animation->addMovement(walk);
    animation->addMovement(run);
    animation->addMovement(again);
    EXPECT_EQ(animation->getMovement("walk"), again);
    EXPECT_EQ(animation->getMovementCount(), 2);
    // The order list gets an entry for each call, while the lookup by name keeps one record per
    // name, the last added. Code that walks the order list therefore meets "walk" twice, both
    // times leading to `again`.
    EXPECT_EQ(animation->movementOrder, (std::vector<std::string>{"walk", "run", "walk"}));
    EXPECT_EQ(animation->getMovement("jump"), nullptr);
}

TEST_F(ArmatureDataTest, ListsGiveNullOutsideTheirRange) {
    BoneData* bone = BoneData::create();
    DisplayData* display = DisplayData::create();
    bone->addDisplayData(display);
    EXPECT_EQ(display->getReferenceCount(), 2u);
    EXPECT_EQ(bone->getDisplayData(0), display);

    MovementBoneData* track = MovementBoneData::create();
    FrameData* frame = FrameData::create();
    track->addFrameData(frame);
    EXPECT_EQ(track->getFrameData(0), frame);

    TextureData* texture = TextureData::create();
    ContourData* contour = ContourData::create();
    texture->addContourData(contour);
    EXPECT_EQ(texture->getContourData(0), contour);

    // Each list holds one entry, so 1 is the first index past the end, and -1 must not wrap to a
    // huge unsigned index.
    for (int index : {-1, 1, 1000}) {
        EXPECT_EQ(bone->getDisplayData(index), nullptr) << index;
        EXPECT_EQ(track->getFrameData(index), nullptr) << index;
        EXPECT_EQ(texture->getContourData(index), nullptr) << index;
    }

    Vec2 point(1, 2);
    contour->addVertex(point);
    // Vertices are stored by value: changing the point after adding it must not move the first
    // vertex.
    point.x = 5;
    contour->addVertex(point);
    ASSERT_EQ(contour->vertices.size(), 2u);
    EXPECT_EQ(contour->vertices[0].x, 1.0f);
    EXPECT_EQ(contour->vertices[1].x, 5.0f);
}

}  // namespace
}  // namespace stage::test
