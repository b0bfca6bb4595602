#include "stage/foundation/ObjectFactory.h"
#include "stage/scene/Sprite.h"
#include "stage/ui/CheckBox.h"
#include "LeafWidgetTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace stage::test {
namespace {

using ui::CheckBox;
using ui::Widget;
using Res = Widget::TextureResType;

// A box whose release and cancel handlers a test can call directly, as a widget's own
// touch handling does, without the touch listener's hold on the box.
class TappableBox : public CheckBox {
public:
    static TappableBox* create() {
        auto* box = new TappableBox();
        box->init();
        box->autorelease();
        return box;
    }
    void release_() { releaseUpEvent(); }
    void cancel_() { cancelUpEvent(); }
};

class CheckBoxTest : public LeafWidgetTest {
protected:
    void SetUp() override {
        LeafWidgetTest::SetUp();
        frame("cb-bg", 10, 10, Color4B(0, 0, 255, 255));
        frame("cb-bg-pressed", 10, 10);
        frame("cb-cross", 4, 4, Color4B(255, 0, 0, 255));
        frame("cb-bg-disabled", 10, 10);
        frame("cb-cross-disabled", 4, 4);
    }

    static void loadAll(CheckBox* box) {
        box->loadTextures("cb-bg", "cb-bg-pressed", "cb-cross", "cb-bg-disabled", "cb-cross-disabled", Res::PLIST);
    }

    // A 10 x 10 box centred at (8, 8) in the running scene, logging its touch events
    // (with the selection the callback reads) and its own events.
    CheckBox* runningBox(std::vector<std::string>* log) {
        Scene* scene = running();  // first: starting the scene empties the autorelease pool
        CheckBox* box = CheckBox::create();
        loadAll(box);
        box->setPosition(Vec2(8, 8));
        box->addTouchEventListener([box, log](Ref*, Widget::TouchEventType e) {
            log->push_back("touch" + std::to_string(static_cast<int>(e)) + (box->getSelectedState() ? "+" : "-"));
        });
        box->addEventListener([log](Ref*, CheckBox::EventType e) {
            log->push_back("event" + std::to_string(static_cast<int>(e)));
        });
        scene->addChild(box);
        return box;
    }

