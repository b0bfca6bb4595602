/*
 * Drives a control button through its setters, through simulated touches and through pixels read
 * back after drawing. The fixture builds a button of known size in the scene and registers a
 * recorder on it, so what the button sends ends up as text in a shared log that the tests compare
 * with expected sequences. Tests that reuse one button for several cases clear the log before each
 * case and rely on the previous one leaving the button idle. Layout checks come first, then
 * per-state titles and backgrounds, touch handling, zooming, drawing, and finally buttons created
 * from missing or unsuitable parts.
 */
#include "stage/extension/ControlButton.h"
#include "stage/extension/Scale9Sprite.h"
#include "stage/text/Label.h"
#include "ControlTestSupport.h"
#include "ui/WidgetDrawingTest.h"

#include <gtest/gtest.h>

namespace stage::test {
namespace {

using extension::ControlButton;
using extension::Scale9Sprite;
using State = extension::Control::State;

// Red is the default background and blue the highlighted one, so the colour of a pixel tells which
// state's sprite was drawn.
const Color4B kButtonRed(255, 0, 0, 255);
const Color4B kButtonBlue(0, 0, 255, 255);

// GoogleTest builds a new fixture for each test, so the log starts empty and no registration
// carries over from another test.
class ControlButtonTest : public WidgetDrawingTest {
protected:
    // The frame is only 4 x 4, far smaller than the buttons, so the larger sizes the tests expect
    // must come from the button's layout and not from the image.
    static Scale9Sprite* background(Color4B color = kButtonRed) {
        return Scale9Sprite::createWithSpriteFrame(SolidFrames::make(4, 4, color));
    }
    // A 116 x 24 button (title 100 x 20) centred on (8, 8) of the scene, logging its events.
    ControlButton* button() {
        ControlButton* b = ControlButton::create(FixedTitle::create(Size(100, 20)), background());
        b->setPosition(Vec2(8, 8));
        scene->addChild(b);
        listen(b);
        return b;
    }
    // 511 is binary 111111111, the nine lowest event bits, so one registration covers the event
    // values 1 to 256. The cast is needed because the value is a combination of bits. Each event
    // then adds an entry such as "e:1" to the log.
    void listen(extension::Control* control) {
        control->addTargetWithActionForControlEvents(&recorder, STAGE_CONTROL_SELECTOR(EventRecorder::onEvent),
                                                     static_cast<EventType>(511));
    }
    // Declared before the recorder, which keeps a pointer to it: members are built in declaration
    // order and destroyed in reverse, so the log outlives its writer.
    std::vector<std::string> log;
    EventRecorder recorder{&log};
};

TEST_F(ControlButtonTest, TheTitlePlusMarginsSizesTheButtonAndItsBackground) {
    ControlButton* b = button();
    EXPECT_TRUE(b->doesAdjustBackgroundImage());
    EXPECT_EQ(b->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_FALSE(b->isIgnoreAnchorPointForPosition());
    // The margins count on both sides: 100 + 2 * 8 = 116 wide and 20 + 2 * 2 = 24 high. Title and
    // background are then both centred at half of that, (58, 12).
    EXPECT_TRUE(b->getContentSize().equals(Size(116, 24)));
    EXPECT_TRUE(b->getBackgroundSprite()->getContentSize().equals(Size(116, 24)));
    EXPECT_EQ(b->getTitleLabel()->getPosition(), Vec2(58, 12));
    EXPECT_EQ(b->getBackgroundSprite()->getPosition(), Vec2(58, 12));
    EXPECT_TRUE(b->getTitleLabel()->isVisible());
    EXPECT_EQ(b->getTitleLabel()->getLocalZOrder(), 1);
    EXPECT_EQ(b->getHorizontalOrigin(), 8);
    EXPECT_EQ(b->getVerticalMargin(), 2);

    b->setMargins(4, 6);
    EXPECT_EQ(b->getHorizontalOrigin(), 4);
    EXPECT_EQ(b->getVerticalMargin(), 6);
    // The new margins take effect at once: 100 + 2 * 4 = 108 and 20 + 2 * 6 = 32.
    EXPECT_TRUE(b->getContentSize().equals(Size(108, 32)));
}

TEST_F(ControlButtonTest, APreferredSizeReachesEveryBackgroundAndStopsAdjusting) {
    ControlButton* b = button();
    Scale9Sprite* highlighted = background(kButtonBlue);
    b->setBackgroundSpriteForState(highlighted, State::HIGHLIGHTED);
    // The sprites for both states are already in place here, so this call has to update existing
    // entries, including the highlighted one that is not showing.
    b->setPreferredSize(Size(200, 50));
    EXPECT_FALSE(b->doesAdjustBackgroundImage());
    EXPECT_TRUE(highlighted->getPreferredSize().equals(Size(200, 50)));
    EXPECT_TRUE(b->getBackgroundSpriteForState(State::NORMAL)->getPreferredSize().equals(Size(200, 50)));
    EXPECT_TRUE(b->getContentSize().equals(Size(200, 50)));
    // A background set later takes the preferred size too.
    Scale9Sprite* disabled = background();
    b->setBackgroundSpriteForState(disabled, State::DISABLED);
    EXPECT_TRUE(disabled->getPreferredSize().equals(Size(200, 50)));

    // A zero size withdraws the preference: the button adjusts its background again and returns to
    // title plus margins, 116 x 24.
    b->setPreferredSize(Size::ZERO);
    EXPECT_TRUE(b->doesAdjustBackgroundImage());
    EXPECT_TRUE(b->getContentSize().equals(Size(116, 24)));
}

TEST_F(ControlButtonTest, StatesFallBackToNormal) {
    ControlButton* b = ControlButton::create("Play", "DejaVu Sans", 14);
    ASSERT_NE(b, nullptr);
    // Running, so that its zoom actions go with the scene.
    scene->addChild(b);
    EXPECT_EQ(b->getTitleForState(State::NORMAL), "Play");
    EXPECT_EQ(b->getTitleForState(State::HIGHLIGHTED), "Play");
    EXPECT_EQ(b->getTitleColorForState(State::DISABLED), Color3B::WHITE);
    // The fallback hands out the very same label object, not a copy, which is why changing it
    // through one state is seen through the other.
    EXPECT_EQ(b->getTitleLabelForState(State::DISABLED), b->getTitleLabelForState(State::NORMAL));
    EXPECT_EQ(b->getTitleTTFForState(State::HIGHLIGHTED), "DejaVu Sans");
    EXPECT_EQ(b->getTitleTTFSizeForState(State::NORMAL), 14);
    EXPECT_EQ(b->getTitleBMFontForState(State::NORMAL), "");
    // The highlighted state has no label of its own yet, so the size lands on the shared normal
    // label and reads back as 20 there.
    b->setTitleTTFSizeForState(20, State::HIGHLIGHTED);
    EXPECT_EQ(b->getTitleTTFSizeForState(State::NORMAL), 20);

    // Per-state entries show with their state.
    b->setTitleForState("Go", State::HIGHLIGHTED);
    b->setTitleColorForState(Color3B(255, 0, 0), State::HIGHLIGHTED);
    // Entries for a state that is not current only show after the switch, so the label text and
    // colour are checked after highlighting.
    b->setHighlighted(true);
    EXPECT_EQ(b->getState(), State::HIGHLIGHTED);
    EXPECT_EQ(b->getCurrentTitle(), "Go");
    EXPECT_EQ(b->getCurrentTitleColor(), Color3B(255, 0, 0));
    EXPECT_EQ(static_cast<Label*>(b->getTitleLabel())->getString(), "Go");
    EXPECT_EQ(b->getTitleLabel()->getColor(), Color3B(255, 0, 0));
    b->setHighlighted(false);
    EXPECT_EQ(b->getCurrentTitle(), "Play");

    // An empty title removes the entry; the label keeps the text it showed.
    b->setTitleForState("", State::NORMAL);
    // Normal is the state the others fall back to, so with its entry gone there is nothing left to
    // answer with but an empty string.
    EXPECT_EQ(b->getTitleForState(State::NORMAL), "");
    EXPECT_EQ(b->getCurrentTitle(), "");
    EXPECT_EQ(static_cast<Label*>(b->getTitleLabel())->getString(), "Play");

    // A label per state: the other one stays a hidden child.
    FixedTitle* other = FixedTitle::create(Size(10, 4), "other");
    b->setTitleLabelForState(other, State::HIGHLIGHTED);
    EXPECT_EQ(other->getParent(), b);
    EXPECT_FALSE(other->isVisible());
    // Now that this state has its own label, a FixedTitle, the font queries answer for that label
    // with an empty name and size 0. They no longer fall back to the normal label's "DejaVu Sans"
    // and 20.
    EXPECT_EQ(b->getTitleTTFForState(State::HIGHLIGHTED), "");
    EXPECT_EQ(b->getTitleTTFSizeForState(State::HIGHLIGHTED), 0);
    b->setHighlighted(true);
    EXPECT_EQ(b->getTitleLabel(), other);
    EXPECT_TRUE(other->isVisible());
    EXPECT_FALSE(b->getTitleLabelForState(State::NORMAL)->isVisible());
    // Setting the same label again keeps it.
    b->setTitleLabelForState(other, State::HIGHLIGHTED);
    EXPECT_EQ(b->getTitleLabelForState(State::HIGHLIGHTED), other);
    EXPECT_EQ(other->getParent(), b);
}

TEST_F(ControlButtonTest, ColourAndOpacityReachEveryTableEntry) {
    ControlButton* b = button();
    Scale9Sprite* highlighted = background(kButtonBlue);
    FixedTitle* title = FixedTitle::create(Size(4, 4));
    b->setBackgroundSpriteForState(highlighted, State::HIGHLIGHTED);
    b->setTitleLabelForState(title, State::DISABLED);
    b->setOpacity(100);
    b->setColor(Color3B(10, 20, 30));
    // Neither the highlighted sprite nor the disabled title is showing in the normal state, so
    // this proves that hidden entries are reached too. The casts give the braced list the single
    // element type it needs.
    for (Node* n : {static_cast<Node*>(highlighted), static_cast<Node*>(title), static_cast<Node*>(b->getBackgroundSprite())}) {
        EXPECT_EQ(n->getOpacity(), 100);
        EXPECT_EQ(n->getColor(), Color3B(10, 20, 30));
    }
}

// Paths of one touch; "in" is the button's centre, "out" a point outside it.
TEST_F(ControlButtonTest, TouchesGiveTheEventSequences) {
    struct Case {
        const char* name;
        std::vector<std::string> path;
        const char* events;
    };
    // In the drag, pressing gives 1, moving inside 2, crossing out 16, moving on outside 4, coming
    // back in 8, moving inside 2 and releasing inside 32. Releasing outside gives 64 and a cancel
    // 128. A touch that begins outside is never picked up, even if it later moves in.
    const Case cases[] = {
        {"tap", {"began in", "ended in"}, "e:1 e:32"},
        {"drag about", {"began in", "moved in", "moved out", "moved out", "moved in", "moved in", "ended in"},
         "e:1 e:2 e:16 e:4 e:8 e:2 e:32"},
        {"leave and release", {"began in", "moved out", "ended out"}, "e:1 e:16 e:64"},
        {"cancel", {"began in", "moved in", "cancelled in"}, "e:1 e:2 e:128"},
        {"outside", {"began out", "moved in", "ended in"}, ""},
    };
    ControlButton* b = button();
    for (const Case& c : cases) {
        log.clear();
        for (const std::string& step : c.path) {
            // The button is 116 wide and centred on x = 8, so it spans -50 to 66; x = 100 is
            // clearly outside.
            const Vec2 at = step.find(" in") != std::string::npos ? Vec2(8, 8) : Vec2(100, 8);
            if (step.rfind("began", 0) == 0) touch.began(at);
            if (step.rfind("moved", 0) == 0) touch.moved(at);
            if (step.rfind("ended", 0) == 0) touch.ended(at);
            if (step.rfind("cancelled", 0) == 0) touch.cancelled(at);
            // Checked only right after a press inside, since the "outside" case must never push
            // the button.
            if (step.rfind("began", 0) == 0 && step.find(" in") != std::string::npos) {
                EXPECT_TRUE(b->isPushed());
                EXPECT_TRUE(b->isHighlighted());
            }
        }
        EXPECT_EQ(joined(log), c.events) << c.name;
        // Every path has to leave the button idle, because the next case starts with the same
        // button.
        EXPECT_FALSE(b->isPushed()) << c.name;
        EXPECT_FALSE(b->isHighlighted()) << c.name;
        EXPECT_EQ(b->getState(), State::NORMAL) << c.name;
    }
}

TEST_F(ControlButtonTest, RefusedTouchesPassToWhatLiesBelow) {
    ControlButton* below = button();
    ControlButton* above = ControlButton::create(FixedTitle::create(Size(100, 20)), background());
    above->setPosition(Vec2(8, 8));
    scene->addChild(above, 1);
    Node* holder = Node::create();
    scene->addChild(holder, 2);
    ControlButton* hidden = ControlButton::create(FixedTitle::create(Size(100, 20)), background());
    hidden->setPosition(Vec2(8, 8));
    holder->addChild(hidden);
    std::vector<std::string> aboveLog;
    EventRecorder aboveRecorder(&aboveLog, "above");
    // Both upper buttons write to one log. If the hidden one, which is topmost, took a touch in
    // the refusing cases, "above:1" would appear where an empty log is expected.
    for (ControlButton* b : {above, hidden})
        b->addTargetWithActionForControlEvents(&aboveRecorder, STAGE_CONTROL_SELECTOR(EventRecorder::onEvent),
                                               EventType::TOUCH_DOWN);
    holder->setVisible(false);  // the hidden button has a hidden ancestor

    struct Case {
        const char* name;
        std::function<void(bool)> refuse;  // true: the upper button refuses
        bool belowHears;
    };
    const Case cases[] = {
        {"enabled and shown swallows", [](bool) {}, false},
        {"disabled", [&](bool on) { above->setEnabled(!on); }, true},
        {"invisible", [&](bool on) { above->setVisible(!on); }, true},
    };
    for (const Case& c : cases) {
        // Each case switches the refusal on, sends one tap and switches it off again, so the next
        // case starts with a willing upper button.
        c.refuse(true);
        log.clear();
        aboveLog.clear();
        touch.began(Vec2(8, 8));
        touch.ended(Vec2(8, 8));
        EXPECT_EQ(joined(log), c.belowHears ? "e:1 e:32" : "") << c.name;
        EXPECT_EQ(joined(aboveLog), c.belowHears ? "" : "above:1") << c.name;
        c.refuse(false);
    }
    EXPECT_EQ(below->getState(), State::NORMAL);
}

TEST_F(ControlButtonTest, PressingZoomsWithTheTaggedAction) {
    // The number is pinned as a literal, so changing the constant fails here even though the
    // lookups below would still agree with each other.
    EXPECT_EQ(ControlButton::kZoomActionTag, -859111423);
    ControlButton* b = button();
    EXPECT_TRUE(b->getZoomOnTouchDown());
    EXPECT_FLOAT_EQ(b->getScaleRatio(), 1.1f);
    touch.began(Vec2(8, 8));
    ASSERT_NE(b->getActionByTag(ControlButton::kZoomActionTag), nullptr);
    passTime(0.1f);
    EXPECT_FLOAT_EQ(b->getScale(), 1.1f);
    touch.ended(Vec2(8, 8));
    // Releasing starts a second action under the same tag, which brings the scale back from 1.1 to
    // 1. Once it has run its time, the lookup finds nothing.
    ASSERT_NE(b->getActionByTag(ControlButton::kZoomActionTag), nullptr);
    passTime(0.1f);
    EXPECT_FLOAT_EQ(b->getScale(), 1.0f);
    EXPECT_EQ(b->getActionByTag(ControlButton::kZoomActionTag), nullptr);

    // A selected button stays at its size while pressed.
    b->setSelected(true);
    touch.began(Vec2(8, 8));
    passTime(0.1f);
    EXPECT_FLOAT_EQ(b->getScale(), 1.0f);
    touch.ended(Vec2(8, 8));
}

TEST_F(ControlButtonTest, ThePressedBackgroundShows) {
    ControlButton* b = ControlButton::create(FixedTitle::create(Size::ZERO), background(kButtonRed));
    b->setBackgroundSpriteForState(background(kButtonBlue), State::HIGHLIGHTED);
    b->setPreferredSize(Size(8, 8));
    // Without zoom the button keeps its 8 x 8 size when pressed, so colour is the only thing that
    // changes between the frames.
    b->setZoomOnTouchDown(false);
    b->setPosition(Vec2(8, 8));
    scene->addChild(b);
    drawOn(scene);
    EXPECT_TRUE(PixelNear(readPixel(8, 8), Pixel{255, 0, 0, 255}));
    // Centred on (8, 8), the button covers 4 to 12 on both axes: (5, 5) lies within it near a
    // corner, while (2, 2) must stay untouched.
    EXPECT_TRUE(PixelNear(readPixel(5, 5), Pixel{255, 0, 0, 255}));
    EXPECT_TRUE(PixelNear(readPixel(2, 2), Pixel{0, 0, 0, 0}));
    touch.began(Vec2(8, 8));
    // Pixels show the last drawn frame, so each state change needs a new draw before reading.
    drawOn(scene);
    EXPECT_TRUE(PixelNear(readPixel(8, 8), Pixel{0, 0, 255, 255}));
    touch.ended(Vec2(8, 8));
    drawOn(scene);
    EXPECT_TRUE(PixelNear(readPixel(8, 8), Pixel{255, 0, 0, 255}));
}

// Buttons whose initialiser refused its parts are returned all the same and must stay
// harmless through everything a script may do with them.
TEST_F(ControlButtonTest, HalfMadeButtonsSurvive) {
    // In turn: a title node that is not a label, a missing background, both missing, and a missing
    // background passed alone. The cast in the last one selects the overload that takes only a
    // sprite.
    std::vector<ControlButton*> buttons = {
        ControlButton::create(Node::create(), background()),
        ControlButton::create(FixedTitle::create(Size(10, 4)), nullptr),
        ControlButton::create(nullptr, nullptr),
        ControlButton::create(static_cast<Scale9Sprite*>(nullptr)),
    };
    for (ControlButton* b : buttons) {
        ASSERT_NE(b, nullptr);
        b->setPosition(Vec2(8, 8));
        // The explicit size gives each button an area around (8, 8), so the touches below fall
        // within its bounds even though it lacks proper parts.
        b->setContentSize(Size(16, 16));
        scene->addChild(b);
        listen(b);
    }
    drawOn(scene);
    touch.began(Vec2(8, 8));
    touch.moved(Vec2(9, 9));
    touch.ended(Vec2(8, 8));
    // Passes null labels, sprites and frames as well as ordinary values, then changes state and
    // appearance. Apart from the font name, which must stay empty, the check is simply that every
    // call returns.
    for (ControlButton* b : buttons) {
        b->setTitleForState("x", State::NORMAL);
        b->setTitleColorForState(Color3B(1, 2, 3), State::HIGHLIGHTED);
        b->setTitleLabelForState(nullptr, State::NORMAL);
        b->setBackgroundSpriteForState(nullptr, State::NORMAL);
        b->setBackgroundSpriteFrameForState(nullptr, State::HIGHLIGHTED);
        b->setTitleTTFSizeForState(3, State::NORMAL);
        b->setPreferredSize(Size(4, 4));
        b->setMargins(1, 1);
        b->setEnabled(false);
        b->setEnabled(true);
        b->setHighlighted(true);
        b->setOpacity(10);
        b->setColor(Color3B(1, 1, 1));
        b->needsLayout();
        EXPECT_EQ(b->getTitleTTFForState(State::NORMAL), "");
    }
    drawOn(scene);
    // Removal comes last, because the loops above still use these bare pointers and the second
    // draw needs the buttons in the scene.
    for (ControlButton* b : buttons) b->removeFromParent();
}

}  // namespace
}  // namespace stage::test
