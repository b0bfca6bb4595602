#include "stage/extension/ControlColourPicker.h"
#include "stage/extension/ControlHuePicker.h"
#include "stage/extension/ControlSaturationBrightnessPicker.h"
#include "stage/platform/FileUtils.h"
#include "stage/scene/SpriteFrameCache.h"
#include "ControlTestSupport.h"
#include "ui/WidgetDrawingTest.h"

#include <gtest/gtest.h>

#include <cmath>

namespace stage::test {
namespace {

using extension::ControlColourPicker;
using extension::ControlHuePicker;
using extension::ControlSaturationBrightnessPicker;

// The sheet the tests make: a 200 x 180 panel, a 164 x 164 ring, a 100 x 100 square (so
// the box is 50 wide), transparent overlay and shadow and a 10 x 10 handle. White where
// the tint shows. With the panel's corner at (-100, -90) the ring starts at (-92, -82)
// and is centred on (-10, 0); the square starts at (-72, -62), its box spans x -37..12
// and y -27..23 and its disc is centred on (-22, -12) with radius 50.
std::string sheetFrame(const std::string& name, int x, int y, int w, int h) {
    const std::string size = "{" + std::to_string(w) + "," + std::to_string(h) + "}";
    return "<key>" + name + "</key><dict><key>frame</key><string>{{" + std::to_string(x) + "," + std::to_string(y) +
           "}," + size + "}</string><key>offset</key><string>{0,0}</string><key>rotated</key><false/>"
           "<key>sourceSize</key><string>" + size + "</string></dict>";
}

// The picker's origin sits at (28, -12) of the scene: its point (-20, 20), inside the
// square away from both handles, is the surface's (8, 8).
const Vec2 kPickerAt(28, -12);
Vec2 scenePoint(const Vec2& pickerPoint) { return pickerPoint + kPickerAt; }

::testing::AssertionResult near2(const Vec2& actual, const Vec2& expected) {
    if (std::fabs(actual.x - expected.x) < 1e-2f && std::fabs(actual.y - expected.y) < 1e-2f)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ") is not (" << expected.x << ", "
                                         << expected.y << ")";
}

class ControlColourPickerTest : public WidgetDrawingTest {
protected:
    void SetUp() override {
        WidgetDrawingTest::SetUp();
        FileUtils::getInstance()->addSearchPath(dir.path(), true);
    }
    void TearDown() override {
        SpriteFrameCache::destroyInstance();
        FileUtils::getInstance()->setSearchPaths({});
        FileUtils::getInstance()->purgeCachedEntries();
        WidgetDrawingTest::TearDown();
    }

    // Writes the sheet; `withPanel` false leaves out the panel's frame.
    void writeSheet(bool withPanel = true) {
        std::string frames;
        if (withPanel) frames += sheetFrame("menuColourPanelBackground.png", 0, 0, 200, 180);
        frames += sheetFrame("huePickerBackground.png", 0, 0, 164, 164);
        frames += sheetFrame("colourPicker.png", 0, 190, 10, 10);
        frames += sheetFrame("colourPickerBackground.png", 0, 0, 100, 100);
        frames += sheetFrame("colourPickerOverlay.png", 210, 0, 100, 100);
        frames += sheetFrame("colourPickerShadow.png", 210, 0, 100, 100);
        writeFile(dir.file("extensions/STControlColourPickerSpriteSheet.plist"),
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                  "<key>frames</key><dict>" + frames + "</dict>\n"
                  "<key>metadata</key><dict><key>format</key><integer>2</integer>"
                  "<key>textureFileName</key><string>STControlColourPickerSpriteSheet.png</string></dict>\n"
                  "</dict>\n</plist>\n");
        // After the plist, which makes the folder.
        png("extensions/STControlColourPickerSpriteSheet.png", 320, 256, [](int x, int y) {
            if (x < 200 && y < 180) return Color4B(255, 255, 255, 255);
            if (x < 200) return Color4B(0, 0, 0, 255);
            return Color4B(0, 0, 0, 0);
        });
    }

    ControlColourPicker* picker() {
        writeSheet();
        ControlColourPicker* p = ControlColourPicker::create();
        p->setPosition(kPickerAt);
        scene->addChild(p);
        for (extension::Control* c : {static_cast<extension::Control*>(p),
                                      static_cast<extension::Control*>(p->getHuePicker()),
                                      static_cast<extension::Control*>(p->getcolourPicker())}) {
            if (!c) continue;
            EventRecorder* r = c == p ? &pickerEvents : c == p->getHuePicker() ? &hueEvents : &squareEvents;
            c->addTargetWithActionForControlEvents(r, STAGE_CONTROL_SELECTOR(EventRecorder::onEvent),
                                                   EventType::VALUE_CHANGED);
        }
        return p;
    }

