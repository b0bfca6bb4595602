/*
 * Checks how a track's keyframes turn into a bone's pose, display, events and nested movement
 * while an animation plays. makeMover registers a figure with one bone and one movement, lets the
 * case alter the track and only then creates the armature. The case then plays "move", steps it by
 * frames and reads the bone's tween data. The last case feeds in tracks with bad order, lengths
 * and numbers and asks only that playing, jumping and drawing them come to an end, with a finite
 * place where the input allows one.
 */
#include "stage/editor/armature/Tween.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>

#include "ArmatureMovementSupport.h"
#include "stage/editor/armature/ArmatureDisplayData.h"
#include "stage/editor/armature/DisplayManager.h"

namespace stage::test {
namespace {

using namespace editor;

// One bone "root" at (10, 0) with a red and a blue skin, and one movement "move" of the
// given length whose track the case shapes.
class TweenTest : public ArmatureMovementTest {
protected:
    // The shape callback runs after the keys are added and before Armature::create, so the
    // armature is built from the altered track. Figures are registered and created by name, which
    // is why each call within a case passes a different one.
    Armature* makeMover(const std::string& name, int duration, bool loop, const std::vector<MovementKey>& keys,
                        const std::function<void(MovementData*, MovementBoneData*)>& shape = nullptr) {
        ArmatureData* figure = addFigure(name);
        addFigureBone(figure, "root", "", 10, 0, {"red.png", "blue.png"});
        MovementData* movement = addFigureMovement(name, "move", duration, loop);
        MovementBoneData* track = addFigureTrack(movement, "root", keys);
        if (shape) shape(movement, track);
        return Armature::create(name);
    }
    // The tween data holds the track's own x; the bone's rest place of 10 is not part of it.
    static float moverX(Armature* armature) { return armature->getBone("root")->getTweenData()->x; }
};

TEST_F(TweenTest, CustomEasingNeedsItsEightValues) {
    struct Case {
        int count;
        float expected;  // x at frame 5 of a 0 -> 100 span over 10 frames
    };
    // Eight values (0, 0, 0, 0, 0, 0, 0, 1): the curve t^3, 0.125 at one half.
    const Case cases[] = {{0, 50.0f}, {4, 50.0f}, {7, 50.0f}, {8, 12.5f}};
    int round = 0;
    for (const Case& c : cases) {
        Armature* armature = makeMover("curve" + std::to_string(round++), 11, false, {{0, 0}, {10, 100}},
                                       [&c](MovementData*, MovementBoneData* track) {
                                           // Easing -1 takes its curve from easingValues. With
                                           // fewer than eight of them the span runs linearly,
                                           // hence 50 at the middle of 0 -> 100.
                                           FrameData* first = track->getFrameData(0);
                                           first->easing = -1;
                                           first->easingParamCount = c.count;
                                           if (c.count > 0) {
                                               // The trailing parentheses zero the array, so only
                                               // the last value differs from 0. With eight values
                                               // the curve gives 0.5 * 0.5 * 0.5 = 0.125, or 12.5
                                               // of 100.
                                               first->easingValues = new float[size_t(c.count)]();
                                               first->easingValues[c.count - 1] = 1.0f;
                                           }
                                       });
        ASSERT_NE(armature, nullptr);
        armature->getAnimation()->play("move", 0);
        // The value is that of whole frame 5, so a linear span gives 50 and not 55. The extra half
        // frame keeps rounding from landing in frame 4.
        stepFrames(armature, 5.5f);
        EXPECT_NEAR(moverX(armature), c.expected, 1e-3f) << c.count << " values";
    }
}

TEST_F(TweenTest, HeldAndUntweenedKeysKeepTheirValuesThroughTheSpan) {
    struct Case {
        const char* name;
        bool tweened;
        int easing;
        int firstDisplay;
        float expected;
    };
    // Linear motion from 10 to 50 gives 10 + 40 * 5 / 10 = 30 at frame 5. The two ways of turning
    // tweening off both hold the start, 10, while a start that shows no display takes the far
    // key's 50.
    const Case cases[] = {
        {"linear", true, 0, 0, 30.0f},
        {"untweened", false, 0, 0, 10.0f},
        {"no_tween", true, Tween::kNoTween, 0, 10.0f},
        {"hidden_start", true, 0, -1, 50.0f},  // holds the span's far end
    };
    for (const Case& c : cases) {
        Armature* armature = makeMover(c.name, 11, false, {{0, 10, c.firstDisplay}, {10, 50}},
                                       [&c](MovementData*, MovementBoneData* track) {
                                           track->getFrameData(0)->tweened = c.tweened;
                                           track->getFrameData(0)->easing = c.easing;
                                       });
        ASSERT_NE(armature, nullptr);
        armature->getAnimation()->play("move", 0);
        stepFrames(armature, 5.5f);
        EXPECT_FLOAT_EQ(moverX(armature), c.expected) << c.name;
    }
    // A hidden far end holds the start.
    Armature* armature = makeMover("hidden_end", 11, false, {{0, 10}, {10, 50, -1}});
    armature->getAnimation()->play("move", 0);
    stepFrames(armature, 5.5f);
    EXPECT_FLOAT_EQ(moverX(armature), 10.0f);
}

TEST_F(TweenTest, BeforeTheFirstKeyTheBoneWaitsOnIt) {
    // The first key is at frame 4, with x 20 and display 1. Two frames in, the bone must already
    // have both of them instead of its rest values.
    Armature* armature = makeMover("late", 11, false, {{4, 20, 1}, {10, 80, 0}});
    ASSERT_NE(armature, nullptr);
    armature->getAnimation()->play("move", 0);
    stepFrames(armature, 2.0f);
    EXPECT_FLOAT_EQ(moverX(armature), 20.0f);
    EXPECT_EQ(armature->getBone("root")->getDisplayManager()->getCurrentDisplayIndex(), 1);
}

TEST_F(TweenTest, ADelayedLoopStartsPartWayThrough) {
    Armature* armature = makeMover("delayed", 10, true, {{0, 0}, {9, 90}},
                                   [](MovementData*, MovementBoneData* track) { track->delay = 0.5f; });
    ASSERT_NE(armature, nullptr);
    armature->getAnimation()->play("move", 0);
    // Read straight after play, with no step in between: a delay of 0.5 starts the loop half way
    // along the span from 0 to 90.
    EXPECT_NEAR(moverX(armature), 45.0f, 1e-3f);
}

TEST_F(TweenTest, AKeyframesMovementNamePlaysTheNestedArmature) {
    ArmatureData* inner = addFigure("puppet");
    addFigureBone(inner, "root", "", 0, 0, {"red.png"});
    // "rest" is there so that "dance" is not the puppet's only movement and has to be picked by
    // its name.
    addFigureTrack(addFigureMovement("puppet", "rest", 10, true), "root", {{0, 0}});
    addFigureTrack(addFigureMovement("puppet", "dance", 10, true), "root", {{0, 5}, {9, 5}});
    ArmatureData* outer = addFigure("puppeteer");
    BoneData* hand = addFigureBone(outer, "hand", "", 0, 0);
    auto* nested = ArmatureDisplayData::create();
    // The display carries only the figure's name, and the hand's child armature is made from the
    // figure registered under it above.
    nested->name = "puppet";
    hand->addDisplayData(nested);
    MovementBoneData* track = addFigureTrack(addFigureMovement("puppeteer", "show", 10, true), "hand", {{0, 0}, {5, 0}});
    // Only the key at frame 5 names a movement. The key at 0 has none, so the puppet exists after
    // play but runs nothing until the outer track has passed frame 5.
    track->getFrameData(1)->movementName = "dance";
    Armature* armature = Armature::create("puppeteer");
    ASSERT_NE(armature, nullptr);
    armature->getAnimation()->play("show", 0);
    Armature* puppet = armature->getBone("hand")->getChildArmature();
    ASSERT_NE(puppet, nullptr);
    EXPECT_EQ(puppet->getAnimation()->getCurrentMovementID(), "");
    stepFrames(armature, 6.0f);
    EXPECT_EQ(puppet->getAnimation()->getCurrentMovementID(), "dance");
}

// Descriptions from files: none of these may crash or hang.
TEST_F(TweenTest, BadTracksNeitherCrashNorHang) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        int duration;
        // A key lists its frame, its x, the display index and an event name; the last two may be
        // left out.
        std::vector<MovementKey> keys;
        std::function<void(MovementData*, MovementBoneData*)> shape;
        // False for the two cases that put non-finite numbers into the pose or the timing. The
        // unknown easing has a NaN parameter as well, yet the place must stay finite there.
        bool finite;  // the bone's place stays a number
    };
    const std::vector<Case> cases = {
        {"out_of_order", 10, {{8, 1, 0, "a"}, {2, 2, 0, "b"}, {5, 3, 0, "c"}}, nullptr, true},
        {"equal_frames", 10, {{0, 1}, {3, 2, 0, "x"}, {3, 3, 0, "y"}, {9, 4}}, nullptr, true},
        {"zero_frame_spans", 10, {{0, 1, 0, "x"}, {0, 2, 0, "y"}}, nullptr, true},
        {"empty_movement", 0, {{0, 1}, {4, 2}}, nullptr, true},
        {"one_frame_movement", 1, {{0, 1}, {0, 2}}, nullptr, true},
        {"huge_frames", INT_MAX, {{INT_MIN, 1, 0, "low"}, {0, 2}, {INT_MAX, 3, 0, "high"}}, nullptr, true},
        {"negative_duration", -5, {{0, 1}, {3, 2}}, nullptr, true},
        {"displays_past_the_list", 10, {{0, 1, 7}, {4, 2, -5}, {8, 3, 2}}, nullptr, true},
        {"nan_and_infinite_values", 10, {{0, nan}, {5, inf}, {9, -inf}},
         [nan, inf](MovementData*, MovementBoneData* track) {
             track->getFrameData(0)->skewX = nan;
             track->getFrameData(1)->scaleY = inf;
             track->getFrameData(1)->hasColor = true;
             track->getFrameData(1)->a = INT_MIN;
         },
         false},
        {"nan_delay_and_scales", 10, {{0, 1}, {9, 2}},
         [nan, inf](MovementData* movement, MovementBoneData* track) {
             track->delay = nan;
             track->scale = inf;
             movement->scale = nan;
             movement->tweenFrames = INT_MAX;
         },
         false},
        {"unknown_easing", 10, {{0, 1}, {9, 2}},
         [nan](MovementData*, MovementBoneData* track) {
             track->getFrameData(0)->easing = 12345;
             track->getFrameData(0)->easingParamCount = 1;
             track->getFrameData(0)->easingValues = new float[1]{nan};
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Armature* armature = makeMover(c.name, c.duration, true, c.keys, c.shape);
        ASSERT_NE(armature, nullptr);
        int events = 0;
        armature->getAnimation()->setFrameEventCallFunc([&events](Bone*, const std::string&, int, int) { events++; });
        armature->getAnimation()->play("move", 0);
        // Forty steps of 0.7 frames make 28 frames, close to three turns of a 10-frame loop, with
        // steps that fall between whole frames.
        for (int i = 0; i < 40; ++i) armature->update(0.7f / 60);
        // Jumps to the last frame, so the next step has to cross the end of the loop. Movements of
        // one frame or fewer go to frame 0, as there is no earlier position to choose.
        armature->getAnimation()->gotoAndPlay(c.duration > 1 ? c.duration - 1 : 0);
        // Thirty frames in a single step pass a 10-frame loop three times over.
        armature->update(30.0f / 60);
        armature->getAnimation()->setSpeedScale(7.0f);
        // Half a second at speed 7 is 210 frames at once, or 21 turns of a 10-frame loop.
        armature->update(0.5f);
        // A loose bound that catches keys firing without end while leaving the exact number of
        // events open.
        EXPECT_LT(events, 1000);
        if (c.finite) {
            EXPECT_TRUE(std::isfinite(armature->getBone("root")->getWorldInfo()->x));
        }
        // Sends the resulting pose through drawing too, where a bad display index or place would
        // be used again.
        drawOn(armature);
    }
}

}  // namespace
}  // namespace stage::test
