/*
 * Plays frame animations on a sprite and checks which frame shows after each update, which frame
 * events are posted, and what the animation cache makes of its files. The fixture gives every test
 * a sprite, a manager and four frames of one colour each, and collects the events from the
 * director's dispatcher. Most playing tests go through play(), which steps the manager by an
 * eighth of a second and notes the frame shown; others call start, update and stop by hand to hit
 * exact points in time. The file tests add a search path and clear the shared caches when they
 * end.
 */
#include "scene/SpriteTestSupport.h"

#include "stage/actions/ActionManager.h"
#include "stage/actions/Animate.h"
#include "stage/actions/Animation.h"
#include "stage/actions/AnimationCache.h"
#include "stage/foundation/EventCustom.h"
#include "stage/scene/EventDispatcher.h"
#include "stage/foundation/EventListenerCustom.h"
#include "stage/platform/FileUtils.h"
#include "stage/scene/SpriteFrame.h"
#include "stage/scene/SpriteFrameCache.h"
#include "support/TestPaths.h"

#include <cfloat>
#include <string>
#include <vector>

namespace stage::test {
namespace {

// Sprites on the headless surface, an action manager of their own, and frames made of
// solid 2 x 2 textures: white (the sprite's own), red, green and blue.
class AnimateTest : public SpriteGLTest {
protected:
    void SetUp() override {
        SpriteGLTest::SetUp();
        manager = new ActionManager();
        original = SpriteFrame::createWithTexture(solid(2, 2, Color4B::WHITE), Rect(0, 0, 2, 2));
        red = SpriteFrame::createWithTexture(solid(2, 2, Color4B(255, 0, 0, 255)), Rect(0, 0, 2, 2));
        green = SpriteFrame::createWithTexture(solid(2, 2, Color4B(0, 255, 0, 255)), Rect(0, 0, 2, 2));
        blue = SpriteFrame::createWithTexture(solid(2, 2, Color4B(0, 0, 255, 255)), Rect(0, 0, 2, 2));
        sprite = Sprite::createWithSpriteFrame(original);
        sprite->retain();
        // Frame events go through the director's dispatcher, off until a view is set.
        EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
        dispatcher->setEnabled(true);
        // Reads "step" from the frame's user information, so frames that post events to this
        // listener need that entry; walk() gives it to the green frame.
        listener = dispatcher->addCustomEventListener(AnimationFrameDisplayedNotification, [this](EventCustom* event) {
            auto* info = static_cast<FrameDisplayedInfo*>(event->getUserData());
            events.push_back({info->target, info->userInfo->at("step").asInt()});
        });
    }
    void TearDown() override {
        // The callback holds this fixture, and the dispatcher lives on after the test, so the
        // listener has to go.
        Director::getInstance()->getEventDispatcher()->removeEventListener(listener);
        // Makes the manager drop its actions and its hold on the sprite before both are released
        // below.
        manager->removeAllActions();
        manager->release();
        sprite->release();
        SpriteGLTest::TearDown();
    }

    // Frames of 1, 2 and 1 delay units, the middle one with user information, an eighth
    // of a second a unit: one loop lasts half a second, split at 0, 1/4 and 3/4.
    Animation* walk(unsigned loops = 1) {
        ValueMap info;
        info["step"] = Value(2);
        Vector<AnimationFrame*> frames;
        frames.pushBack(AnimationFrame::create(red, 1, ValueMap()));
        frames.pushBack(AnimationFrame::create(green, 2, info));
        frames.pushBack(AnimationFrame::create(blue, 1, ValueMap()));
        return Animation::create(frames, 0.125f, loops);
    }

    // Which of the test frames the sprite shows.
    std::string shown() const {
        // The four frames have the same rectangle and differ by texture. The match does not need
        // the same frame object: a cloned blue frame counts as blue too.
        if (sprite->isFrameDisplayed(red)) return "red";
        if (sprite->isFrameDisplayed(green)) return "green";
        if (sprite->isFrameDisplayed(blue)) return "blue";
        if (sprite->isFrameDisplayed(original)) return "original";
        return "other";
    }