    std::vector<std::string> log;
    EventRecorder pickerEvents{&log, "picker"};
    EventRecorder hueEvents{&log, "hue"};
    EventRecorder squareEvents{&log, "square"};
};

TEST_F(ControlColourPickerTest, ANewPickerStartsAtBlackWithARedSquare) {
    ControlColourPicker* p = picker();
    ASSERT_NE(p->getBackground(), nullptr);
    ASSERT_NE(p->getHuePicker(), nullptr);
    ASSERT_NE(p->getcolourPicker(), nullptr);
    EXPECT_TRUE(p->getContentSize().equals(Size(200, 180)));
    EXPECT_EQ(p->getHuePicker()->getStartPos(), Vec2(-92, -82));
    EXPECT_EQ(p->getcolourPicker()->getStartPos(), Vec2(-72, -62));
    EXPECT_EQ(p->getcolourPicker()->getBoxPos(), 35);
    EXPECT_EQ(p->getcolourPicker()->getBoxSize(), 50);
    EXPECT_EQ(p->getHuePicker()->getHue(), 0);
    // Hue 0: the handle on the left of the ring (radius 82 - 15).
    EXPECT_TRUE(near2(p->getHuePicker()->getSlider()->getPosition(), Vec2(-77, 0)));
    EXPECT_EQ(p->getcolourPicker()->getBackground()->getColor(), Color3B(255, 0, 0));
    // Saturation 0 and value 0: the right end of the box's bottom (inside the disc).
    EXPECT_TRUE(near2(p->getcolourPicker()->getSlider()->getPosition(), Vec2(13, -27)));
    // The two pickers own no children; the sheet holds every sprite.
    EXPECT_EQ(p->getHuePicker()->getChildrenCount(), 0);
    EXPECT_EQ(p->getcolourPicker()->getChildrenCount(), 0);
    drawOn(scene);
    EXPECT_TRUE(PixelNear(readPixel(8, 8), Pixel{255, 0, 0, 255}));
}

TEST_F(ControlColourPickerTest, SetColorMovesTheHandlesWithoutAnEvent) {
    ControlColourPicker* p = picker();
    p->setColor(Color3B(255, 0, 0));
    EXPECT_EQ(p->getColor(), Color3B(255, 0, 0));
    // Saturation 1, value 1: the box's top-left corner.
    EXPECT_TRUE(near2(p->getcolourPicker()->getSlider()->getPosition(), Vec2(-37, 23)));

    p->setColor(Color3B(0, 0, 255));
    EXPECT_FLOAT_EQ(p->getHuePicker()->getHue(), 240);
    // 60 degrees from the ring's centre, up and to the right.
    EXPECT_TRUE(near2(p->getHuePicker()->getSlider()->getPosition(),
                      Vec2(-10 + 67 * 0.5f, 67 * std::sqrt(3.0f) / 2)));
    drawOn(scene);
    EXPECT_TRUE(PixelNear(readPixel(8, 8), Pixel{0, 0, 255, 255}));

    // A grey has no hue: the ring's handle stays, the square keeps the last tint.
    p->setColor(Color3B(128, 128, 128));
    EXPECT_TRUE(std::isnan(p->getHuePicker()->getHue()));
    EXPECT_TRUE(near2(p->getHuePicker()->getSlider()->getPosition(),
                      Vec2(-10 + 67 * 0.5f, 67 * std::sqrt(3.0f) / 2)));
    EXPECT_NEAR(p->getcolourPicker()->getBrightness(), 128.0f / 255, 1e-4);
    EXPECT_EQ(joined(log), "");
}

TEST_F(ControlColourPickerTest, ARingTouchPicksTheHue) {
    ControlColourPicker* p = picker();
    p->setColor(Color3B(255, 0, 0));
    // The top of the ring: hue 270.
    touch.began(scenePoint(Vec2(-10, 70)));
    // One event from each; the colour picker's handler was on the ring's list before the
    // test's recorder, so the colour picker's event is logged first.
    EXPECT_EQ(joined(log), "picker:256 hue:256");
    EXPECT_FLOAT_EQ(p->getHuePicker()->getHue(), 270);
    EXPECT_EQ(p->getColor(), Color3B(127, 0, 255));
    EXPECT_EQ(p->getcolourPicker()->getBackground()->getColor(), Color3B(127, 0, 255));
    EXPECT_TRUE(near2(p->getHuePicker()->getSlider()->getPosition(), Vec2(-10, 67)));
    // A move off the ring changes nothing.
    log.clear();
    touch.moved(scenePoint(Vec2(-10, 40)));
    EXPECT_EQ(joined(log), "");
    touch.ended(scenePoint(Vec2(-10, 40)));

    // Exactly on either bound is off the ring (and off the square).
    for (float x : {49.0f, 70.0f}) {
        touch.began(scenePoint(Vec2(x, 0)));
        touch.ended(scenePoint(Vec2(x, 0)));
    }
    EXPECT_EQ(joined(log), "");
}

TEST_F(ControlColourPickerTest, ASquareTouchPicksSaturationAndBrightness) {
    ControlColourPicker* p = picker();
    p->setColor(Color3B(255, 0, 0));
    touch.began(scenePoint(Vec2(-12, -2)));
    EXPECT_EQ(joined(log), "picker:256 square:256");
    EXPECT_FLOAT_EQ(p->getcolourPicker()->getSaturation(), 0.5f);
    EXPECT_FLOAT_EQ(p->getcolourPicker()->getBrightness(), 0.5f);
    EXPECT_EQ(p->getColor(), Color3B(127, 63, 63));
    EXPECT_TRUE(near2(p->getcolourPicker()->getSlider()->getPosition(), Vec2(-12, -2)));

    // Outside the box but inside the disc: the handle follows, the values clamp.
    log.clear();
    touch.moved(scenePoint(Vec2(-67, -12)));
    EXPECT_EQ(joined(log), "picker:256 square:256");
    EXPECT_TRUE(near2(p->getcolourPicker()->getSlider()->getPosition(), Vec2(-67, -12)));
    EXPECT_FLOAT_EQ(p->getcolourPicker()->getSaturation(), 1);
    EXPECT_NEAR(p->getcolourPicker()->getBrightness(), 0.3f, 1e-5);
    // Outside the disc: nothing.
    log.clear();
    touch.moved(scenePoint(Vec2(-80, -12)));
    touch.ended(scenePoint(Vec2(-80, -12)));
    EXPECT_EQ(joined(log), "");
}

TEST_F(ControlColourPickerTest, DisablingReachesBothPickers) {
    ControlColourPicker* p = picker();
    p->setEnabled(false);
    EXPECT_FALSE(p->getHuePicker()->isEnabled());
    EXPECT_FALSE(p->getcolourPicker()->isEnabled());
    EXPECT_EQ(p->getHuePicker()->getSlider()->getOpacity(), 128);
    EXPECT_EQ(p->getcolourPicker()->getSlider()->getOpacity(), 128);
    touch.began(scenePoint(Vec2(-10, 70)));
    touch.ended(scenePoint(Vec2(-10, 70)));
    EXPECT_EQ(joined(log), "");
}

// Pickers without their frames are returned all the same and must stay harmless.
TEST_F(ControlColourPickerTest, PickersWithoutTheirFramesShowAndDoNothing) {
    // No sheet at all, then a sheet without the panel.
    ControlColourPicker* noSheet = ControlColourPicker::create();
    ASSERT_NE(noSheet, nullptr);
    writeSheet(false);
    ControlColourPicker* noPanel = ControlColourPicker::create();
    ASSERT_NE(noPanel, nullptr);
    SpriteFrameCache::getInstance()->removeSpriteFrames();
    Node* target = Node::create();
    ControlHuePicker* hue = ControlHuePicker::create(target, Vec2(1, 2));
    ControlSaturationBrightnessPicker* square = ControlSaturationBrightnessPicker::create(target, Vec2(1, 2));
    ControlHuePicker* untargeted = ControlHuePicker::create(nullptr, Vec2::ZERO);
    ASSERT_NE(hue, nullptr);
    ASSERT_NE(square, nullptr);
    ASSERT_NE(untargeted, nullptr);
    EXPECT_EQ(target->getChildrenCount(), 0);
    for (extension::Control* c : std::vector<extension::Control*>{noSheet, noPanel, hue, square, untargeted}) {
        scene->addChild(c);
        c->addTargetWithActionForControlEvents(&pickerEvents, STAGE_CONTROL_SELECTOR(EventRecorder::onEvent),
                                               EventType::VALUE_CHANGED);
    }
    drawOn(scene);
    for (Vec2 at : {Vec2(-10, 70), Vec2(-12, -2), Vec2(8, 8), Vec2(0, 0)}) {
        touch.began(at);
        touch.moved(at + Vec2(1, 1));
        touch.ended(at);
    }
    for (ControlColourPicker* p : {noSheet, noPanel}) {
        p->setColor(Color3B(10, 200, 30));
        p->setEnabled(false);
        p->setEnabled(true);
    }
    hue->setHue(90);
    hue->setHuePercentage(0.5f);
    hue->setEnabled(false);
    square->updateWithHSV({120, 1, 1});
    square->updateDraggerWithHSV({120, 0.5, 0.5});
    square->setEnabled(false);
    drawOn(scene);
    EXPECT_EQ(joined(log), "");
    for (extension::Control* c : std::vector<extension::Control*>{noSheet, noPanel, hue, square, untargeted})
        c->removeFromParent();
}

}  // namespace
}  // namespace stage::test
