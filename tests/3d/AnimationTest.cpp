// Curves evaluate keys in the four modes; Animation3D builds them from bundle data and
// Animate3D plays a range of them forwards or backwards, at a speed and weight.
#include "stage/3d/Animate3D.h"
#include "stage/3d/Animation3D.h"
#include "stage/3d/Bundle3DData.h"
#include "stage/foundation/AutoreleasePool.h"
#include "stage/scene/Node.h"
#include "support/TempDir.h"
#include "ModelWriter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace stage::test {
namespace {

// Checks how keyframe curves are sampled, how curves are built from bundle records, how Animate3D
// derives its range and timing, and how Animation3D is found again by path. Curves are fed from
// raw arrays, while the range and channel tests build an Animation3D in memory through
// TestAnimation. Only the cache test goes through a real file, written into the fixture's
// temporary folder.
class AnimationTest : public ::testing::Test {
protected:
    // No frame loop runs here to drain the autorelease pool, so it is cleared by hand, while `dir`
    // still exists.
    void TearDown() override { PoolManager::getInstance()->getCurrentPool()->clear(); }
    TempDir dir;
};

// Reaches init() through a subclass, so a test can build an animation from a record without a file
// or a path in the cache.
class TestAnimation : public Animation3D {
public:
    // The reference from `new` passes to the autorelease pool, so the result is borrowed and lasts
    // until TearDown unless something retains it.
    static Animation3D* from(const Animation3DData& data) {
        auto* a = new TestAnimation();
        a->init(data);
        a->autorelease();
        return a;
    }
};

TEST_F(AnimationTest, CurvesEvaluateInEachMode) {
    const float times[] = {0, 0.5f, 1};
    // The three components of a key are equal and follow 20 * time, so checking one component is
    // enough.
    const float values[] = {0, 0, 0, 10, 10, 10, 20, 20, 20};
    auto* curve = AnimationCurve<3>::create(times, values, 3);
    ASSERT_NE(curve, nullptr);
    struct Case {
        float time;
        EvaluateType type;
        float expected;
    };
    // Linear at 0.25 is halfway between keys 0 and 0.5, hence 5; times outside the keys clamp to
    // the first or last value. Nearest at 0.25 and 0.75 is a tie and takes the earlier key, while
    // 0.3 is closer to 0.5 and gives 10.
    const Case cases[] = {{0.25f, EvaluateType::Linear, 5},  {0.75f, EvaluateType::Linear, 15},
                          {-1, EvaluateType::Linear, 0},     {2, EvaluateType::Linear, 20},
                          {0.25f, EvaluateType::Nearest, 0}, {0.3f, EvaluateType::Nearest, 10},
                          {0.5f, EvaluateType::Nearest, 10}, {0.75f, EvaluateType::Nearest, 10}};
    for (const Case& c : cases) {
        // -7 is no expected value, so a component left unwritten shows up as a failure.
        float out[3] = {-7, -7, -7};
        curve->evaluate(c.time, out, c.type);
        EXPECT_FLOAT_EQ(out[1], c.expected) << c.time << " " << static_cast<int>(c.type);
    }
    // Without a function the user mode writes nothing; with one it gets the time.
    float out[3] = {-7, -7, -7};
    curve->evaluate(0.25f, out, EvaluateType::UserFunction);
    EXPECT_FLOAT_EQ(out[0], -7);
    curve->setEvaluateFun([](float t, float* dst) { dst[0] = t * 100; });
    curve->evaluate(0.25f, out, EvaluateType::UserFunction);
    EXPECT_FLOAT_EQ(out[0], 25);

    // The index is that of the key opening the interval. Outside the keys it is -1, although
    // evaluate() clamps there.
    EXPECT_EQ(curve->determineIndex(0.25f), 0);
    EXPECT_EQ(curve->determineIndex(0.75f), 1);
    EXPECT_EQ(curve->determineIndex(-0.5f), -1);
    EXPECT_EQ(curve->determineIndex(1.5f), -1);

    const float one[] = {3, 4, 5};
    // With a count of 1 only times[0] is used, and with no interval to interpolate the one key
    // holds at every time.
    auto* single = AnimationCurve<3>::create(times, one, 1);
    for (float t : {-1.0f, 0.5f, 9.0f}) {
        single->evaluate(t, out, EvaluateType::Linear);
        EXPECT_FLOAT_EQ(out[2], 5);
    }

    const float s = std::sqrt(0.5f);
    // Components run x, y, z, w: no turn, then a half turn about z. Halfway is a quarter turn,
    // whose z and w are sin 45° and cos 45°, both sqrt(0.5).
    const float quats[] = {0, 0, 0, 1, 0, 0, 1, 0};
    auto* rotation = AnimationCurve<4>::create(times, quats, 2);
    float q[4] = {0, 0, 0, 0};
    rotation->evaluate(0.25f, q, EvaluateType::QuatSlerp);  // halfway between keys 0 and 0.5
    EXPECT_NEAR(q[2], s, 1e-3);
    EXPECT_NEAR(q[3], s, 1e-3);
}

TEST_F(AnimationTest, CurvesAreBuiltPerChannelAndUnorderedKeysAreRefused) {
    Animation3DData data;
    data.duration = 2;
    data.rotations["spin"] = {{0, Quaternion()}, {1, Quaternion(0, 0, 1, 0)}};
    data.translations["walk"] = {{0, Vec3(1, 0, 0)}, {0.5f, Vec3(2, 0, 0)}};
    // Two keys at the same time do not increase, so this channel gets no curve, yet the bone's
    // valid scale channel below is still built.
    data.translations["bad"] = {{0.5f, Vec3()}, {0.5f, Vec3()}};
    data.scales["bad"] = {{0, Vec3(1, 1, 1)}};
    Animation3D* animation = TestAnimation::from(data);
    EXPECT_FLOAT_EQ(animation->getDuration(), 2);
    ASSERT_NE(animation->getBoneCurveByName("spin"), nullptr);
    EXPECT_NE(animation->getBoneCurveByName("spin")->rotationCurve, nullptr);
    EXPECT_EQ(animation->getBoneCurveByName("spin")->translationCurve, nullptr);
    EXPECT_NE(animation->getBoneCurveByName("walk")->translationCurve, nullptr);
    EXPECT_EQ(animation->getBoneCurveByName("bad")->translationCurve, nullptr);
    EXPECT_NE(animation->getBoneCurveByName("bad")->scaleCurve, nullptr);
    EXPECT_EQ(animation->getBoneCurveByName("none"), nullptr);
}

TEST_F(AnimationTest, RangesSpeedsAndWeights) {
    Animation3DData data;
    data.duration = 4;
    Animation3D* animation = TestAnimation::from(data);
    Animate3D* whole = Animate3D::create(animation);
    EXPECT_FLOAT_EQ(whole->getDuration(), 4);
    // Start 1 s and length 5 s on a 4 s animation: the start is 1/4 = 0.25, and the length 5/4 is
    // cut to the remaining 0.75, which is 3 s.
    Animate3D* range = Animate3D::create(animation, 1, 5);
    EXPECT_FLOAT_EQ(range->getRangeStart(), 0.25f);
    EXPECT_FLOAT_EQ(range->getRangeLength(), 0.75f);
    EXPECT_FLOAT_EQ(range->getDuration(), 3);
    // The sign gives the direction and is kept, and the duration stays that of the range, not
    // scaled by speed.
    range->setSpeed(-2);
    EXPECT_FLOAT_EQ(range->getSpeed(), -2);
    EXPECT_FLOAT_EQ(range->getDuration(), 3);
    // A negative weight is stored as its absolute value.
    range->setWeight(-0.5f);
    EXPECT_FLOAT_EQ(range->getWeight(), 0.5f);
    // Reversing negates the speed, -2 to 2, and carries the range and weight over; clone() keeps
    // the sign.
    Animate3D* back = range->reverse();
    EXPECT_FLOAT_EQ(back->getSpeed(), 2);
    EXPECT_FLOAT_EQ(back->getRangeStart(), 0.25f);
    EXPECT_FLOAT_EQ(back->getWeight(), 0.5f);
    EXPECT_FLOAT_EQ(range->clone()->getSpeed(), -2);

    // Speed 2 reaches the end of a 3-second action in 1.5 seconds.
    Node* node = Node::create();
    Animate3D* fast = Animate3D::create(animation, 1, 5);
    fast->setSpeed(2);
    fast->startWithTarget(node);
    fast->step(0);
    // 1.4 s at speed 2 covers 2.8 of the 3 seconds; the next 0.1 s covers the last 0.2.
    fast->step(1.4f);
    EXPECT_FALSE(fast->isDone());
    fast->step(0.1f);
    EXPECT_TRUE(fast->isDone());

    // No length: the whole key range, no division by zero.
    Animation3DData still;
    Animate3D* flat = Animate3D::create(TestAnimation::from(still), 1, 2);
    EXPECT_FLOAT_EQ(flat->getRangeStart(), 0);
    EXPECT_FLOAT_EQ(flat->getRangeLength(), 1);
}

TEST_F(AnimationTest, AnimationsComeThroughTheCache) {
    ModelSpec spec = squareModel(1, true, true);
    addArmSkeleton(spec, 2, {moveKey(0, 2, 0, 0), moveKey(1, 4, 0, 0)}, 3);
    const std::string path = dir.file("walk.c3t");
    ASSERT_TRUE(writeFile(path, jsonBundle(spec)));
    Animation3D* a = Animation3D::create(path);
    ASSERT_NE(a, nullptr);
    EXPECT_FLOAT_EQ(a->getDuration(), 3);
    EXPECT_EQ(Animation3D::create(path), a);
    // The cache key is the path followed by `#`, even when no animation is named.
    EXPECT_EQ(Animation3DCache::getInstance()->getAnimation(path + "#"), a);
    const std::string plain = dir.file("plain.c3t");
    // No skeleton or keys were added to this model, so the bundle has no animation to give and
    // create() returns null.
    ASSERT_TRUE(writeFile(plain, jsonBundle(squareModel(1, true, false))));
    EXPECT_EQ(Animation3D::create(plain), nullptr);
}

}  // namespace
}  // namespace stage::test
