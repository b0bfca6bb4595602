// Timelines (jumps, stepping, keyframe order) and the timeline action (playing, looping,
// stopping, binding to nodes, cloning, events), and what bad values do to them.
#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <vector>

#include "TimelineTestSupport.h"
#include "stage/editor/timeline/Frame.h"
#include "stage/editor/timeline/Timeline.h"
#include "stage/actions/ActionManager.h"

namespace stage::test {
namespace {

using namespace editor::timeline;

// Records what the timeline does to it.
class CountingFrame : public Frame {
public:
    // The frame goes to the autorelease pool, so the bare pointers the tests keep are good only
    // while the pool or a timeline still holds it.
    static CountingFrame* create(unsigned index) {
        auto* frame = new CountingFrame();
        frame->setFrameIndex(index);
        frame->autorelease();
        return frame;
    }
    // The next keyframe is kept because tests tell a real span from a lone keyframe by it: a
    // keyframe with nothing to move towards is given itself.
    void onEnter(Frame* next) override {
        ++enters;
        lastNext = next;
    }
    void apply(float percent) override { lastPercent = percent; }
    // The index 0 is a placeholder that cloneProperty overwrites with the source's index. The
    // counters belong to this class, so a copy starts with them fresh.
    Frame* clone() const override {
        CountingFrame* copy = create(0);
        copy->cloneProperty(this);
        return copy;
    }
    int enters = 0;
    Frame* lastNext = nullptr;
    // Lies outside the range of real percentages, so an apply that never came is not mistaken for
    // one at 0.
    float lastPercent = -1;
};

// Frames are added in the order given, without sorting, so frames[i] stays the keyframe of
// indexes[i] even after the timeline reorders its own list.
Timeline* countingTimeline(const std::vector<unsigned>& indexes, std::vector<CountingFrame*>& frames) {
    Timeline* timeline = Timeline::create();
    for (unsigned index : indexes) {
        frames.push_back(CountingFrame::create(index));
        timeline->addFrame(frames.back());
    }
    return timeline;
}

std::vector<int> enterCounts(const std::vector<CountingFrame*>& frames) {
    std::vector<int> counts;
    for (CountingFrame* frame : frames) counts.push_back(frame->enters);
    return counts;
}

// A position timeline for `node`'s tag: x goes from 0 at frame 0 to `lastX` at `lastFrame`.
Timeline* positionTimeline(int actionTag, unsigned lastFrame, float lastX) {
    Timeline* timeline = Timeline::create();
    timeline->setActionTag(actionTag);
    // Index and position keep their defaults of 0, which gives the start of the movement.
    auto* first = PositionFrame::create();
    auto* last = PositionFrame::create();
    last->setFrameIndex(lastFrame);
    last->setPosition(Vec2(lastX, 0));
    timeline->addFrame(first);
    timeline->addFrame(last);
    return timeline;
}

class TimelinePlayTest : public TimelineTest {
protected:
    // An action of `duration` frames moving a tagged node's x from 0 to `duration`,
    // running on a root holding that node.
    ActionTimeline* movingAction(int duration) {
        // The movement covers one unit per frame, so x equals the frame last applied: at frame 15
        // of a 60-frame action x is 15. Starting comes last because that is when timelines are
        // bound to nodes by tag; a test that adds another timeline afterwards and needs its node
        // must start the action again.
        root = Node::create();
        moved = taggedNode(1);
        root->addChild(moved);
        ActionTimeline* action = ActionTimeline::create();
        action->setDuration(duration);
        action->addTimeline(positionTimeline(1, unsigned(duration), float(duration)));
        action->startWithTarget(root);
        return action;
    }
    // Both are null until movingAction runs, and each further call replaces them with a new tree.
    Node* root = nullptr;
    Node* moved = nullptr;
};

TEST_F(TimelinePlayTest, AJumpBisectsAndEntersOnlyOnAChange) {
    std::vector<CountingFrame*> k;
    Timeline* timeline = countingTimeline({0, 10, 20}, k);
    // Frame 5 lies halfway through the span from 0 to 10, so the percentage is (5 - 0) / (10 - 0)
    // = 0.5.
    timeline->gotoFrame(5);
    EXPECT_EQ(enterCounts(k), (std::vector<int>{1, 0, 0}));
    EXPECT_EQ(k[0]->lastNext, k[1]);
    EXPECT_FLOAT_EQ(k[0]->lastPercent, 0.5f);
    // Still inside the span from 0 to 10: the keyframe is applied again but not entered again.
    timeline->gotoFrame(7);
    EXPECT_EQ(enterCounts(k), (std::vector<int>{1, 0, 0}));
    timeline->gotoFrame(15);
    // Past the last keyframe there is no span left: keyframe 20 is entered with itself as next and
    // a percentage of 0, and the jump to 30 changes nothing more.
    timeline->gotoFrame(25);
    timeline->gotoFrame(30);
    EXPECT_EQ(enterCounts(k), (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(k[2]->lastNext, k[2]);
    EXPECT_FLOAT_EQ(k[2]->lastPercent, 0);
    timeline->gotoFrame(0);
    EXPECT_EQ(enterCounts(k), (std::vector<int>{2, 1, 1}));
}

TEST_F(TimelinePlayTest, BeforeTheFirstKeyframeItIsEnteredOnceWithItselfAsNext) {
    std::vector<CountingFrame*> k;
    Timeline* timeline = countingTimeline({10, 20}, k);
    // Both jumps land before keyframe 10, so it is shown early, and the second jump must not enter
    // it again.
    timeline->gotoFrame(3);
    timeline->gotoFrame(4);
    EXPECT_EQ(enterCounts(k), (std::vector<int>{1, 0}));
    EXPECT_EQ(k[0]->lastNext, k[0]);
    timeline->gotoFrame(12);  // its own span: entered again, now towards the next
    EXPECT_EQ(enterCounts(k), (std::vector<int>{2, 0}));
    EXPECT_EQ(k[0]->lastNext, k[1]);

    // With values: the first keyframe's rotation shows from frame 0 on.
    Node* node = Node::create();
    Timeline* rotation = Timeline::create();
    // Between the keyframes the rotation is linear: frame 15 is (15 - 10) / (20 - 10) = 0.5 of the
    // way, giving 45 + 0.5 * 45 = 67.5.
    for (auto [index, value] : {std::pair<unsigned, float>{10, 45}, {20, 90}}) {
        auto* frame = RotationFrame::create();
        frame->setFrameIndex(index);
        frame->setRotation(value);
        rotation->addFrame(frame);
    }
    rotation->setNode(node);
    for (int frame = 0; frame < 10; ++frame) {
        rotation->stepToFrame(frame);
        EXPECT_FLOAT_EQ(node->getRotation(), 45) << frame;
    }
    rotation->stepToFrame(15);
    EXPECT_FLOAT_EQ(node->getRotation(), 67.5f);
}

TEST_F(TimelinePlayTest, SteppingEntersEachSpanOnceWhenPlayReachesIt) {
    std::vector<CountingFrame*> k;
    Timeline* timeline = countingTimeline({0, 10, 20}, k);
    // Runs five frames past the last keyframe, so that staying on it is covered as well as
    // reaching it.
    for (int frame = 0; frame <= 25; ++frame) timeline->stepToFrame(frame);
    timeline->stepToFrame(25);  // the same frame again, as a slow play steps it
    EXPECT_EQ(enterCounts(k), (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(k[2]->lastNext, k[2]);
    EXPECT_FLOAT_EQ(k[2]->lastPercent, 0);
    // Back to the start, as a loop does: the walk wraps round to the first span.
    timeline->stepToFrame(0);
    // Frame 3 is in the span already entered at 0, so only the percentage moves, to 3 / 10 = 0.3.
    timeline->stepToFrame(3);
    EXPECT_EQ(enterCounts(k), (std::vector<int>{2, 1, 1}));
    EXPECT_FLOAT_EQ(k[0]->lastPercent, 0.3f);
    // Skipping spans enters only the one reached.
    timeline->stepToFrame(15);
    EXPECT_EQ(enterCounts(k), (std::vector<int>{2, 2, 1}));
    timeline->stepToFrame(30);
    EXPECT_EQ(enterCounts(k), (std::vector<int>{2, 2, 2}));
    // Two keyframes at one frame index: each entered once.
    std::vector<CountingFrame*> twins;
    // The span between the two keyframes at 5 has no length, so a search by frame alone could pass
    // over one or return to it. Stepping each frame twice shows that neither keyframe is entered
    // again when the frame stands still.
    Timeline* same = countingTimeline({0, 5, 5, 9}, twins);
    for (int frame = 0; frame <= 12; ++frame) {
        same->stepToFrame(frame);
        same->stepToFrame(frame);
    }
    EXPECT_EQ(enterCounts(twins), (std::vector<int>{1, 1, 1, 1}));
}

TEST_F(TimelinePlayTest, KeyframesOutOfOrderStillEndEverySearch) {
    std::vector<CountingFrame*> k;
    // No values are compared during these walks and jumps, since unsorted keyframes have no
    // meaningful span. What matters is that every search returns, forwards, backwards, below 0 and
    // at the largest int.
    Timeline* timeline = countingTimeline({20, 5, 10, 5, 30}, k);
    for (int frame = 0; frame <= 40; ++frame) timeline->stepToFrame(frame);
    for (int frame : {0, 7, 12, 25, 3, 40, -1, INT_MAX}) timeline->gotoFrame(frame);
    for (int frame = 40; frame >= 0; --frame) timeline->stepToFrame(frame);
    // Sorting puts them in order, keeping equal indexes as they were.
    timeline->sortFrames();
    // The two keyframes at index 5 are k[1] and k[3], and must keep that order: the sort has to be
    // stable.
    std::vector<Frame*> expected = {k[1], k[3], k[2], k[0], k[4]};
    EXPECT_EQ(std::vector<Frame*>(timeline->getFrames().begin(), timeline->getFrames().end()), expected);
}

TEST_F(TimelinePlayTest, InsertOutsideTheListAppendsAndRemoveLetsGo) {
    std::vector<CountingFrame*> k;
    Timeline* timeline = countingTimeline({0, 10}, k);
    CountingFrame* front = CountingFrame::create(0);
    CountingFrame* far = CountingFrame::create(20);
    CountingFrame* negative = CountingFrame::create(30);
    // Starting from {0, 10}, position 0 puts the new keyframe in front. Positions 99 and -1 are
    // both outside the list, so these two go to the end in the order of the calls, at places 3 and
    // 4.
    timeline->insertFrame(front, 0);
    timeline->insertFrame(far, 99);
    timeline->insertFrame(negative, -1);
    // A reference to the live list, which is why the size read after the removal below has
    // changed.
    const auto& frames = timeline->getFrames();
    ASSERT_EQ(frames.size(), 5);
    EXPECT_EQ(frames.at(0), front);
    EXPECT_EQ(frames.at(3), far);
    EXPECT_EQ(frames.at(4), negative);
    EXPECT_EQ(far->getTimeline(), timeline);

    timeline->stepToFrame(35);  // the last keyframe is current
    timeline->removeFrame(negative);
    EXPECT_EQ(negative->getTimeline(), nullptr);
    EXPECT_EQ(frames.size(), 4);
    // The timeline must not keep using the removed keyframe as its current one. Frame 36 is past
    // index 20, so the keyframe there takes over and is entered for the first time.
    timeline->stepToFrame(36);
    EXPECT_EQ(far->enters, 1);
    timeline->removeFrame(negative);  // not held: nothing
}

TEST_F(TimelinePlayTest, NodeGoesToEveryKeyframeAndClonesHaveNone) {
    std::vector<CountingFrame*> k;
    Timeline* timeline = countingTimeline({0, 10}, k);
    timeline->setActionTag(4);
    Node* node = Node::create();
    // Binding the timeline passes the node on to the keyframes it already holds.
    timeline->setNode(node);
    EXPECT_EQ(timeline->getNode(), node);
    for (CountingFrame* frame : k) EXPECT_EQ(frame->getNode(), node);
    // The copy is deep: it has keyframes of its own that point back to the copy. Node bindings are
    // left out, so a clone must be bound before it can move anything.
    Timeline* copy = timeline->clone();
    EXPECT_EQ(copy->getActionTag(), 4);
    ASSERT_EQ(copy->getFrames().size(), 2);
    EXPECT_NE(copy->getFrames().at(1), k[1]);
    EXPECT_EQ(copy->getFrames().at(1)->getFrameIndex(), 10u);
    EXPECT_EQ(copy->getFrames().at(1)->getNode(), nullptr);
    EXPECT_EQ(copy->getFrames().at(1)->getTimeline(), copy);
    EXPECT_EQ(copy->getNode(), nullptr);
}

TEST_F(TimelinePlayTest, TimeSpeedTwoAdvancesTwoFramesPerStep) {
    ActionTimeline* action = movingAction(60);
    // A step of 1/60 s is one frame at speed 1 and two at speed 2, so five steps reach frame 10,
    // where x is 10.
    action->setTimeSpeed(2);
    action->gotoFrameAndPlay(0);
    for (int i = 1; i <= 5; ++i) {
        action->step(1.0f / 60);
        EXPECT_EQ(action->getCurrentFrame(), 2 * i);
    }
    EXPECT_FLOAT_EQ(moved->getPositionX(), 10);
}

TEST_F(TimelinePlayTest, ALoopRestartsAtTheStartFrame) {
    ActionTimeline* action = movingAction(60);
    action->gotoFrameAndPlay(0);
    int highest = 0;
    int step = 0;
    // The first ten steps are exempt from the check for frame 0, because the play starts there and
    // the loop would otherwise end at once. The cap of 70 ends the test if the action never wraps.
    for (; step < 70 && (step < 10 || action->getCurrentFrame() != 0); ++step) {
        action->step(1.0f / 60);
        highest = std::max(highest, action->getCurrentFrame());
    }
    // The limits leave a little slack instead of fixing the exact step of the wrap. What is fixed
    // is that play comes close to the end and then lands on exactly 0.
    EXPECT_GE(highest, 59);
    EXPECT_LE(step, 62);
    EXPECT_EQ(action->getCurrentFrame(), 0);
    EXPECT_TRUE(action->isPlaying());
    EXPECT_FLOAT_EQ(moved->getPositionX(), 0);  // frame 0 applied again
    action->step(1.0f / 60);
    EXPECT_EQ(action->getCurrentFrame(), 1);
}

TEST_F(TimelinePlayTest, WithoutLoopItStopsAtTheEndOfTheRange) {
    ActionTimeline* action = movingAction(60);
    action->gotoFrameAndPlay(0, false);
    int last = 0;
    // The count of 80 only guards against an action that never stops.
    for (int i = 0; i < 80 && action->isPlaying(); ++i) {
        action->step(1.0f / 60);
        last = action->getCurrentFrame();
    }
    EXPECT_FALSE(action->isPlaying());
    // The action's frame may run past the end of the range, but x stays at 60 because the last
    // keyframe holds its value.
    EXPECT_GE(last, 60);
    EXPECT_EQ(action->getCurrentFrame(), last);
    EXPECT_FLOAT_EQ(moved->getPositionX(), 60);
    action->step(1.0f / 60);  // stepped on, nothing happens
    EXPECT_EQ(action->getCurrentFrame(), last);
    // Stopped does not mean done: the action reports itself unfinished, so it can be played again
    // later.
    EXPECT_FALSE(action->isDone());
}

TEST_F(TimelinePlayTest, RangesPauseAndCurrentFrame) {
    ActionTimeline* action = movingAction(60);
    // The arguments are start, end, current frame and loop.
    action->gotoFrameAndPlay(10, 20, 15, false);
    EXPECT_EQ(action->getStartFrame(), 10);
    EXPECT_EQ(action->getEndFrame(), 20);
    EXPECT_EQ(action->getCurrentFrame(), 15);
    EXPECT_FLOAT_EQ(moved->getPositionX(), 15);  // the jump applies
    // Frames 9 and 21 are one outside either end of the range 10 to 20. They are ignored rather
    // than clamped, so the current frame stays 15.
    action->setCurrentFrame(9);
    action->setCurrentFrame(21);
    EXPECT_EQ(action->getCurrentFrame(), 15);
    action->setCurrentFrame(18);
    EXPECT_EQ(action->getCurrentFrame(), 18);
    EXPECT_FLOAT_EQ(moved->getPositionX(), 15);  // applied at the next step only
    action->step(1.0f / 60);
    EXPECT_EQ(action->getCurrentFrame(), 19);
    EXPECT_NEAR(moved->getPositionX(), 19, 1e-3);

    // Frame 30 is outside the range played before, yet the jump is made and applied. While paused
    // a step changes nothing, and after resume the count goes on from 30.
    action->gotoFrameAndPause(30);
    EXPECT_FALSE(action->isPlaying());
    EXPECT_FLOAT_EQ(moved->getPositionX(), 30);
    action->step(1.0f / 60);
    EXPECT_EQ(action->getCurrentFrame(), 30);
    action->resume();
    action->step(1.0f / 60);
    EXPECT_EQ(action->getCurrentFrame(), 31);
}

TEST_F(TimelinePlayTest, TimelinesAreHeldOnceAndBoundByTagOverTheWholeTree) {
    Node* root = taggedNode(1);
    Node* child = Node::create();  // no tag: skipped, its children still visited
    Node* grandchild = taggedNode(2);
    Node* other = taggedNode(3);
    root->addChild(child);
    child->addChild(grandchild);
    root->addChild(other);
    ActionTimeline* action = ActionTimeline::create();
    Timeline* first = positionTimeline(1, 10, 10);
    Timeline* second = positionTimeline(2, 10, 10);
    Timeline* unbound = positionTimeline(9, 10, 10);
    action->addTimeline(first);
    // Adding the same timeline again is ignored; held twice, it would be stepped twice per frame.
    action->addTimeline(first);
    action->addTimeline(second);
    action->addTimeline(unbound);
    EXPECT_EQ(action->getTimelines().size(), 3);
    EXPECT_EQ(first->getActionTimeline(), action);
    // Running the action starts it with root as target, and that binds the timelines: tag 1
    // matches the root itself, tag 2 a node two levels down, and tag 9 nothing.
    root->runAction(action);
    EXPECT_EQ(first->getNode(), root);
    EXPECT_EQ(second->getNode(), grandchild);
    EXPECT_EQ(unbound->getNode(), nullptr);

    action->removeTimeline(second);
    EXPECT_EQ(second->getActionTimeline(), nullptr);
    EXPECT_EQ(action->getTimelines().size(), 2);
    // Removing a timeline that is no longer held leaves the others alone.
    action->removeTimeline(second);
    EXPECT_EQ(action->getTimelines().size(), 2);

    std::vector<Node*> visited;
    // The visit is depth first: the node itself, then each child with its whole subtree before the
    // next sibling.
    foreachNodeDescendant(root, [&visited](Node* node) { visited.push_back(node); });
    EXPECT_EQ(visited, (std::vector<Node*>{root, child, grandchild, other}));
    root->stopAllActions();
}

TEST_F(TimelinePlayTest, ClonesCarryNoPlayStateNorCallback) {
    ActionTimeline* action = movingAction(60);
    auto* event = EventFrame::create();
    Timeline* events = Timeline::create();
    events->setActionTag(1);
    events->addFrame(event);
    action->addTimeline(events);
    action->setTimeSpeed(1.5f);
    int heard = 0;
    action->setFrameEventCallFunc([&heard](Frame*) { ++heard; });
    // Puts the original into a playing state with a range of its own, so the checks on the clone
    // can tell copied state from defaults.
    action->gotoFrameAndPlay(5, 30, true);

    ActionTimeline* copy = action->clone();
    EXPECT_EQ(copy->getDuration(), 60);
    EXPECT_FLOAT_EQ(copy->getTimeSpeed(), 1.5f);
    EXPECT_FALSE(copy->isPlaying());
    EXPECT_EQ(copy->getStartFrame(), 0);
    EXPECT_EQ(copy->getEndFrame(), 0);
    ASSERT_EQ(copy->getTimelines().size(), 2);
    for (Timeline* timeline : copy->getTimelines()) {
        EXPECT_FALSE(action->getTimelines().contains(timeline));
        EXPECT_EQ(timeline->getNode(), nullptr);
        EXPECT_EQ(timeline->getActionTimeline(), copy);
    }
    // An action timeline has no reverse, so callers must expect null here.
    EXPECT_EQ(copy->reverse(), nullptr);
    // The original may already have raised its event, so the count is compared with this value and
    // not with 0.
    const int before = heard;
    Node* other = taggedNode(1);
    // The clone's timelines are unbound, so it needs a start of its own on a tree with matching
    // tags.
    copy->startWithTarget(other);
    copy->gotoFrameAndPlay(0);
    copy->step(1.0f / 60);
    EXPECT_EQ(heard, before);
}

TEST_F(TimelinePlayTest, AnEventAtTheEndOfARangeFiresOnce) {
    ActionTimeline* action = movingAction(10);
    Timeline* events = Timeline::create();
    events->setActionTag(1);
    auto* early = EventFrame::create();
    early->setEvent("early");
    auto* end = EventFrame::create();
    end->setEvent("end");
    end->setFrameIndex(10);
    events->addFrame(early);
    events->addFrame(end);
    action->addTimeline(events);
    // movingAction has already started the action, so it is started again to bind the timeline
    // added since.
    action->startWithTarget(root);
    std::vector<std::string> heard;
    // The cast relies on only event keyframes raising this callback; the position keyframes in the
    // same action do not.
    action->setFrameEventCallFunc([&heard](Frame* frame) { heard.push_back(static_cast<EventFrame*>(frame)->getEvent()); });
    action->gotoFrameAndPlay(0, false);
    int steps = 0;
    for (; action->isPlaying() && steps < 100; ++steps) action->step(1.0f / 60);
    // Frame 10 is the end of the range but not the step at which play stops: at least one more
    // step follows. The event at 10 must not be raised again by it.
    EXPECT_GE(steps, 11);
    EXPECT_EQ(heard, (std::vector<std::string>{"early", "end"}));
    // Played again: each once more.
    action->gotoFrameAndPlay(0, false);
    while (action->isPlaying()) action->step(1.0f / 60);
    EXPECT_EQ(heard, (std::vector<std::string>{"early", "end", "early", "end"}));
}

// A looping 60-frame action whose only timeline holds event keyframes, played from frame 0
// for two passes: each event is raised once a pass, at the frame it stands at.
TEST_F(TimelinePlayTest, EventsFireOnceEachPassAtTheirFrame) {
    struct Case {
        float speed;
        int steps;  // of 1/60 s: two passes of the 60 frames
        std::vector<unsigned> eventFrames;
        std::vector<int> heardAt;  // the action's frame at each call
    };
    // Speed times steps is 120 frames in every row, for example 0.5 * 240 or 3 * 40. At speed 3
    // the frames go 30, 33, so an event at 31 is raised at 33, once in each pass.
    const Case cases[] = {
        {1, 120, {30}, {30, 30}},
        {1, 120, {0}, {0, 0}},
        {1, 120, {10, 50}, {10, 50, 10, 50}},
        {0.5f, 240, {30}, {30, 30}},  // every frame stepped twice
        {2, 60, {30}, {30, 30}},
        {3, 40, {31}, {33, 33}},  // stepped over: raised at the first frame past it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "speed " << c.speed << ", first event at " << c.eventFrames[0]);
        Node* target = taggedNode(1);
        ActionTimeline* action = ActionTimeline::create();
        action->setDuration(60);
        action->setTimeSpeed(c.speed);
        Timeline* events = Timeline::create();
        events->setActionTag(1);
        for (unsigned index : c.eventFrames) {
            auto* event = EventFrame::create();
            event->setFrameIndex(index);
            events->addFrame(event);
        }
        action->addTimeline(events);
        action->startWithTarget(target);
        std::vector<int> heardAt;
        // Set before play begins, so that an event at frame 0 is heard in the first pass too. It
        // records the action's frame at the moment of the call, which shows when an event came and
        // not just how often.
        action->setFrameEventCallFunc([&heardAt, action](Frame*) { heardAt.push_back(action->getCurrentFrame()); });
        action->gotoFrameAndPlay(0, true);
        for (int i = 0; i < c.steps; ++i) action->step(1.0f / 60);
        EXPECT_EQ(heardAt, c.heardAt);
    }
}

// Entered ahead of its frame (the first keyframe shows from frame 0 on), an event keyframe
// raises nothing until its frame is reached, by a step or a jump.
TEST_F(TimelinePlayTest, AnEventAheadOfItsFrameWaitsForIt) {
    ActionTimeline* action = ActionTimeline::create();
    action->setDuration(60);
    // This timeline has no tag and the action is never started on a node, so the jumps work, and
    // raise events, without any binding.
    Timeline* events = Timeline::create();
    auto* event = EventFrame::create();
    event->setFrameIndex(30);
    events->addFrame(event);
    action->addTimeline(events);
    int heard = 0;
    action->setFrameEventCallFunc([&heard](Frame*) { ++heard; });
    action->gotoFrameAndPause(0);
    EXPECT_EQ(heard, 0);
    // Already the current keyframe although it has been silent so far: being entered and being
    // raised are separate.
    EXPECT_EQ(events->getCurrentKeyFrame(), event);
    action->gotoFrameAndPause(10);
    EXPECT_EQ(heard, 0);
    action->gotoFrameAndPause(30);
    EXPECT_EQ(heard, 1);
    action->gotoFrameAndPause(45);  // a jump that changes nothing
    EXPECT_EQ(heard, 1);
    // Going back before frame 30 arms the event again, so the next jump past it raises it a second
    // time without landing on 30 itself.
    action->gotoFrameAndPause(5);
    action->gotoFrameAndPause(50);
    EXPECT_EQ(heard, 2);
}

// Property keyframes show the same values on every frame of two passes: the first
// keyframe's from frame 0 on, the tween between, the last one's after it.
TEST_F(TimelinePlayTest, PropertyKeyframesShowTheirValuesOnEveryFrameOfALoop) {
    Node* target = taggedNode(1);
    ActionTimeline* action = ActionTimeline::create();
    action->setDuration(60);
    Timeline* positions = Timeline::create();
    positions->setActionTag(1);
    // From x 10 at frame 10 to x 50 at frame 30 is 40 units in 20 frames, or 2 per frame. At frame
    // 20 the expected value is therefore 10 + 2 * 10 = 30.
    for (auto [index, x] : {std::pair<unsigned, float>{10, 10}, {30, 50}}) {
        auto* frame = PositionFrame::create();
        frame->setFrameIndex(index);
        frame->setPosition(Vec2(x, 0));
        positions->addFrame(frame);
    }
    Timeline* visible = Timeline::create();
    visible->setActionTag(1);
    auto* hide = VisibleFrame::create();
    hide->setFrameIndex(40);
    hide->setVisible(false);
    visible->addFrame(hide);
    action->addTimeline(positions);
    action->addTimeline(visible);
    action->startWithTarget(target);
    action->gotoFrameAndPlay(0, true);
    for (int i = 0; i < 120; ++i) {
        // Values are read before the step, so they belong to the frame last applied, and frame 0
        // is checked as well.
        const int frame = action->getCurrentFrame();
        const float x = frame < 10 ? 10 : frame < 30 ? 10 + 2 * float(frame - 10) : 50;
        EXPECT_NEAR(target->getPositionX(), x, 1e-3) << "frame " << frame;
        EXPECT_FALSE(target->isVisible()) << "frame " << frame;  // the only keyframe shows from frame 0
        action->step(1.0f / 60);
    }
}

TEST_F(TimelinePlayTest, EventsFireWhetherOrNotTheirTagNamesANode) {
    // Tag 1 is the moved node; tag 99 names no node of the tree.
    for (int tag : {1, 99}) {
        SCOPED_TRACE(tag);
        // Builds a new tree for each tag, so nothing is carried over from the first pass.
        ActionTimeline* action = movingAction(10);
        Timeline* events = Timeline::create();
        events->setActionTag(tag);
        auto* start = EventFrame::create();
        start->setEvent("start");
        auto* middle = EventFrame::create();
        middle->setEvent("middle");
        middle->setFrameIndex(5);
        auto* late = EventFrame::create();  // past the range played: "middle" is entered once
        late->setEvent("late");
        late->setFrameIndex(20);
        events->addFrame(start);
        events->addFrame(middle);
        events->addFrame(late);
        action->addTimeline(events);
        action->startWithTarget(root);
        // An unmatched tag leaves the timeline without a node, and the events below must still
        // arrive.
        EXPECT_EQ(events->getNode(), tag == 1 ? moved : nullptr);
        std::vector<std::string> heard;
        action->setFrameEventCallFunc([&heard](Frame* frame) { heard.push_back(static_cast<EventFrame*>(frame)->getEvent()); });
        // The range ends at 8, short of the keyframe at 20. The frames after 5 therefore lie in an
        // open span, unlike in the test where the last event closes the range.
        action->gotoFrameAndPlay(0, 8, false);
        while (action->isPlaying()) action->step(1.0f / 60);
        EXPECT_EQ(heard, (std::vector<std::string>{"start", "middle"}));
    }
}

TEST_F(TimelinePlayTest, CallbacksMayTakeTimelinesAwayOrStopTheAction) {
    ActionTimeline* action = movingAction(30);
    Timeline* events = Timeline::create();
    events->setActionTag(1);
    auto* event = EventFrame::create();
    event->setFrameIndex(2);
    events->addFrame(event);
    action->addTimeline(events);
    root->runAction(action);
    // The root is in no running scene: its actions start paused.
    Director::getInstance()->getActionManager()->resumeTarget(root);
    int calls = 0;
    // The callback runs from inside the step, so both the list of timelines being walked and the
    // action itself change underneath it. The step has to survive losing either one.
    action->setFrameEventCallFunc([this, action, events, &calls](Frame*) {
        ++calls;
        action->removeTimeline(events);
        root->stopAllActions();  // releases the action while it steps
    });
    action->gotoFrameAndPlay(0);
    // Driven through the manager, because only an action it runs can be released by
    // stopAllActions. The event is at frame 2; the remaining updates show that nothing is left
    // running, and the test does not touch the action afterwards.
    for (int i = 0; i < 4; ++i) Director::getInstance()->getActionManager()->update(1.0f / 60);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(root->getNumberOfRunningActions(), 0);
}

TEST_F(TimelinePlayTest, BadSpeedsAndDurationsGiveDefinedResults) {
    {
        SCOPED_TRACE("negative speed stays at the start");
        ActionTimeline* action = movingAction(60);
        // Each step would lead three frames below 0. The frame is held at 0 and the play goes on
        // instead of stopping.
        action->setTimeSpeed(-3);
        action->gotoFrameAndPlay(0);
        for (int i = 0; i < 10; ++i) action->step(1.0f / 60);
        EXPECT_EQ(action->getCurrentFrame(), 0);
        EXPECT_TRUE(action->isPlaying());
    }
    {
        SCOPED_TRACE("speeds that are not numbers are ignored");
        ActionTimeline* action = movingAction(60);
        // Both values are rejected and the speed in force stays, here the default of 1.
        action->setTimeSpeed(std::numeric_limits<float>::quiet_NaN());
        action->setTimeSpeed(std::numeric_limits<float>::infinity());
        EXPECT_FLOAT_EQ(action->getTimeSpeed(), 1);
    }
    {
        SCOPED_TRACE("a huge speed loops without overflowing the frame");
        ActionTimeline* action = movingAction(60);
        // Still a finite float, so it is accepted, but one second at this speed gives a frame far
        // beyond an int. The frame is held at INT_MAX, and because the play is not looped it stops
        // there.
        action->setTimeSpeed(3e38f);
        action->gotoFrameAndPlay(0, false);
        action->step(1.0f);
        EXPECT_FALSE(action->isPlaying());
        EXPECT_EQ(action->getCurrentFrame(), INT_MAX);
    }
    {
        SCOPED_TRACE("a negative duration never steps");
        ActionTimeline* action = movingAction(60);
        // Stored as 0, which leaves a range with no frames to step through, even though the
        // position timeline still reaches frame 60.
        action->setDuration(-5);
        EXPECT_EQ(action->getDuration(), 0);
        action->gotoFrameAndPlay(0);
        action->step(1.0f / 60);
        EXPECT_EQ(action->getCurrentFrame(), 0);
    }
    {
        SCOPED_TRACE("keyframes at huge indexes");
        std::vector<CountingFrame*> k;
        // Both later indexes are above INT_MAX, so no non-negative frame reaches them. As 32-bit
        // unsigned values, -2 is 4294967294, which falls between the last two keyframes, and -1 is
        // 4294967295, exactly the last one. That is how both get entered.
        Timeline* timeline = countingTimeline({0, 4000000000u, 4294967295u}, k);
        for (int frame : {0, 1, INT_MAX, -2, -1}) timeline->stepToFrame(frame);
        for (int frame : {INT_MAX, 0, -1}) timeline->gotoFrame(frame);
        EXPECT_GE(k[2]->enters, 1);
        EXPECT_GE(k[1]->enters, 1);
    }
}

}  // namespace
}  // namespace stage::test
