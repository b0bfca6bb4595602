/*
 * Plays small hand-built figures through an armature's animation and checks poses, events and
 * drawn pixels after exact numbers of frames. Each test first registers a figure with its bones,
 * movements and key tracks, then creates the armature by the figure's name, starts a movement and
 * moves time on with stepFrames(). The expected values rest on one mapping: after f frames of a
 * movement lasting d, the keys are read at f / d * (d - 1). Events reach the tests through the
 * animation's movement and frame callbacks, which many of them collect in a shared log type.
 */
#include "stage/editor/armature/ArmatureAnimation.h"

#include <gtest/gtest.h>

#include <cmath>

#include "ArmatureMovementSupport.h"
#include "stage/editor/armature/ArmatureDisplayData.h"
#include "stage/editor/armature/DisplayManager.h"

namespace stage::test {
namespace {

using namespace editor;

const Pixel kMovementRed{255, 0, 0, 255};
const Pixel kMovementBlue{0, 0, 255, 255};

// The table is indexed by the enum's value, so its order has to follow MovementEventType.
std::string movementEventText(MovementEventType type, const std::string& id) {
    static const char* const names[] = {"start", "complete", "loop"};
    return std::string(names[type]) + ":" + id;
}

// Records every event in arrival order as "start:walk", "frame:hit@2/6" and so on.
struct ArmatureEventLog {
    std::vector<std::string> entries;
    // Both callbacks keep a pointer to this log, so it must stay in place for as long as the
    // animation may raise events.
    void listen(ArmatureAnimation* animation) {
        animation->setMovementEventCallFunc([this](Armature*, MovementEventType type, const std::string& id) {
            entries.push_back(movementEventText(type, id));
        });
        animation->setFrameEventCallFunc([this](Bone*, const std::string& name, int origin, int current) {
            entries.push_back("frame:" + name + "@" + std::to_string(origin) + "/" + std::to_string(current));
        });
    }
};

class ArmatureAnimationTest : public ArmatureMovementTest {
protected:
    // One bone "root" at (10, 0) with a red and a blue skin.
    ArmatureData* addWalker(const std::string& name) {
        ArmatureData* figure = addFigure(name);
        addFigureBone(figure, "root", "", 10, 0, {"red.png", "blue.png"});
        return figure;
    }
    // The tweened offset alone; the bone's own x of 10 from addWalker() is not in it and is added
    // in getWorldInfo().
    static float rootX(Armature* armature) { return armature->getBone("root")->getTweenData()->x; }
};

TEST_F(ArmatureAnimationTest, PlayedOnceReachesTheLastKeyWithExactlyStartAndComplete) {
    addWalker("walker");
    MovementData* walk = addFigureMovement("walker", "walk", 10, false);
    addFigureTrack(walk, "root", {{0, 0}, {9, 90}});
    Armature* armature = Armature::create("walker");
    ASSERT_NE(armature, nullptr);
    ArmatureEventLog log;
    log.listen(armature->getAnimation());

    armature->getAnimation()->play("walk", 0);
    EXPECT_EQ(log.entries, std::vector<std::string>{"start:walk"});
    // 4.5 of 10 frames is 45 percent of the keys' span of 9 frames, which is played time 4.05; at
    // 10 units a frame x is 40.5.
    stepFrames(armature, 4.5f);
    EXPECT_NEAR(rootX(armature), 40.5f, 1e-3f);
    EXPECT_NEAR(armature->getBone("root")->getWorldInfo()->x, 50.5f, 1e-3f) << "the description is added";
    EXPECT_EQ(armature->getAnimation()->getCurrentMovementID(), "walk");

    // The total comes to 10.5 after the second of these updates and 13.5 after the third. The
    // movement thus ends with one update still to come, which must neither move x off the last key
    // nor raise the completion again.
    stepFrames(armature, 3.0f, 3);
    EXPECT_FLOAT_EQ(rootX(armature), 90.0f);
    EXPECT_TRUE(armature->getAnimation()->isComplete());
    EXPECT_EQ(armature->getAnimation()->getCurrentMovementID(), "");
    EXPECT_EQ(log.entries, (std::vector<std::string>{"start:walk", "complete:walk"}));
}

TEST_F(ArmatureAnimationTest, TheBlendEasesOutFromTheCurrentPose) {
    addWalker("blender");
    addFigureTrack(addFigureMovement("blender", "rest", 10, true), "root", {{0, 0}, {9, 0}});
    addFigureTrack(addFigureMovement("blender", "reach", 10, true), "root", {{0, 100}, {9, 100}});
    Armature* armature = Armature::create("blender");
    ASSERT_NE(armature, nullptr);
    armature->getAnimation()->play("rest", 0);
    EXPECT_FLOAT_EQ(rootX(armature), 0.0f);

    armature->getAnimation()->play("reach", 10);
    stepFrames(armature, 5.0f);
    // Half of the blend is more than half of the way: the ease-out gives sin(0.5 * pi / 2) =
    // 0.707, so x is about 70.7 on its way from 0 to 100.
    EXPECT_NEAR(rootX(armature), 100.0f * std::sin(0.25 * M_PI), 1e-3f);
    // 5 + 6 frames go one past the blend. Both keys of "reach" hold 100, so the frame left over
    // does not alter x.
    stepFrames(armature, 6.0f);
    EXPECT_FLOAT_EQ(rootX(armature), 100.0f);

    // The same movement again does not blend: the first key holds through the 10 frames.
    armature->getBone("root")->getTweenData()->x = 30;
    // A blend from the 30 set above would be at about 79.5 after 5 of 10 frames, so a reading of
    // 100 tells the two cases apart.
    armature->getAnimation()->play("reach", 10);
    stepFrames(armature, 5.0f);
    EXPECT_FLOAT_EQ(rootX(armature), 100.0f);
}

TEST_F(ArmatureAnimationTest, ALoopRaisesOneLoopCompletePerWrap) {
    addWalker("looper");
    addFigureTrack(addFigureMovement("looper", "spin", 10, true), "root", {{0, 0}, {5, 50}, {9, 0}});
    Armature* armature = Armature::create("looper");
    ASSERT_NE(armature, nullptr);
    ArmatureEventLog log;
    log.listen(armature->getAnimation());
    armature->getAnimation()->play("spin", 0);
    // 35 frames cross the end at 10, 20 and 30 and stop five frames from the next wrap, so the
    // count does not hang on rounding.
    stepFrames(armature, 1.0f, 35);
    EXPECT_EQ(log.entries, (std::vector<std::string>{"start:spin", "loop:spin", "loop:spin", "loop:spin"}));
    EXPECT_FALSE(armature->getAnimation()->isComplete());
}

TEST_F(ArmatureAnimationTest, OneLongStepRaisesEveryPassedKeysEventInOrderAndJumpsRaiseNone) {
    addWalker("drummer");
    MovementData* beat = addFigureMovement("drummer", "beat", 11, false);
    // A key is written as frame, x, skin index and event name, and the later parts may be left
    // out.
    addFigureTrack(beat, "root", {{0, 0}, {2, 0, 0, "one"}, {4, 0, 0, "two"}, {6, 0, 0, "three"}, {10, 0, 0, "end"}});
    Armature* armature = Armature::create("drummer");
    ASSERT_NE(armature, nullptr);
    ArmatureEventLog log;
    log.listen(armature->getAnimation());
    armature->getAnimation()->play("beat", 0);
    // Gets the start event out of the way, so that the cleared log below receives frame events
    // alone.
    stepFrames(armature, 1.0f);
    log.entries.clear();

    stepFrames(armature, 6.5f);  // frame 7.5 of 11: played time 6.75
    // Each entry gives the key's own frame and then the last key the update reached, so all three
    // end in 6. The key at 10 is still ahead.
    EXPECT_EQ(log.entries, (std::vector<std::string>{"frame:one@2/6", "frame:two@4/6", "frame:three@6/6"}));

    log.entries.clear();
    armature->getAnimation()->gotoAndPlay(1);
    // Going from 1 to 8 leaps over the keys at 2, 4 and 6, which would each raise an event if the
    // frames between were played.
    armature->getAnimation()->gotoAndPlay(8);
    EXPECT_TRUE(log.entries.empty());
    armature->getAnimation()->gotoAndPlay(5);
    // 5 / (11 - 1): a jump measures its frame against the duration minus one.
    EXPECT_FLOAT_EQ(armature->getAnimation()->getCurrentPercent(), 0.5f);

    // From frame 5 past the end: the keys passed and the completion in one update, frame
    // events first.
    log.entries.clear();
    // 5 + 8 frames run past the end at 11. The keys at 2 and 4 lie behind the jump's target and
    // stay silent.
    stepFrames(armature, 8.0f);
    EXPECT_EQ(log.entries, (std::vector<std::string>{"frame:three@6/10", "frame:end@10/10", "complete:beat"}));
}

TEST_F(ArmatureAnimationTest, NamedListsPlayEachOnceAndStartOverOnlyWhenLooped) {
    addWalker("lister");
    addFigureTrack(addFigureMovement("lister", "a", 3, true), "root", {{0, 0}, {2, 1}});
    addFigureTrack(addFigureMovement("lister", "b", 3, true), "root", {{0, 0}, {2, 1}});
    struct Case {
        bool loop;
        std::vector<std::string> starts;
    };
    // Both movements are marked as looping, so the list has to overrule that and move on after one
    // pass of 3 frames.
    const Case cases[] = {{false, {"start:a", "start:b"}}, {true, {"start:a", "start:b", "start:a", "start:b"}}};
    for (const Case& c : cases) {
        Armature* armature = Armature::create("lister");
        ASSERT_NE(armature, nullptr);
        std::vector<std::string> starts;
        armature->getAnimation()->setMovementEventCallFunc(
            [&starts](Armature*, MovementEventType type, const std::string& id) {
                if (type == MovementStart) starts.push_back(movementEventText(type, id));
            });
        armature->getAnimation()->playWithNames({"a", "b"}, 0, c.loop);
        stepFrames(armature, 1.0f, 9);
        // One entry more than expected is kept, so an extra start still fails the comparison while
        // a long run of them stays short in the message.
        starts.resize(std::min(starts.size(), c.starts.size() + 1));
        EXPECT_EQ(starts, c.starts) << "loop " << c.loop;
        EXPECT_EQ(armature->getAnimation()->isComplete(), !c.loop);
    }
    // The index list is the same list by position.
    Armature* armature = Armature::create("lister");
    std::vector<std::string> starts;
    armature->getAnimation()->setMovementEventCallFunc([&starts](Armature*, MovementEventType type, const std::string& id) {
        if (type == MovementStart) starts.push_back(id);
    });
    // Movements are numbered in the order they were added, so 1 is "b" and 0 is "a".
    armature->getAnimation()->playWithIndexes({1, 0}, 0, false);
    stepFrames(armature, 1.0f, 9);
    EXPECT_EQ(starts, (std::vector<std::string>{"b", "a"}));
}

TEST_F(ArmatureAnimationTest, SpeedScaleTimesTheMovementsScaleReachesTweensAndNestedArmatures) {
    addWalker("inner");
    addFigureTrack(addFigureMovement("inner", "wave", 10, true), "root", {{0, 0}, {9, 9}});
    ArmatureData* outer = addFigure("outer");
    BoneData* hand = addFigureBone(outer, "hand", "", 0, 0);
    auto* nested = ArmatureDisplayData::create();
    nested->name = "inner";
    // A display that names another figure gives the bone a child armature, which is fetched below
    // once the movement plays.
    hand->addDisplayData(nested);
    MovementData* swing = addFigureMovement("outer", "swing", 10, true);
    swing->scale = 1.5f;
    addFigureTrack(swing, "hand", {{0, 0}, {9, 9}});

    Armature* armature = Armature::create("outer");
    ASSERT_NE(armature, nullptr);
    armature->getAnimation()->play("swing", 0);
    Armature* inner = armature->getBone("hand")->getChildArmature();
    ASSERT_NE(inner, nullptr);
    // 2.0 from the speed times 1.5 from the movement makes 3.0. The speed changes after play(), so
    // the new product has to reach a tween and a nested armature that already exist.
    armature->getAnimation()->setSpeedScale(2.0f);
    EXPECT_FLOAT_EQ(armature->getAnimation()->getSpeedScale(), 2.0f);
    EXPECT_FLOAT_EQ(armature->getAnimation()->getProcessScale(), 3.0f);
    EXPECT_FLOAT_EQ(armature->getBone("hand")->getTween()->getProcessScale(), 3.0f);
    EXPECT_FLOAT_EQ(inner->getAnimation()->getProcessScale(), 3.0f);
    EXPECT_FLOAT_EQ(inner->getAnimation()->getSpeedScale(), 1.0f) << "the nested speed is its own";

    // A frame's worth of time moves three frames.
    stepFrames(armature, 1.0f);
    EXPECT_NEAR(armature->getBone("hand")->getTweenData()->x, 3.0f * 9.0f / 10.0f, 1e-3f);
}

TEST_F(ArmatureAnimationTest, KeyframesSwitchTheShownSkinAndMinusOneHidesIt) {
    addWalker("switcher");
    MovementData* flash = addFigureMovement("switcher", "flash", 10, false);
    // The third number picks the skin: 0 is red.png, 1 is blue.png and -1 shows none.
    addFigureTrack(flash, "root", {{0, 0, 0}, {4, 0, 1}, {8, 0, -1}});
    Armature* armature = Armature::create("switcher");
    ASSERT_NE(armature, nullptr);
    armature->setPosition(Vec2(-2, 6));  // the 4 x 4 skin over 6..9 on both axes
    armature->getAnimation()->play("flash", 0);
    drawOn(armature);
    EXPECT_EQ(countNear(kMovementRed), 16);

    // 5 of 10 frames is played time 4.5, past the key at 4. The 4 frames stepped further down make
    // it 9, played time 8.1, just past the key at 8.
    stepFrames(armature, 5.0f);
    drawOn(armature);
    EXPECT_EQ(countNear(kMovementRed), 0);
    EXPECT_EQ(countNear(kMovementBlue), 16);
    EXPECT_TRUE(PixelNear(readPixel(6, 6), kMovementBlue));

    stepFrames(armature, 4.0f);
    EXPECT_EQ(armature->getBone("root")->getDisplayRenderNode(), nullptr);
    drawOn(armature);
    EXPECT_EQ(countNear(kMovementBlue), 0);
}

TEST_F(ArmatureAnimationTest, ColourAndOpacityFollowTheTweenData) {
    addWalker("fader");
    MovementData* fade = addFigureMovement("fader", "fade", 11, false);
    MovementBoneData* track = addFigureTrack(fade, "root", {{0, 0}, {10, 0}});
    track->getFrameData(0)->setColor(Color4B(255, 255, 255, 255));
    track->getFrameData(0)->hasColor = true;
    track->getFrameData(1)->setColor(Color4B(55, 255, 155, 55));
    track->getFrameData(1)->hasColor = true;
    Armature* armature = Armature::create("fader");
    ASSERT_NE(armature, nullptr);
    armature->getAnimation()->play("fade", 0);
    stepFrames(armature, 5.5f);  // half way
    Node* skin = armature->getBone("root")->getDisplayRenderNode();
    ASSERT_NE(skin, nullptr);
    // Half way from 255 to 55 is 155, for alpha and red alike. Blue goes from 255 to 155 and
    // stands at 205, and green does not move.
    EXPECT_EQ(armature->getBone("root")->getTweenData()->a, 155);
    EXPECT_EQ(skin->getOpacity(), 155);
    EXPECT_EQ(skin->getColor(), Color3B(155, 255, 205));
}

TEST_F(ArmatureAnimationTest, RelativeTweenDataStaysRelativeAcrossPlays) {
    addWalker("stander");
    addFigureTrack(addFigureMovement("stander", "stand", 10, true), "root", {{0, 5}, {9, 5}});
    addFigureTrack(addFigureMovement("stander", "wait", 10, true), "root", {{0, 5}, {9, 5}});
    Armature* armature = Armature::create("stander");
    ASSERT_NE(armature, nullptr);
    // Each play blends from the pose before it, which is the same pose.
    for (int round = 0; round < 3; ++round) {
        // The movements alternate because playing the same one again does not blend. Rounds 1 and
        // 2 blend for 6 frames and are read after 4, in the middle of it.
        armature->getAnimation()->play(round % 2 == 0 ? "stand" : "wait", round == 0 ? 0 : 6);
        stepFrames(armature, 1.0f, 4);
        // The bone's 10 may enter the world value only. If it leaked into the tween data, each
        // blend would start from a larger x and the readings would drift away from 5 and 15.
        EXPECT_FLOAT_EQ(rootX(armature), 5.0f) << round;
        EXPECT_FLOAT_EQ(armature->getBone("root")->getWorldInfo()->x, 15.0f) << round;
    }
}

TEST_F(ArmatureAnimationTest, UnknownMovementsAndIndexesChangeNothing) {
    addWalker("stubborn");
    addFigureTrack(addFigureMovement("stubborn", "idle", 10, true), "root", {{0, 7}, {9, 7}});
    Armature* armature = Armature::create("stubborn");
    ASSERT_NE(armature, nullptr);
    ArmatureAnimation* animation = armature->getAnimation();
    EXPECT_EQ(animation->getMovementCount(), 1);
    animation->play("idle", 0);
    stepFrames(armature, 2.0f);
    // Taken two frames in, so it is not 0 and a call that restarted "idle" would show.
    const float percent = animation->getCurrentPercent();

    animation->play("nothing");
    animation->playWithIndex(1);
    animation->playByIndex(-1);
    // Index 0 exists and 4 does not. One bad index has to refuse the whole list, since playing 0
    // would restart the movement.
    animation->playWithIndexes({0, 4});
    animation->playWithNames({});
    // The 10 frames run from 0 to 9, so this is the first one out of range.
    animation->gotoAndPlay(10);
    animation->gotoAndPlay(-1);
    EXPECT_EQ(animation->getCurrentMovementID(), "idle");
    EXPECT_FLOAT_EQ(animation->getCurrentPercent(), percent);
    EXPECT_EQ(animation->getTweenList().size(), 1);
    EXPECT_FLOAT_EQ(rootX(armature), 7.0f);
}

// Flags its destruction.
class ArmatureDestructionFlag : public Ref {
public:
    // The bool belongs to the test and must outlive this object, whose destructor writes to it.
    explicit ArmatureDestructionFlag(bool* flag) : destroyed(flag) {}
    ~ArmatureDestructionFlag() override { *destroyed = true; }

private:
    bool* destroyed;
};

TEST_F(ArmatureAnimationTest, ACallbackThatDropsTheArmatureFindsItAliveToTheEndOfTheFrame) {
    addWalker("dropper");
    addFigureTrack(addFigureMovement("dropper", "once", 3, false), "root", {{0, 0}, {2, 2}});
    Armature* armature = Armature::create("dropper");
    ASSERT_NE(armature, nullptr);
    // With this retain and the pool cleared, the test holds the one remaining reference, which the
    // callback gives up later.
    armature->retain();
    PoolManager::getInstance()->getCurrentPool()->clear();
    bool destroyed = false;
    auto* flag = new ArmatureDestructionFlag(&destroyed);
    armature->getAnimation()->setUserObject(flag);
    // The animation's reference is now the last one, so the flag is destroyed together with the
    // animation.
    flag->release();
    bool aliveInCallback = false;
    armature->getAnimation()->setMovementEventCallFunc(
        [&](Armature* owner, MovementEventType type, const std::string&) {
            if (type != MovementComplete) return;
            // Drops the test's reference while the update is still running. Something else has to
            // keep the armature alive past this point, or the next line would read freed memory.
            owner->release();
            aliveInCallback = !destroyed && owner->getAnimation()->getUserObject() == flag;
        });
    armature->getAnimation()->play("once", 0);
    stepFrames(armature, 5.0f);
    EXPECT_TRUE(aliveInCallback);
    EXPECT_FALSE(destroyed);
    // The armature goes here and not earlier, which shows that the autorelease pool held the last
    // reference.
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_TRUE(destroyed);
}

TEST_F(ArmatureAnimationTest, AOneFrameMovementJumpsToPercentZero) {
    addWalker("blink");
    addFigureTrack(addFigureMovement("blink", "blink", 1, false), "root", {{0, 3}});
    Armature* armature = Armature::create("blink");
    ASSERT_NE(armature, nullptr);
    armature->getAnimation()->play("blink", 0);
    // A jump divides by the duration minus one, which is 0 for a single frame. The percent has to
    // come out as 0 and not as the result of 0 / 0.
    armature->getAnimation()->gotoAndPlay(0);
    EXPECT_FLOAT_EQ(armature->getAnimation()->getCurrentPercent(), 0.0f);
    Tween* tween = armature->getBone("root")->getTween();
    tween->gotoAndPlay(0);
    EXPECT_FLOAT_EQ(tween->getCurrentPercent(), 0.0f);
    EXPECT_FLOAT_EQ(tween->getCurrentFrame(), 0.0f);
    stepFrames(armature, 1.0f, 2);
    EXPECT_FLOAT_EQ(rootX(armature), 3.0f);
}

TEST_F(ArmatureAnimationTest, AFrameOverOneSecondLeavesTheMovementWhereItWas) {
    addWalker("sleeper");
    addFigureTrack(addFigureMovement("sleeper", "walk", 10, true), "root", {{0, 0}, {9, 90}});
    Armature* armature = Armature::create("sleeper");
    ASSERT_NE(armature, nullptr);
    armature->getAnimation()->play("walk", 0);
    stepFrames(armature, 3.0f);
    const float x = rootX(armature);
    armature->update(1.5f);
    EXPECT_FLOAT_EQ(rootX(armature), x);
}

TEST_F(ArmatureAnimationTest, TheStartWaitsForTheBlendAndAnEmptyMovementRaisesNothing) {
    addWalker("starter");
    addFigureTrack(addFigureMovement("starter", "walk", 30, false), "root", {{0, 0}, {29, 29}});
    addFigureTrack(addFigureMovement("starter", "pose", 0, false), "root", {{0, 4}});
    Armature* armature = Armature::create("starter");
    ASSERT_NE(armature, nullptr);
    ArmatureEventLog log;
    log.listen(armature->getAnimation());

    armature->getAnimation()->play("walk", 10);
    stepFrames(armature, 3.0f, 3);
    EXPECT_TRUE(log.entries.empty()) << "9 of 10 blending frames";
    // 12 frames in all: 10 finish the blend and raise the start, and the other 2 carry over into
    // the main phase.
    stepFrames(armature, 3.0f);
    EXPECT_EQ(log.entries, std::vector<std::string>{"start:walk"});
    stepFrames(armature, 3.0f, 9);  // 29 frames into the 30 of the main phase
    EXPECT_FALSE(armature->getAnimation()->isComplete());
    stepFrames(armature, 2.0f);
    EXPECT_TRUE(armature->getAnimation()->isComplete());
    EXPECT_EQ(log.entries, (std::vector<std::string>{"start:walk", "complete:walk"}));

    log.entries.clear();
    // A movement of 0 frames takes its key's pose in play() itself, before an update. It never
    // completes, so its name stays current, unlike that of a movement that has ended.
    armature->getAnimation()->play("pose", 0);
    EXPECT_FLOAT_EQ(rootX(armature), 4.0f);
    stepFrames(armature, 5.0f, 4);
    EXPECT_FLOAT_EQ(rootX(armature), 4.0f);
    EXPECT_TRUE(log.entries.empty());
    EXPECT_EQ(armature->getAnimation()->getCurrentMovementID(), "pose");
}

TEST_F(ArmatureAnimationTest, ABoneRemovedByAFrameCallbackLeavesThePlayingMovementSafe) {
    ArmatureData* figure = addFigure("shedder");
    addFigureBone(figure, "root", "", 0, 0, {"red.png"});
    addFigureBone(figure, "tail", "root", 4, 0, {"blue.png"});
    MovementData* shed = addFigureMovement("shedder", "shed", 10, true);
    addFigureTrack(shed, "root", {{0, 0}, {9, 9}});
    // The event sits on the tail's own track, so the callback removes the very bone whose key has
    // just been passed.
    addFigureTrack(shed, "tail", {{0, 0}, {3, 1, 0, "drop"}, {9, 2}});
    Armature* armature = Armature::create("shedder");
    ASSERT_NE(armature, nullptr);
    int drops = 0;
    armature->getAnimation()->setFrameEventCallFunc([&](Bone* bone, const std::string&, int, int) {
        drops++;
        armature->removeBone(bone, true);
    });
    armature->getAnimation()->play("shed", 0);
    // 25 frames pass that key's place in the loop three times, yet the event comes once, as its
    // bone is gone after the first.
    stepFrames(armature, 1.0f, 25);
    EXPECT_EQ(drops, 1);
    EXPECT_EQ(armature->getBone("tail"), nullptr);
    // Two full turns of 9 units come off 22.5 and leave 4.5, the fifth frame of the third turn.
    EXPECT_NEAR(armature->getBone("root")->getTweenData()->x, 25.0f * 9.0f / 10.0f - 18.0f, 1e-3f);
    // The picture itself is not checked; the draw goes over the skeleton once more after the
    // removal.
    drawOn(armature);
}

}  // namespace
}  // namespace stage::test
