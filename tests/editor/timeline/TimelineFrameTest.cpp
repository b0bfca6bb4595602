// Keyframes: what entering and applying set on the node, tweening, cloning, and the
// kinds without a node.
#include <functional>
#include <vector>

#include "TimelineTestSupport.h"
#include "stage/editor/timeline/Frame.h"
#include "stage/editor/timeline/Timeline.h"

namespace stage::test {
namespace {

using namespace editor::timeline;

using TimelineFrameTest = TimelineTest;

// Drives keyframes by hand, without a timeline: setNode, then onEnter with the next keyframe, then
// apply with the fraction of the way to it.
TEST_F(TimelineFrameTest, RotationTweensToTheNextKeyframeOnlyWithTween) {
    for (bool tween : {true, false}) {
        SCOPED_TRACE(tween);
        Node* node = Node::create();
        RotationFrame* from = RotationFrame::create();
        RotationFrame* to = RotationFrame::create();
        from->setRotation(10);
        to->setRotation(30);
        from->setTween(tween);
        from->setNode(node);
        from->onEnter(to);
        // Entering sets the keyframe's own value whether or not it tweens.
        EXPECT_FLOAT_EQ(node->getRotation(), 10);
        from->apply(0.5f);
        // Halfway is 10 + 0.5 x (30 - 10) = 20; without tween the entered 10 stays.
        EXPECT_FLOAT_EQ(node->getRotation(), tween ? 20 : 10);
    }
}

TEST_F(TimelineFrameTest, ApplyAtZeroChangesNothing) {
    Node* node = Node::create();
    PositionFrame* from = PositionFrame::create();
    PositionFrame* to = PositionFrame::create();
    from->setPosition(Vec2(0, 0));
    to->setPosition(Vec2(10, 20));
    from->setNode(node);
    from->onEnter(to);
    node->setPosition(Vec2(5, 5));  // moved by someone else meanwhile
    from->apply(0);
    EXPECT_EQ(node->getPosition(), Vec2(5, 5));
    // The tween starts from the keyframe's own value, not from where the node is now: (0, 0) + 0.5
    // x (10, 20) = (5, 10). Starting from the moved node would give (10, 15).
    from->apply(0.5f);
    EXPECT_EQ(node->getPosition(), Vec2(5, 10));
}

TEST_F(TimelineFrameTest, ColorComponentsAreTruncated) {
    Node* node = Node::create();
    ColorFrame* from = ColorFrame::create();
    ColorFrame* to = ColorFrame::create();
    from->setAlpha(255);
    to->setAlpha(0);
    from->setColor(Color3B(0, 100, 255));
    to->setColor(Color3B(255, 101, 0));
    from->setNode(node);
    from->onEnter(to);
    EXPECT_EQ(node->getOpacity(), 255);
    // With both cascades on, the node's colour and opacity carry over to its children.
    EXPECT_TRUE(node->isCascadeColorEnabled());
    EXPECT_TRUE(node->isCascadeOpacityEnabled());
    from->apply(0.5f);
    EXPECT_EQ(node->getOpacity(), 127);  // 127.5
    // Red and blue both reach 127.5 and green 100 + 0.5 x 1 = 100.5; rounding to nearest would
    // turn green into 101.
    EXPECT_EQ(node->getColor(), Color3B(127, 100, 127));
}

TEST_F(TimelineFrameTest, EachTweeningKindSetsItsPropertiesWhenEnteredAndBetween) {
    struct Case {
        const char* name;
        std::function<Frame*(float)> make;  // the keyframe of value v
        std::function<float(Node*)> read;
    };
    // Each maker gives the second component twice the first, and each reader returns the second,
    // so a kind that used the first value for both would fail.
    const std::vector<Case> cases = {
        {"skew", [](float v) { auto* f = SkewFrame::create(); f->setSkewX(v); f->setSkewY(2 * v); return f; },
         [](Node* n) { return n->getSkewY(); }},
        {"rotation skew",
         [](float v) { auto* f = RotationSkewFrame::create(); f->setSkewX(v); f->setSkewY(2 * v); return f; },
         [](Node* n) { return n->getRotationSkewY(); }},
        {"scale", [](float v) { auto* f = ScaleFrame::create(); f->setScaleX(v); f->setScaleY(2 * v); return f; },
         [](Node* n) { return n->getScaleY(); }},
        {"position", [](float v) { auto* f = PositionFrame::create(); f->setPosition(Vec2(v, 2 * v)); return f; },
         [](Node* n) { return n->getPositionY(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* node = Node::create();
        // Value 1 puts 2 in the component that is read, and the next keyframe's value 3 puts 6
        // there.
        Frame* from = c.make(1);
        from->setNode(node);
        from->onEnter(c.make(3));
        EXPECT_FLOAT_EQ(c.read(node), 2);
        from->apply(0.25f);
        EXPECT_FLOAT_EQ(c.read(node), 3);  // 2 + 0.25 x (6 - 2)
    }
}

TEST_F(TimelineFrameTest, SettingKindsSetTheirValue) {
    Node* node = Node::create();
    auto* visible = VisibleFrame::create();
    visible->setVisible(false);
    auto* anchor = AnchorPointFrame::create();
    anchor->setAnchorPoint(Vec2(0, 1));
    auto* zOrder = ZOrderFrame::create();
    zOrder->setZOrder(7);
    // The vector's element type is spelled out because a braced list of three different pointer
    // types has no common type to deduce.
    for (Frame* frame : std::vector<Frame*>{visible, anchor, zOrder}) {
        frame->setNode(node);
        // These kinds take their value on entering and need no later keyframe, so each one stands
        // in as its own next.
        frame->onEnter(frame);
    }
    EXPECT_FALSE(node->isVisible());
    EXPECT_EQ(node->getAnchorPoint(), Vec2(0, 1));
    EXPECT_EQ(node->getLocalZOrder(), 7);
}

TEST_F(TimelineFrameTest, TextureFrameUsesACachedFrameOrLoadsTheFile) {
    // The three sizes tell the sources apart: the sheet is 8 x 8, the cached frame 6 x 4 and the
    // separate file 3 x 5.
    const std::string sheet = writeImage("sheet.png", 8, 8);
    SpriteFrame* cached = SpriteFrame::create(sheet, Rect(0, 0, 6, 4));
    ASSERT_NE(cached, nullptr);
    // The cache is shared by the whole process; the fixture's TearDown empties it, so this name
    // does not reach later tests.
    SpriteFrameCache::getInstance()->addSpriteFrame(cached, "cached.png");
    const std::string file = writeImage("file.png", 3, 5);

    Sprite* sprite = Sprite::create();
    TextureFrame* frame = TextureFrame::create();
    frame->setNode(sprite);
    frame->setTextureName("cached.png");
    frame->onEnter(frame);
    // The size is that of the frame's rectangle, not of the 8 x 8 sheet, which shows that the
    // cached frame was used.
    EXPECT_TRUE(sprite->getContentSize().equals(Size(6, 4)));
    // This is a full path under which no frame was cached, so the keyframe has to load the image
    // itself.
    frame->setTextureName(file);
    frame->onEnter(frame);
    // A fatal check, because the next line dereferences the texture.
    ASSERT_NE(sprite->getTexture(), nullptr);
    EXPECT_EQ(sprite->getTexture()->getPixelsWide(), 3);

    // Not a sprite: nothing happens.
    Node* node = Node::create();
    // There is no expectation here: the test passes if entering on a plain node returns normally.
    TextureFrame* onNode = TextureFrame::create();
    onNode->setTextureName(file);
    onNode->setNode(node);
    onNode->onEnter(onNode);
}

TEST_F(TimelineFrameTest, EveryKindWithoutANodeDoesNothing) {
    const std::vector<Frame*> kinds = {VisibleFrame::create(),    TextureFrame::create(),   RotationFrame::create(),
                                       SkewFrame::create(),       RotationSkewFrame::create(), PositionFrame::create(),
                                       ScaleFrame::create(),      AnchorPointFrame::create(), InnerActionFrame::create(),
                                       ColorFrame::create(),      EventFrame::create(),     ZOrderFrame::create()};
    for (Frame* frame : kinds) {
        frame->onEnter(frame);
        frame->apply(0.5f);
        frame->emitEvent();  // no timeline either
    }
    // This counts the list above and nothing else, so a new keyframe kind must be added there by
    // hand to be covered.
    EXPECT_EQ(kinds.size(), 12u);
}

TEST_F(TimelineFrameTest, ClonesKeepValuesIndexAndTweenButNoNodeOrTimeline) {
    Node* node = Node::create();
    Timeline* timeline = Timeline::create();
    auto* color = ColorFrame::create();
    color->setAlpha(9);
    color->setColor(Color3B(1, 2, 3));
    auto* event = EventFrame::create();
    event->setEvent("hit");
    auto* inner = InnerActionFrame::create();
    inner->setInnerActionType(2);
    inner->setStartFrameIndex(4);
    auto* texture = TextureFrame::create();
    texture->setTextureName("a.png");
    auto* rotationSkew = RotationSkewFrame::create();
    rotationSkew->setSkewX(3);
    rotationSkew->setSkewY(4);
    unsigned index = 3;
    for (Frame* frame : std::vector<Frame*>{color, event, inner, texture, rotationSkew}) {
        // Indexes are handed out in rising order, 3 to 7, and the loop over getFrames() below
        // relies on meeting the frames in that order.
        frame->setFrameIndex(index++);
        // Keyframes tween unless told otherwise, so a clone that lost this setting would show up
        // as true.
        frame->setTween(false);
        timeline->addFrame(frame);
    }
    // The timeline passes the node on to its keyframes, so a null node in a copy shows that the
    // clone left it out.
    timeline->setNode(node);
    index = 3;
    for (Frame* frame : timeline->getFrames()) {
        Frame* copy = frame->clone();
        // Dereferencing makes typeid look at the object's real class; on the pointers it would
        // compare Frame* with itself and always match.
        EXPECT_EQ(typeid(*copy), typeid(*frame));
        EXPECT_EQ(copy->getFrameIndex(), index++);
        EXPECT_FALSE(copy->isTween());
        EXPECT_EQ(copy->getNode(), nullptr);
        EXPECT_EQ(copy->getTimeline(), nullptr);
    }
    auto* colorCopy = static_cast<ColorFrame*>(color->clone());
    EXPECT_EQ(colorCopy->getAlpha(), 9);
    EXPECT_EQ(colorCopy->getColor(), Color3B(1, 2, 3));
    EXPECT_EQ(static_cast<EventFrame*>(event->clone())->getEvent(), "hit");
    auto* innerCopy = static_cast<InnerActionFrame*>(inner->clone());
    EXPECT_EQ(innerCopy->getInnerActionType(), 2);
    EXPECT_EQ(innerCopy->getStartFrameIndex(), 4);
    EXPECT_EQ(static_cast<TextureFrame*>(texture->clone())->getTextureName(), "a.png");
    auto* skewCopy = static_cast<RotationSkewFrame*>(rotationSkew->clone());
    EXPECT_FLOAT_EQ(skewCopy->getSkewX(), 3);
    EXPECT_FLOAT_EQ(skewCopy->getSkewY(), 4);
}

TEST_F(TimelineFrameTest, EventFramesReachTheActionsCallback) {
    ActionTimeline* action = ActionTimeline::create();
    Timeline* timeline = Timeline::create();
    auto* event = EventFrame::create();
    event->setEvent("boom");
    timeline->addFrame(event);
    // An event travels from the keyframe through its timeline to the action, so both links must
    // exist before it is entered.
    action->addTimeline(timeline);
    timeline->setNode(Node::create());
    std::vector<std::string> heard;
    // The cast is unchecked; it holds because the timeline's single keyframe is an EventFrame.
    action->setFrameEventCallFunc([&heard](Frame* frame) { heard.push_back(static_cast<EventFrame*>(frame)->getEvent()); });
    event->onEnter(event);
    action->clearFrameEventCallFunc();
    // No callback is set by now, so this second entry adds nothing and `heard` keeps one "boom".
    event->onEnter(event);
    EXPECT_EQ(heard, std::vector<std::string>{"boom"});
}

TEST_F(TimelineFrameTest, KeyframesAndTimelinesHoldTheirNode) {
    Node* node = Node::create();
    Timeline* timeline = Timeline::create();
    RotationFrame* frame = RotationFrame::create();
    timeline->addFrame(frame);
    timeline->setNode(node);
    EXPECT_EQ(node->getReferenceCount(), 3u);  // the pool, the timeline and the keyframe
    Node* other = Node::create();
    timeline->setNode(other);
    // The timeline and the keyframe have both let go, which leaves the pool's reference.
    EXPECT_EQ(node->getReferenceCount(), 1u);
    // Without this the timeline would go with the pool, and its keyframe with it.
    timeline->retain();
    // Clearing the pool drops the last reference to `node`, so that pointer must not be used from
    // here on. `other` lives on through its two holders.
    PoolManager::getInstance()->getCurrentPool()->clear();
    // Only the timeline and its keyframe hold the node now; entering still reaches it.
    frame->setRotation(15);
    timeline->gotoFrame(0);
    // The node is reached through the timeline, and gotoFrame(0) has entered the keyframe with its
    // new rotation.
    EXPECT_FLOAT_EQ(timeline->getNode()->getRotation(), 15);
    // Keeps `other` alive to be counted: it goes from 2 to 3 here, and releasing the timeline
    // takes away its own reference and the keyframe's, leaving 1.
    other->retain();
    timeline->release();
    EXPECT_EQ(other->getReferenceCount(), 1u);
    other->release();
}

}  // namespace
}  // namespace stage::test