    // The frame shown after each eighth of a second until the action ends.
    std::vector<std::string> play(Action* action) {
        std::vector<std::string> frames;
        manager->addAction(action, sprite, false);
        // The first update counts as time 0, so half a second takes five rounds: one for the start
        // and four eighths. The limit of 100 ends the loop for an action that would not finish.
        for (int i = 0; i < 100 && manager->getNumberOfRunningActionsInTarget(sprite) > 0; ++i) {
            manager->update(0.125f);
            // Noted after the update, so the last entry shows the sprite after the action was
            // stopped, with any original frame already restored.
            frames.push_back(shown());
        }
        return frames;
    }

    struct Event {
        Node* target;
        int step;
    };

    ActionManager* manager = nullptr;
    SpriteFrame* original = nullptr;
    SpriteFrame* red = nullptr;
    SpriteFrame* green = nullptr;
    SpriteFrame* blue = nullptr;
    Sprite* sprite = nullptr;
    // Kept for the removal in TearDown; a test that swaps the listener must store the new one
    // here.
    EventListenerCustom* listener = nullptr;
    std::vector<Event> events;
};

using Frames = std::vector<std::string>;

TEST_F(AnimateTest, ShowsEachFrameFromItsSplitPointAndPostsItsInformation) {
    Animate* animate = Animate::create(walk());
    EXPECT_FLOAT_EQ(animate->getDuration(), 0.5f);
    // The updates fall at 0, 1/4, 1/2, 3/4 and 1 of the duration. A frame shows from its split
    // point on, that point included, so green comes at 1/4 and blue at 3/4.
    EXPECT_EQ(play(animate), (Frames{"red", "green", "green", "blue", "blue"}));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].target, sprite);
    EXPECT_EQ(events[0].step, 2);
}

TEST_F(AnimateTest, RestoresTheOriginalFrameWhenAsked) {
    Animation* animation = walk();
    animation->setRestoreOriginalFrame(true);
    // Blue shows at 3/4, and the stop at the end puts back the original within the same update.
    EXPECT_EQ(play(Animate::create(animation)), (Frames{"red", "green", "green", "blue", "original"}));

    // Switched on after the start there is no frame to restore: the last one stays.
    Animation* late = walk();
    Animate* animate = Animate::create(late);
    // Driven by hand, so that the flag can change between the start and the end.
    animate->startWithTarget(sprite);
    late->setRestoreOriginalFrame(true);
    animate->update(1);
    animate->stop();
    EXPECT_EQ(shown(), "blue");
}

TEST_F(AnimateTest, LoopsStartOverAtFrameZero) {
    Animate* animate = Animate::create(walk(2));
    EXPECT_FLOAT_EQ(animate->getDuration(), 1);
    // Each update is an eighth of the whole, a quarter of a loop. Halfway, the first loop is over
    // and red shows at once, but at the very end the last frame stays instead of turning back to
    // red.
    EXPECT_EQ(play(animate), (Frames{"red", "green", "green", "blue", "red", "green", "green", "blue", "blue"}));
    EXPECT_EQ(events.size(), 2u);

    // Loops 0: one frame at the start, all of them at the end.
    Animate* none = Animate::create(walk(0));
    EXPECT_EQ(none->getDuration(), FLT_EPSILON);
    // Drops the two events of the looped run, so that the count below belongs to this one.
    events.clear();
    // The first update is at time 0 and shows red. The second is far past the tiny duration, so it
    // goes through green, which posts its event, to blue.
    EXPECT_EQ(play(none), (Frames{"red", "blue"}));
    EXPECT_EQ(events.size(), 1u);
}

TEST_F(AnimateTest, OneLongFrameShowsEveryFramePassedInOrder) {
    Animate* animate = Animate::create(walk());
    animate->startWithTarget(sprite);
    animate->update(0);
    // The jump from 0 to 0.9 passes the split points at 1/4 and 3/4. Green is never seen, yet its
    // event must be posted once.
    animate->update(0.9f);
    EXPECT_EQ(shown(), "blue");
    EXPECT_EQ(events.size(), 1u);
}

