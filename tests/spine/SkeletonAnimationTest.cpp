// Playing animations on a skeleton node: timelines over time, mixes, queued animations,
// skins, the listener's notices and the message for a missing animation.
#include "SpineTestSupport.h"
#include "stage/foundation/Ref.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

namespace stage::test {
namespace {

const std::string kAnimatedSkeleton = spineSkeleton(
    {spineBone("root", ""), spineBone("arm", "root", ",\"rotation\":10")},
    {spineSlot("body", "root", "body"), spineSlot("back", "root", "")},
    "{\"default\":{\"body\":{\"body\":{\"name\":\"red\"},\"other\":{\"name\":\"green\"}}},"
    "\"blue\":{\"body\":{\"body\":{\"name\":\"blue\"}}}}",
    ",\"events\":{\"step\":{\"int\":3,\"string\":\"left\"}},\"animations\":{"
    "\"move\":{\"bones\":{\"root\":{\"translate\":[{\"time\":0,\"x\":0},{\"time\":1,\"x\":10,\"y\":-4}]}}},"
    "\"left\":{\"bones\":{\"root\":{\"translate\":[{\"time\":0,\"x\":0},{\"time\":1,\"x\":0}]}}},"
    "\"right\":{\"bones\":{\"root\":{\"translate\":[{\"time\":0,\"x\":10},{\"time\":1,\"x\":10}]}}},"
    "\"walk\":{\"bones\":{\"root\":{\"rotate\":[{\"time\":0,\"angle\":0},{\"time\":1,\"angle\":0}]}},"
    "\"events\":[{\"time\":0.5,\"name\":\"step\",\"int\":7}]},"
    "\"turn\":{\"bones\":{\"arm\":{\"rotate\":[{\"time\":0,\"angle\":0},{\"time\":1,\"angle\":270}]}}},"
    "\"stepped\":{\"bones\":{\"root\":{\"translate\":[{\"time\":0,\"x\":0,\"curve\":\"stepped\"},{\"time\":1,\"x\":10}]}}},"
    "\"eased\":{\"bones\":{\"root\":{\"translate\":[{\"time\":0,\"x\":0,\"curve\":[0.5,0,0.5,1]},{\"time\":1,\"x\":10}]}}},"
    "\"grow\":{\"bones\":{\"arm\":{\"scale\":[{\"time\":0,\"x\":1,\"y\":1},{\"time\":1,\"x\":3,\"y\":2}]}}},"
    "\"tint\":{\"slots\":{\"body\":{\"color\":[{\"time\":0,\"color\":\"ff0000ff\"},{\"time\":1,\"color\":\"0000ff00\"}]}}},"
    "\"swap\":{\"slots\":{\"body\":{\"attachment\":[{\"time\":0,\"name\":\"body\"},{\"time\":0.5,\"name\":\"other\"},"
    "{\"time\":0.75,\"name\":null}]}}},"
    "\"reorder\":{\"drawOrder\":[{\"time\":0.5,\"offsets\":[{\"slot\":\"body\",\"offset\":1}]},{\"time\":0.75}]}}");

struct Notice {
    int track;
    spEventType type;
    std::string event;
    int intValue;
    int loopCount;
    bool operator==(const Notice& o) const {
        return track == o.track && type == o.type && event == o.event && intValue == o.intValue && loopCount == o.loopCount;
    }
};

std::ostream& operator<<(std::ostream& out, const Notice& n) {
    static const char* const names[] = {"start", "end", "complete", "event"};
    return out << "{" << n.track << " " << names[n.type] << " " << n.event << " " << n.intValue << " " << n.loopCount << "}";
}

class NoticeRecorder : public Ref {
public:
    void onNotice(spine::SkeletonAnimation* node, int track, spEventType type, spEvent* event, int loopCount) {
        lastNode = node;
        notices.push_back({track, type, event ? event->data->name : "", event ? event->intValue : 0, loopCount});
        if (type == SP_ANIMATION_COMPLETE && switchOnComplete) node->setAnimation(track, "move", false);
    }
    std::vector<Notice> notices;
    spine::SkeletonAnimation* lastNode = nullptr;
    bool switchOnComplete = false;
};

class SkeletonAnimationTest : public SpineTest {
protected:
    spine::SkeletonAnimation* animated() {
        auto* node = load(kAnimatedSkeleton);
        EXPECT_NE(node, nullptr);
        return node;
    }
    static spBone* bone(spine::SkeletonAnimation* node, const char* name) {
        return spSkeleton_findBone(node->getSkeleton(), name);
    }
    static const char* current(spine::SkeletonAnimation* node, int track = 0) {
        spTrackEntry* entry = spAnimationState_getCurrent(node->getState(), track);
        return entry ? entry->animation->name : "";
    }
};

TEST_F(SkeletonAnimationTest, AnAnimationMovesABoneLinearlyOverTime) {
    auto* node = animated();
    ASSERT_NE(node, nullptr);
    ASSERT_NE(node->setAnimation(0, "move", false), nullptr);
    const struct {
        float dt, x, y;
    } steps[] = {{0.25f, 2.5f, -1}, {0.5f, 7.5f, -3}, {0.5f, 10, -4}, {1, 10, -4}};
    for (const auto& step : steps) {
        node->update(step.dt);
        EXPECT_NEAR(bone(node, "root")->x, step.x, 1e-4);
        EXPECT_NEAR(bone(node, "root")->worldY, step.y, 1e-4);
    }
    // Looping wraps the time; the time scale speeds it up.
    node->setAnimation(0, "move", true);
    node->update(1.25f);
    EXPECT_NEAR(bone(node, "root")->x, 2.5f, 1e-4);
    node->setTimeScale(2);
    node->update(0.25f);
    EXPECT_NEAR(bone(node, "root")->x, 7.5f, 1e-4);
}

TEST_F(SkeletonAnimationTest, TimelinesInterpolateTheirOwnWay) {
    const struct {
        const char* animation;
        float time;
        std::function<float(spSkeleton*)> read;
        float expected;
    } cases[] = {
        // The short way from 0 to 270 is back by 90, relative to the setup rotation 10.
        {"turn", 0.5f, [](spSkeleton* s) { return spSkeleton_findBone(s, "arm")->rotation; }, -35},
        {"stepped", 0.9f, [](spSkeleton* s) { return s->bones[0]->x; }, 0},
        {"eased", 0.5f, [](spSkeleton* s) { return s->bones[0]->x; }, 5},
        {"eased", 0.2f, [](spSkeleton* s) { return s->bones[0]->x < 2 ? 1.0f : 0.0f; }, 1},
        {"grow", 0.5f, [](spSkeleton* s) { return spSkeleton_findBone(s, "arm")->worldScaleX; }, 2},
        {"grow", 0.5f, [](spSkeleton* s) { return spSkeleton_findBone(s, "arm")->scaleY; }, 1.5f},
        {"tint", 0.5f, [](spSkeleton* s) { return s->slots[0]->r; }, 0.5f},
        {"tint", 0.5f, [](spSkeleton* s) { return s->slots[0]->a; }, 0.5f},
        {"swap", 0.25f, [](spSkeleton* s) { return std::strcmp(s->slots[0]->attachment->name, "body") == 0 ? 1.0f : 0.0f; }, 1},
        {"swap", 0.6f, [](spSkeleton* s) { return std::strcmp(s->slots[0]->attachment->name, "other") == 0 ? 1.0f : 0.0f; }, 1},
        {"swap", 0.8f, [](spSkeleton* s) { return s->slots[0]->attachment ? 1.0f : 0.0f; }, 0},
        {"reorder", 0.25f, [](spSkeleton* s) { return s->drawOrder[0] == s->slots[0] ? 1.0f : 0.0f; }, 1},
        {"reorder", 0.6f, [](spSkeleton* s) { return s->drawOrder[1] == s->slots[0] ? 1.0f : 0.0f; }, 1},
        {"reorder", 0.8f, [](spSkeleton* s) { return s->drawOrder[0] == s->slots[0] ? 1.0f : 0.0f; }, 1},
    };
    for (const auto& c : cases) {
        auto* node = animated();
        ASSERT_NE(node, nullptr);
        node->setAnimation(0, c.animation, false);
        node->update(c.time);
        EXPECT_NEAR(c.read(node->getSkeleton()), c.expected, 1e-3) << c.animation << " at " << c.time;
    }
}

TEST_F(SkeletonAnimationTest, AMixBlendsTheNewAnimationOverTheOldByTheMixFraction) {
    auto* node = animated();
    ASSERT_NE(node, nullptr);
    node->setMix("left", "right", 1);
    node->setAnimation(0, "left", true);
    node->update(0.1f);
    EXPECT_NEAR(bone(node, "root")->x, 0, 1e-4);
    node->setAnimation(0, "right", true);
    node->update(0.25f);
    EXPECT_NEAR(bone(node, "root")->x, 2.5f, 1e-3);
    node->update(0.25f);
    EXPECT_NEAR(bone(node, "root")->x, 5, 1e-3);
    node->update(1);
    EXPECT_NEAR(bone(node, "root")->x, 10, 1e-3);
    // No mix the other way: the switch is immediate.
    node->setAnimation(0, "left", true);
    node->update(0.1f);
    EXPECT_NEAR(bone(node, "root")->x, 0, 1e-3);
}

// What a listener finds on the track while it hears a notice: the entry the notice is
// about, so an end names the animation that ended, not the one that took its place.
class TrackReader : public Ref {
public:
    void onNotice(spine::SkeletonAnimation* node, int track, spEventType type, spEvent*, int) {
        static const char* const names[] = {"start", "end", "complete", "event"};
        spTrackEntry* entry = spAnimationState_getCurrent(node->getState(), track);
        heard += std::string(heard.empty() ? "" : ",") + names[type] + " " + std::to_string(track) + " " +
                 (entry ? entry->animation->name : "");
        if (type == SP_ANIMATION_END && replaceOnEnd) {
            replaceOnEnd = false;
            node->setAnimation(track, "turn", false);
            entry = spAnimationState_getCurrent(node->getState(), track);
            heard += std::string(",then ") + (entry ? entry->animation->name : "");
        }
    }
    std::string heard;
    bool replaceOnEnd = false;
};

// How a mix blends, case by case: after `before` seconds of `from`, `to` is set with a mix
// of `mix` seconds, and each step's update leaves the value read.
TEST_F(SkeletonAnimationTest, AMixBlendsTheNewPoseInWhileTheOldAnimationPlaysOnBeneath) {
    const auto rootX = [](spSkeleton* s) { return s->bones[0]->x; };
    const auto armRotation = [](spSkeleton* s) { return spSkeleton_findBone(s, "arm")->rotation; };
    struct Step {
        float dt, expected;
    };
    const struct {
        const char* what;
        const char* from;
        bool fromLoops;
        const char* to;
        bool toLoops;
        float before, mix;
        std::function<float(spSkeleton*)> read;
        std::vector<Step> steps;
    } cases[] = {
        // The old one's time goes on: x = 10 t under the new one's 0, weighed by the time
        // into the mix over its duration; once it is over the old one is gone.
        {"the old animation plays on", "move", true, "left", true, 0.2f, 1, rootX,
         {{0.25f, 4.5f * 0.75f}, {0.25f, 7 * 0.5f}, {0.25f, 9.5f * 0.25f}, {0.25f, 0}, {0.5f, 0}}},
        // What only the old one keys follows it at full weight until the mix is over, then
        // stays where it left it (setup rotation 10, turning back 90 degrees a second).
        {"what only the old one keys", "turn", true, "left", true, 0.25f, 1, armRotation,
         {{0.25f, -35}, {0.25f, -57.5f}, {0.5f, -57.5f}, {0.5f, -57.5f}}},
        // What only the new one keys moves from where it stands by the new one's weight at
        // each frame (the slot's red, 1 in the setup pose, toward the tint's 1 - t).
        {"what only the new one keys", "left", true, "tint", false, 0.1f, 1,
         [](spSkeleton* s) { return s->slots[0]->r; },
         {{0.25f, 1 - 0.25f * 0.25f}, {0.25f, 0.9375f + (0.5f - 0.9375f) * 0.5f}}},
        // The new one's attachment keys take effect at once, whatever its weight.
        {"switches", "left", true, "swap", false, 0.1f, 1,
         [](spSkeleton* s) { return std::strcmp(s->slots[0]->attachment->name, "other") == 0 ? 1.0f : 0.0f; },
         {{0.6f, 1}}},
        // A new animation that ends before the mix does holds its last pose (x = 10) while
        // the mix goes on, and ends in it.
        {"a new animation shorter than the mix", "left", true, "move", false, 0.1f, 2, rootX,
         {{0.5f, 5 * 0.25f}, {0.5f, 10 * 0.5f}, {0.5f, 10 * 0.75f}, {0.5f, 10}, {0.5f, 10}, {0.5f, 10}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto* node = animated();
        ASSERT_NE(node, nullptr);
        node->setMix(c.from, c.to, c.mix);
        node->setAnimation(0, c.from, c.fromLoops);
        node->update(c.before);
        node->setAnimation(0, c.to, c.toLoops);
        float time = 0;
        for (const Step& step : c.steps) {
            node->update(step.dt);
            time += step.dt;
            EXPECT_NEAR(c.read(node->getSkeleton()), step.expected, 1e-3) << time << " s into the mix";
        }
    }
}

// A switch while a mix is under way: the animation mixing out goes at once, and the one
// that was mixing in plays on at full weight beneath the newest.
TEST_F(SkeletonAnimationTest, ASwitchDuringAMixDropsTheAnimationMixingOut) {
    auto* node = animated();
    ASSERT_NE(node, nullptr);
    node->setMix("left", "right", 1);
    node->setMix("right", "move", 1);
    node->setAnimation(0, "left", true);
    node->update(0.1f);
    node->setAnimation(0, "right", true);
    node->update(0.5f);
    EXPECT_NEAR(bone(node, "root")->x, 5, 1e-3);
    node->setAnimation(0, "move", true);
    node->update(0.25f);
    EXPECT_NEAR(bone(node, "root")->x, 10 + (2.5f - 10) * 0.25f, 1e-3);
}

// While a mix is under way only the new animation sends notices: the old one has its end
// at the switch and sends no keyed event or completion as it plays on beneath.
TEST_F(SkeletonAnimationTest, DuringAMixOnlyTheNewAnimationSendsNotices) {
    const struct {
        const char* from;
        const char* to;
        int updates;  // of 0.6 s after the first
        const char* heard;
    } cases[] = {
        // walk keys "step" at 0.5 and loops: beneath move it passes its event and its end.
        // move ends once the mix is over (3.6 s after the switch).
        {"walk", "move", 5, "start 0 walk,end 0 walk,start 0 move,complete 0 move,end 0 move"},
        // Beneath walk, move passes its end (1.3 s into it).
        {"move", "walk", 1, "start 0 move,end 0 move,start 0 walk,event 0 walk,complete 0 walk"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        auto* node = animated();
        ASSERT_NE(node, nullptr);
        TrackReader reader;
        node->setAnimationListener(&reader, static_cast<spine::SEL_AnimationStateEvent>(&TrackReader::onNotice));
        node->setMix(c.from, c.to, 3);
        node->setAnimation(0, c.from, std::strcmp(c.from, "walk") == 0);
        node->update(0.1f);
        node->setAnimation(0, c.to, std::strcmp(c.to, "walk") == 0);
        node->update(0.6f);
        spTrackEntry* entry = spAnimationState_getCurrent(node->getState(), 0);
        ASSERT_NE(entry, nullptr);
        EXPECT_NE(entry->previous, nullptr);  // mixing
        for (int i = 0; i < c.updates; ++i) node->update(0.6f);
        EXPECT_EQ(reader.heard, c.heard);
        node->setAnimationListener(nullptr, nullptr);
    }
}

TEST_F(SkeletonAnimationTest, TheListenerHearsStartEventCompleteAndEndInOrder) {
    auto* node = animated();
    ASSERT_NE(node, nullptr);
    NoticeRecorder recorder;
    node->setAnimationListener(&recorder, static_cast<spine::SEL_AnimationStateEvent>(&NoticeRecorder::onNotice));
    node->setAnimation(2, "walk", true);
    EXPECT_TRUE(recorder.notices.empty());  // delivered during update only
    for (float dt : {0.6f, 0.6f, 0.4f, 0.5f}) node->update(dt);
    node->setAnimation(2, "move", false);
    for (float dt : {0.0f, 1.0f, 0.1f}) node->update(dt);
    const std::vector<Notice> expected = {
        {2, SP_ANIMATION_START, "", 0, 0},   {2, SP_ANIMATION_EVENT, "step", 7, 0}, {2, SP_ANIMATION_COMPLETE, "", 0, 1},
        {2, SP_ANIMATION_EVENT, "step", 7, 0}, {2, SP_ANIMATION_COMPLETE, "", 0, 2}, {2, SP_ANIMATION_END, "", 0, 0},
        {2, SP_ANIMATION_START, "", 0, 0},   {2, SP_ANIMATION_COMPLETE, "", 0, 1},   {2, SP_ANIMATION_END, "", 0, 0},
    };
    EXPECT_EQ(recorder.notices, expected);
    EXPECT_EQ(recorder.lastNode, node);
    EXPECT_STREQ(current(node, 2), "");
}

TEST_F(SkeletonAnimationTest, AListenerMaySetTheNextAnimationFromItsNotice) {
    auto* node = animated();
    ASSERT_NE(node, nullptr);
    NoticeRecorder recorder;
    recorder.switchOnComplete = true;
    node->setAnimationListener(&recorder, static_cast<spine::SEL_AnimationStateEvent>(&NoticeRecorder::onNotice));
    node->setAnimation(0, "walk", true);
    node->update(1.1f);
    EXPECT_STREQ(current(node), "move");
    node->update(0.5f);
    EXPECT_NEAR(bone(node, "root")->x, 5, 1e-3);
    ASSERT_GE(recorder.notices.size(), 5u);
    EXPECT_EQ(recorder.notices.back(), (Notice{0, SP_ANIMATION_START, "", 0, 0}));
}

TEST_F(SkeletonAnimationTest, AddAnimationStartsTheQueuedOneAfterTheCurrent) {
    auto* node = animated();
    ASSERT_NE(node, nullptr);
    node->setAnimation(0, "walk", false);
    ASSERT_NE(node->addAnimation(0, "move", false, 0), nullptr);
    node->update(0.5f);
    EXPECT_STREQ(current(node), "walk");
    node->update(0.75f);
    EXPECT_STREQ(current(node), "move");
    EXPECT_NEAR(bone(node, "root")->x, 2.5f, 1e-3);  // 0.25 into it

    // A positive delay counts from the start of the one before; a negative one before its end.
    node->setAnimation(0, "walk", false);
    node->addAnimation(0, "move", false, 0.3f);
    node->update(0.2f);
    EXPECT_STREQ(current(node), "walk");
    node->update(0.2f);
    EXPECT_STREQ(current(node), "move");
    node->setAnimation(0, "walk", false);
    node->addAnimation(0, "move", false, -0.5f);
    node->update(0.6f);
    EXPECT_STREQ(current(node), "move");

    // Onto an empty track it starts at once.
    node->clearTracks();
    node->addAnimation(1, "move", false, 5);
    EXPECT_STREQ(current(node, 1), "move");
}

// One queued behind an animation that has played through and only holds its last pose
// until its mix is over starts from its own beginning, as on the empty track the one
// before would have left without the mix: never part way in, by the time it held. Queued
// in the frame that one ended, it takes what the frame overran the end by, as without a
// mix.
TEST_F(SkeletonAnimationTest, OneQueuedBehindAnAnimationHoldingItsLastPoseStartsFromItsBeginning) {
    const struct {
        const char* what;
        int updates;  // of 0.3 s into move, before the queueing (move ends at 1 s)
        float delay;
        float waited;  // after the queueing, before the queued one's first update
        float time;  // the queued one's, after that update of 0.3 s
    } cases[] = {
        {"in the frame it ended", 4, 0, 0, 0.5f},
        {"held, no delay", 5, 0, 0, 0.3f},
        {"held, a delay already past", 5, 0.5f, 0, 0.3f},
        // Counted from the start of the one before, as always: it starts on time.
        {"held, a delay still to come", 5, 2.5f, 1, 0.3f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto* node = animated();
        ASSERT_NE(node, nullptr);
        node->setMix("left", "move", 2);
        node->setAnimation(0, "left", true);
        node->update(0.1f);
        node->setAnimation(0, "move", false);
        for (int i = 0; i < c.updates; ++i) node->update(0.3f);
        ASSERT_STREQ(current(node), "move");
        // Its end, at the mix's weight.
        ASSERT_NEAR(bone(node, "root")->x, 10 * 0.3f * c.updates / 2, 1e-3);
        ASSERT_NE(node->addAnimation(0, "move", false, c.delay), nullptr);
        if (c.waited > 0) node->update(c.waited);
        node->update(0.3f);
        spTrackEntry* entry = spAnimationState_getCurrent(node->getState(), 0);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->next, nullptr);  // the queued one has the track
        EXPECT_NEAR(entry->time, c.time, 1e-4);
        EXPECT_NEAR(bone(node, "root")->x, 10 * c.time, 1e-3);
    }
}

TEST_F(SkeletonAnimationTest, SkinsSwitchTheSlotsAttachments) {
    auto* node = animated();
    ASSERT_NE(node, nullptr);
    spSlot* body = node->getSkeleton()->slots[0];
    auto region = [&] { return static_cast<spAtlasRegion*>(reinterpret_cast<spRegionAttachment*>(body->attachment)->rendererObject)->name; };
    EXPECT_STREQ(region(), "red");
    EXPECT_TRUE(node->setSkin("blue"));
    EXPECT_STREQ(region(), "blue");
    EXPECT_FALSE(node->setSkin("purple"));
    EXPECT_STREQ(region(), "blue");
    node->setSlotsToSetupPose();
    EXPECT_STREQ(region(), "blue");
    EXPECT_TRUE(node->setSkin("default"));
    EXPECT_STREQ(region(), "red");
}

TEST_F(SkeletonAnimationTest, AMissingAnimationLogsAndLeavesTheTrackAlone) {
    auto* node = animated();
    ASSERT_NE(node, nullptr);
    node->setAnimation(0, "walk", true);
    SpineLogCapture log;
    EXPECT_EQ(node->setAnimation(0, "jump", true), nullptr);
    EXPECT_EQ(node->addAnimation(0, "fly", true, 0), nullptr);
    EXPECT_TRUE(log.saw("Spine: Animation not found: jump")) << log.all();
    EXPECT_TRUE(log.saw("Spine: Animation not found: fly")) << log.all();
    EXPECT_STREQ(current(node), "walk");
    EXPECT_EQ(node->setAnimation(-1, "walk", true), nullptr);
}

TEST_F(SkeletonAnimationTest, ClearingATrackEndsItsAnimation) {
    auto* node = animated();
    ASSERT_NE(node, nullptr);
    NoticeRecorder recorder;
    node->setAnimationListener(&recorder, static_cast<spine::SEL_AnimationStateEvent>(&NoticeRecorder::onNotice));
    node->setAnimation(0, "walk", true);
    node->setAnimation(1, "move", true);
    node->update(0.1f);
    node->clearTrack(1);
    node->update(0.1f);
    EXPECT_STREQ(current(node, 1), "");
    EXPECT_EQ(recorder.notices.back(), (Notice{1, SP_ANIMATION_END, "", 0, 0}));
    node->clearTracks();
    node->update(0.1f);
    EXPECT_STREQ(current(node, 0), "");
    EXPECT_EQ(recorder.notices.back(), (Notice{0, SP_ANIMATION_END, "", 0, 0}));
    // A target cleared from the listener hears nothing more.
    node->setAnimationListener(nullptr, nullptr);
    const size_t heard = recorder.notices.size();
    node->setAnimation(0, "walk", true);
    node->update(0.1f);
    EXPECT_EQ(recorder.notices.size(), heard);
}

TEST_F(SkeletonAnimationTest, ANoticeFindsTheEntryItIsAboutOnTheTrack) {
    const struct {
        const char* what;
        std::function<void(spine::SkeletonAnimation*)> play;
        const char* heard;
        bool replaceOnEnd;  // the listener sets another animation as it hears the first end
    } cases[] = {
        {"replaced",
         [](spine::SkeletonAnimation* n) {
             n->setAnimation(0, "move", true);
             n->update(0.1f);
             n->setAnimation(0, "left", true);
             n->update(0.1f);
         },
         "start 0 move,end 0 move,start 0 left", false},
        {"replaced twice between updates",
         [](spine::SkeletonAnimation* n) {
             n->setAnimation(0, "move", true);
             n->setAnimation(0, "left", true);
             n->update(0.1f);
         },
         "start 0 move,end 0 move,start 0 left", false},
        {"followed by the queued one",
         [](spine::SkeletonAnimation* n) {
             n->setAnimation(0, "walk", false);
             n->addAnimation(0, "left", false, 0);
             n->update(0.6f);
             n->update(0.6f);
         },
         "start 0 walk,event 0 walk,end 0 walk,start 0 left", false},
        {"played through",
         [](spine::SkeletonAnimation* n) {
             n->setAnimation(0, "move", false);
             n->update(1);
             n->update(0.1f);
         },
         "start 0 move,complete 0 move,end 0 move", false},
        {"cleared",
         [](spine::SkeletonAnimation* n) {
             n->setAnimation(1, "move", true);
             n->update(0.1f);
             n->clearTrack(1);
             n->update(0.1f);
         },
         "start 1 move,end 1 move", false},
        {"all cleared",
         [](spine::SkeletonAnimation* n) {
             n->setAnimation(0, "move", true);
             n->setAnimation(2, "left", true);
             n->update(0.1f);
             n->clearTracks();
             n->update(0.1f);
         },
         "start 0 move,start 2 left,end 0 move,end 2 left", false},
        // A listener that changes the track itself sees the track as it left it.
        {"replaced by the listener",
         [](spine::SkeletonAnimation* n) {
             n->setAnimation(0, "move", true);
             n->update(0.1f);
             n->clearTrack(0);
             n->update(0.1f);
         },
         "start 0 move,end 0 move,then turn,start 0 turn", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto* node = animated();
        ASSERT_NE(node, nullptr);
        TrackReader reader;
        reader.replaceOnEnd = c.replaceOnEnd;
        node->setAnimationListener(&reader, static_cast<spine::SEL_AnimationStateEvent>(&TrackReader::onNotice));
        c.play(node);
        EXPECT_EQ(reader.heard, c.heard);
        node->setAnimationListener(nullptr, nullptr);
    }
}

// The per-frame update runs only on the stage.
TEST_F(SkeletonAnimationTest, TheSchedulerDrivesItBetweenEnterAndExit) {
    auto* node = animated();
    ASSERT_NE(node, nullptr);
    node->setAnimation(0, "move", false);
    node->onEnter();
    Director::getInstance()->getScheduler()->update(0.5f);
    EXPECT_NEAR(bone(node, "root")->x, 5, 1e-3);
    node->onExit();
    Director::getInstance()->getScheduler()->update(0.25f);
    EXPECT_NEAR(bone(node, "root")->x, 5, 1e-3);
}

}  // namespace
}  // namespace stage::test