    // Which of the five renderers show: background, pressed, cross, disabled, disabled cross.
    static std::vector<bool> shown(CheckBox* box) {
        return {box->getBackGroundRenderer()->isVisible(), box->getBackGroundSelectedRenderer()->isVisible(),
                box->getFrontCrossRenderer()->isVisible(), box->getBackGroundDisabledRenderer()->isVisible(),
                box->getFrontCrossDisabledRenderer()->isVisible()};
    }
};

TEST_F(CheckBoxTest, StartsUnselectedAndIsKnownToTheFactory) {
    CheckBox* box = CheckBox::create();
    EXPECT_FALSE(box->getSelectedState());
    EXPECT_TRUE(box->isTouchEnabled());
    EXPECT_TRUE(box->isIgnoreContentAdaptWithSize());
    EXPECT_EQ(box->getDescription(), "CheckBox");
    EXPECT_EQ(box->getVirtualRenderer(), box->getBackGroundRenderer());
    Ref* made = ObjectFactory::getInstance()->createObject("CheckBox");
    ASSERT_NE(dynamic_cast<CheckBox*>(made), nullptr);
}

TEST_F(CheckBoxTest, TapsToggleAfterTheTouchCallbackAndReportTheNewState) {
    // Each row: where the finger goes down and up, and the log it adds.
    struct Tap {
        Vec2 down, up;
        std::vector<std::string> log;
        bool selectedAfter;
    };
    const std::vector<Tap> taps = {
        {{8, 8}, {9, 9}, {"touch0-", "touch2-", "event0"}, true},
        {{8, 8}, {8, 8}, {"touch0+", "touch2+", "event1"}, false},
        // Lifted outside the box: canceled, no toggle.
        {{8, 8}, {15, 15}, {"touch0-", "touch3-"}, false},
        // Down outside: nothing at all.
        {{15, 15}, {15, 15}, {}, false},
    };
    std::vector<std::string> log;
    CheckBox* box = runningBox(&log);
    nextFrame();
    for (size_t i = 0; i < taps.size(); ++i) {
        log.clear();
        touch.began(taps[i].down);
        touch.moved(taps[i].up);
        touch.ended(taps[i].up);
        // Moves are logged too: drop them, the order of the rest is what counts.
        std::vector<std::string> rest;
        for (const std::string& entry : log)
            if (entry.rfind("touch1", 0) != 0) rest.push_back(entry);
        EXPECT_EQ(rest, taps[i].log) << "tap " << i;
        EXPECT_EQ(box->getSelectedState(), taps[i].selectedAfter) << "tap " << i;
    }
    log.clear();
    box->setSelectedState(true);
    box->setSelectedState(false);
    EXPECT_TRUE(log.empty());
}

TEST_F(CheckBoxTest, ATouchCallbackMayRemoveTheBox) {
    std::vector<std::string> log;
    CheckBox* box = runningBox(&log);
    nextFrame();
    box->addTouchEventListener([](Ref* sender, Widget::TouchEventType e) {
        if (e == Widget::TouchEventType::ENDED) static_cast<Node*>(sender)->removeFromParent();
    });
    touch.began(Vec2(8, 8));
    touch.ended(Vec2(8, 8));
    EXPECT_EQ(log, (std::vector<std::string>{"event0"}));

    // The release and cancel handlers hold the box themselves, whoever calls them.
    std::vector<int> events;
    for (int cancel = 0; cancel < 2; ++cancel) {
        TappableBox* tappable = TappableBox::create();
        running()->addChild(tappable);  // the scene holds the only reference
        PoolManager::getInstance()->getCurrentPool()->clear();
        tappable->addTouchEventListener(
            [](Ref* sender, Widget::TouchEventType) { static_cast<Node*>(sender)->removeFromParent(); });
        tappable->addEventListener([&events](Ref*, CheckBox::EventType e) { events.push_back(static_cast<int>(e)); });
        if (cancel)
            tappable->cancel_();
        else
            tappable->release_();
    }
    EXPECT_EQ(events, (std::vector<int>{0}));
}

TEST_F(CheckBoxTest, PressStatesChooseTheRenderers) {
    struct Case {
        bool selected;
        const char* state;
        std::vector<bool> shown;
    };
    const std::vector<Case> cases = {
        {false, "normal", {true, false, false, false, false}},
        {true, "normal", {true, false, true, false, false}},
        {false, "pressed", {false, true, false, false, false}},
        {true, "pressed", {false, true, true, false, false}},
        {false, "disabled", {false, false, false, true, false}},
        {true, "disabled", {false, false, false, true, true}},
    };
    for (const Case& c : cases) {
        CheckBox* box = CheckBox::create();
        loadAll(box);
        box->setSelectedState(c.selected);
        const std::string state = c.state;
        if (state == "pressed") box->setHighlighted(true);
        if (state == "disabled") box->setBright(false);
        EXPECT_EQ(shown(box), c.shown) << c.selected << " " << state;
    }

    // Disabled and selected, then enabled again: the plain background and the cross.
    CheckBox* box = CheckBox::create();
    loadAll(box);
    box->setSelectedState(true);
    box->setBright(false);
    box->setBright(true);
    EXPECT_EQ(shown(box), (std::vector<bool>{true, false, true, false, false}));
    // While disabled, the selection moves the front cross only.
    box->setBright(false);
    box->setSelectedState(false);
    box->setSelectedState(true);
    EXPECT_TRUE(box->getFrontCrossRenderer()->isVisible());
    EXPECT_TRUE(box->getFrontCrossDisabledRenderer()->isVisible());
}

TEST_F(CheckBoxTest, OnlyTheBackgroundSizesTheBoxAndTheOthersStretchToACustomSize) {
    CheckBox* box = CheckBox::create();
    box->loadTextureFrontCross("cb-cross", Res::PLIST);
    EXPECT_TRUE(box->getContentSize().equals(Size::ZERO));
    box->loadTextureBackGround("cb-bg", Res::PLIST);
    EXPECT_TRUE(box->getContentSize().equals(Size(10, 10)));
    // Empty names keep what was loaded.
    box->loadTextureBackGround("", Res::PLIST);
    EXPECT_TRUE(box->getContentSize().equals(Size(10, 10)));
    // Names that do not load leave a blank image and a log line, no crash.
    CheckBox* missing = CheckBox::create("no-such-image.png", "", "no-such-cross.png", "", "");
    ASSERT_NE(missing, nullptr);
    missing->loadTextureBackGround("no-such-frame", Res::PLIST);
    drawOn(missing);

    drawOn(box);
    EXPECT_FLOAT_EQ(box->getFrontCrossRenderer()->getScaleX(), 1.0f);
    EXPECT_EQ(box->getFrontCrossRenderer()->getPosition(), Vec2(5, 5));

    box->ignoreContentAdaptWithSize(false);
    box->setContentSize(Size(20, 8));
    drawOn(box);
    EXPECT_FLOAT_EQ(box->getFrontCrossRenderer()->getScaleX(), 5.0f);
    EXPECT_FLOAT_EQ(box->getFrontCrossRenderer()->getScaleY(), 2.0f);
    EXPECT_FLOAT_EQ(box->getBackGroundRenderer()->getScaleX(), 2.0f);
    EXPECT_EQ(box->getBackGroundRenderer()->getPosition(), Vec2(10, 4));
    // Nothing loaded: scale 1 and left where the last fitting put it.
    EXPECT_FLOAT_EQ(box->getBackGroundDisabledRenderer()->getScaleX(), 1.0f);
    EXPECT_EQ(box->getBackGroundDisabledRenderer()->getPosition(), Vec2(5, 5));

    // Not-a-number sizes are ignored.
    box->setContentSize(Size(std::nanf(""), 3));
    EXPECT_TRUE(box->getContentSize().equals(Size(20, 8)));
}

TEST_F(CheckBoxTest, FlipsReachAllFiveSpritesAndClonesCarryImagesStateAndCallback) {
    CheckBox* box = CheckBox::create();
    loadAll(box);
    box->setFlippedX(true);
    for (Sprite* s : {box->getBackGroundRenderer(), box->getBackGroundSelectedRenderer(), box->getFrontCrossRenderer(),
                      box->getBackGroundDisabledRenderer(), box->getFrontCrossDisabledRenderer()})
        EXPECT_TRUE(s->isFlippedX());
    int calls = 0;
    box->addEventListener([&calls](Ref*, CheckBox::EventType) { ++calls; });
    box->setSelectedState(true);

    auto* copy = dynamic_cast<CheckBox*>(box->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->getSelectedState());
    EXPECT_TRUE(copy->getContentSize().equals(Size(10, 10)));
    EXPECT_TRUE(copy->getFrontCrossRenderer()->getContentSize().equals(Size(4, 4)));
    EXPECT_TRUE(copy->getFrontCrossRenderer()->isFlippedX());
    EXPECT_TRUE(copy->getFrontCrossRenderer()->isVisible());
}

TEST_F(CheckBoxTest, DrawsTheBackgroundAndTheCrossWhileSelected) {
    CheckBox* box = CheckBox::create(png("bg.png", 10, 10, Color4B(0, 0, 255, 255)), "",
                                     png("cross.png", 4, 4, Color4B(255, 0, 0, 255)), "", "");
    ASSERT_NE(box, nullptr);
    box->setPosition(Vec2(8, 8));
    drawOn(box);
    EXPECT_EQ(countNear(kBluePixel), 100);
    EXPECT_EQ(countNear(kRedPixel), 0);

    box->setSelectedState(true);
    drawOn(box);
    EXPECT_EQ(countNear(kRedPixel), 16);
    EXPECT_EQ(countNear(kBluePixel), 84);
    EXPECT_TRUE(PixelNear(readPixel(7, 7), kRedPixel));
    EXPECT_TRUE(PixelNear(readPixel(3, 3), kBluePixel));
    EXPECT_TRUE(PixelNear(readPixel(1, 1), kClearPixel));
}

}  // namespace
}  // namespace stage::test