TEST_F(AnimateTest, ReversePlaysClonedFramesBackwards) {
    Vector<AnimationFrame*> frames;
    frames.pushBack(AnimationFrame::create(red, 2, ValueMap()));
    frames.pushBack(AnimationFrame::create(blue, 1, ValueMap()));
    Animation* animation = Animation::create(frames, 0.125f, 1);
    animation->setRestoreOriginalFrame(true);
    // Red with 2 units and blue with 1 become blue with 1 and red with 2, so the split moves from
    // two thirds to one third.
    Animate* reversed = Animate::create(animation)->reverse();
    Animation* backwards = reversed->getAnimation();
    ASSERT_EQ(backwards->getFrames().size(), 2);
    EXPECT_NE(backwards->getFrames().at(0)->getSpriteFrame(), blue);  // a clone
    EXPECT_TRUE(backwards->getFrames().at(0)->getSpriteFrame()->getRect().equals(blue->getRect()));
    EXPECT_FLOAT_EQ(backwards->getDelayPerUnit(), 0.125f);
    EXPECT_TRUE(backwards->getRestoreOriginalFrame());

    reversed->startWithTarget(sprite);
    reversed->update(0);
    EXPECT_EQ(shown(), "blue");
    reversed->update(0.3f);  // before the split at one third
    EXPECT_EQ(shown(), "blue");
    reversed->update(0.34f);
    EXPECT_EQ(shown(), "red");
    // A cloned action, unlike a reversed one, uses the same frame objects, so a change to a frame
    // reaches both.
    EXPECT_EQ(Animate::create(animation)->clone()->getAnimation()->getFrames().at(0), animation->getFrames().at(0));
}

// Frames appended after the action was made have no split point: they are never shown
// and nothing past the split points is read.
TEST_F(AnimateTest, FramesAddedAfterCreationAreNotShown) {
    Animation* animation = walk();
    Animate* animate = Animate::create(animation);
    // The action's length was fixed at its creation as well: play() still sees five updates.
    animation->addSpriteFrame(original);
    animation->addSpriteFrame(original);
    EXPECT_EQ(play(animate), (Frames{"red", "green", "green", "blue", "blue"}));
}

TEST_F(AnimateTest, AnAnimationWithoutLengthShowsNothing) {
    // Two entries, since even the tiny duration takes one update for the start and one for the
    // end.
    EXPECT_EQ(play(Animate::create(Animation::create())), (Frames{"original", "original"}));
    Vector<SpriteFrame*> list;
    list.pushBack(red);
    Animate* zeroDelay = Animate::create(Animation::createWithSpriteFrames(list));  // delay 0: no length
    EXPECT_EQ(zeroDelay->getDuration(), FLT_EPSILON);
    EXPECT_EQ(play(zeroDelay), (Frames{"original", "original"}));
    EXPECT_EQ(Animate::create(nullptr), nullptr);

    // On a node that is not a sprite it changes nothing.
    Node* plain = Node::create();
    Animate* animate = Animate::create(walk());
    // Start, update and stop must each cope with a target that has no frame to read, set or
    // restore.
    animate->startWithTarget(plain);
    animate->update(1);
    animate->stop();
}

TEST_F(AnimateTest, TheShownFrameIsWhatIsDrawn) {
    // The 2 x 2 frame grows to 16 x 16, so that one pixel is enough to tell its colour.
    sprite->setScale(8);
    sprite->setPosition(8, 8);
    Animate* animate = Animate::create(walk());
    manager->addAction(animate, sprite, false);
    struct Step {
        const char* frame;
        Pixel pixel;
    };
    // Stops at 3/4 of the duration, where blue first shows; the action is still running and is
    // removed in TearDown.
    for (const Step& s : {Step{"red", {255, 0, 0, 255}}, Step{"green", {0, 255, 0, 255}},
                          Step{"green", {0, 255, 0, 255}}, Step{"blue", {0, 0, 255, 255}}}) {
        manager->update(0.125f);
        EXPECT_EQ(shown(), s.frame);
        drawFrame(sprite);
        EXPECT_TRUE(PixelNear(readPixel(8, 8), s.pixel)) << s.frame;
    }
}

// The cache's two formats, read from files whose sprite sheet is named relative to them.
class AnimationFileTest : public AnimateTest {
protected:
    void SetUp() override {
        AnimateTest::SetUp();
        FileUtils::getInstance()->addSearchPath(std::string(stage::test::fixturesDir()) + "/actions", true);
    }
    void TearDown() override {
        // Both caches outlive a test. Left filled, they would let the cut file test find the
        // "stride" and "hollow" that another test had loaded.
        AnimationCache::destroyInstance();
        SpriteFrameCache::destroyInstance();
        FileUtils::getInstance()->setSearchPaths({});
        // File lookups made through the fixtures path must not answer for later tests that no
        // longer have it.
        FileUtils::getInstance()->purgeCachedEntries();
        AnimateTest::TearDown();
    }
    // The rectangle's x in the sheet of the frame at index i.
    static float cellOf(Animation* animation, ssize_t i) {
        // The cells of the sheet are told apart by where they start: 0, 2 or 4.
        return animation->getFrames().at(i)->getSpriteFrame()->getRect().origin.x;
    }
};

TEST_F(AnimationFileTest, FormatOne) {
    AnimationCache* cache = AnimationCache::getInstance();
    cache->addAnimationsWithFile("anim/walk_v1.plist");
    Animation* walk = cache->getAnimation("walk");
    ASSERT_NE(walk, nullptr);
    ASSERT_EQ(walk->getFrames().size(), 3);  // the unknown frame name is skipped
    EXPECT_FLOAT_EQ(cellOf(walk, 0), 0);
    EXPECT_FLOAT_EQ(cellOf(walk, 1), 2);
    EXPECT_FLOAT_EQ(cellOf(walk, 2), 4);
    EXPECT_FLOAT_EQ(walk->getDelayPerUnit(), 0.1f);
    // Each of the three frames counts for one unit.
    EXPECT_FLOAT_EQ(walk->getTotalDelayUnits(), 3);
    EXPECT_EQ(walk->getLoops(), 1u);
    EXPECT_FALSE(walk->getRestoreOriginalFrame());
    EXPECT_EQ(cache->getAnimation("ghost"), nullptr);
}

TEST_F(AnimationFileTest, FormatTwoPlaysWithItsNotifications) {
    AnimationCache* cache = AnimationCache::getInstance();
    cache->addAnimationsWithFile("anim/walk_v2.plist");
    Animation* stride = cache->getAnimation("stride");
    ASSERT_NE(stride, nullptr);
    ASSERT_EQ(stride->getFrames().size(), 3);
    EXPECT_FLOAT_EQ(cellOf(stride, 0), 4);
    EXPECT_FLOAT_EQ(stride->getFrames().at(1)->getDelayUnits(), 2);
    EXPECT_EQ(stride->getFrames().at(1)->getUserInfo().at("sound").asString(), "step");
    EXPECT_TRUE(stride->getFrames().at(2)->getUserInfo().empty());  // a string is no information
    EXPECT_EQ(stride->getLoops(), 2u);
    EXPECT_TRUE(stride->getRestoreOriginalFrame());
    Animation* hollow = cache->getAnimation("hollow");
    ASSERT_NE(hollow, nullptr);
    // An animation without frames is still added to the cache, so the lookup gives an empty one
    // and not null.
    EXPECT_EQ(hollow->getFrames().size(), 0);
    EXPECT_EQ(hollow->getLoops(), 1u);

    std::vector<std::string> sounds;
    EventListenerCustom* sound = Director::getInstance()->getEventDispatcher()->addCustomEventListener(
        AnimationFrameDisplayedNotification, [&sounds](EventCustom* event) {
            sounds.push_back(static_cast<FrameDisplayedInfo*>(event->getUserData())->userInfo->at("sound").asString());
        });
    // The fixture's listener looks for "step", while this animation is checked by its "sound"
    // entry, so one replaces the other.
    Director::getInstance()->getEventDispatcher()->removeEventListener(listener);
    // Hands the new listener to TearDown. Its callback refers to the local vector, which is gone
    // by then, so it must be removed before anything posts another frame event.
    listener = sound;
    manager->addAction(Animate::create(stride), sprite, false);
    // The first update counts as 0, so ten of them cover 1.125 seconds. That is enough for both
    // loops, with one sound each, and for the original frame to return.
    for (int i = 0; i < 10; ++i) manager->update(0.125f);
    EXPECT_EQ(sounds, (std::vector<std::string>{"step", "step"}));
    EXPECT_EQ(shown(), "original");
}

TEST_F(AnimationFileTest, ACutFileAddsNothing) {
    AnimationCache* cache = AnimationCache::getInstance();
    cache->addAnimationsWithFile("anim/truncated.plist");
    cache->addAnimationsWithFile("anim/no_such_file.plist");
    // These are the names that the format two file provides; neither the cut file nor the missing
    // one may leave a partly read animation under them.
    EXPECT_EQ(cache->getAnimation("stride"), nullptr);
    EXPECT_EQ(cache->getAnimation("hollow"), nullptr);
}

}  // namespace
}  // namespace stage::test
