/*
 * Exercises the button widget from outside: each test builds a button, drives it through setters,
 * simulated touches and frames, then reads back its renderers, scales, title or drawn pixels.
 * Three image renderers (normal, pressed, disabled) and a title label carry the state, and the
 * tests check which renderer is current, visible and scaled. Fitting images to a custom size waits
 * for a frame or draw, so tests run one before they check fitted scales. Switching nine-slice on
 * or off swaps plain sprites for nine-slice sprites, so renderer pointers have to be fetched again
 * afterwards.
 */
#include "stage/extension/Scale9Sprite.h"
#include "stage/foundation/ObjectFactory.h"
#include "stage/scene/Sprite.h"
#include "stage/scene/SpriteFrame.h"
#include "stage/scene/SpriteFrameCache.h"
#include "stage/text/Label.h"
#include "stage/ui/Button.h"
#include "text/TextTestSupport.h"
#include "WidgetDrawingTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace stage::test {
namespace {

using ui::Button;
using ui::Widget;

// One opaque primary colour per state, so that counting pixels of a colour tells which image was
// drawn.
const Color4B kRed(255, 0, 0, 255);
const Color4B kBlue(0, 0, 255, 255);
const Color4B kGreen(0, 255, 0, 255);

// Absolute tolerance, enough for scales around 1 that come out of float sums such as 2.0 + 0.1. A
// NaN on either side compares false, so it counts as a mismatch.
bool near(float a, float b) { return std::fabs(a - b) < 1e-4f; }

::testing::AssertionResult scaleIs(Node* node, float x, float y) {
    // Both axes must match. Returning an AssertionResult instead of a bool lets a failed
    // EXPECT_TRUE print the actual and the expected scale.
    if (near(node->getScaleX(), x) && near(node->getScaleY(), y)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "scale " << node->getScaleX() << " x " << node->getScaleY()
                                         << ", expected " << x << " x " << y;
}

// Adds a ready-made button to what the base fixture supplies: the scene, the simulated touch, and
// the drawing and time helpers.
class ButtonTest : public WidgetDrawingTest {
protected:
    // A 12 x 12 button at the centre of the surface: red normal, blue pressed and green
    // disabled images (an empty name leaves that image out), in the scene.
    Button* button(bool withPressed = true, bool withDisabled = true) {
        Button* b = Button::create(solidPng("normal.png", 12, 12, kRed),
                                   withPressed ? solidPng("pressed.png", 12, 12, kBlue) : "",
                                   withDisabled ? solidPng("disabled.png", 12, 12, kGreen) : "");
        // The position is the button's centre, so it covers 2 to 14 on both axes (8 - 6 to 8 + 6),
        // and a touch at (8, 8) hits it.
        b->setPosition(Vec2(8, 8));
        scene->addChild(b);
        return b;
    }
};

TEST_F(ButtonTest, CreateGivesTheDefaults) {
    Button* b = Button::create();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->getDescription(), "Button");
    EXPECT_TRUE(b->isTouchEnabled());
    EXPECT_TRUE(b->isIgnoreContentAdaptWithSize());
    EXPECT_FALSE(b->isScale9Enabled());
    // The stored title font, whatever the label really uses.
    EXPECT_EQ(b->getTitleFontName(), "Thonburi");
    EXPECT_EQ(b->getTitleFontSize(), 10.0f);
    EXPECT_NE(b->getTitleRenderer()->getSystemFontName(), "Thonburi");
    EXPECT_TRUE(b->getContentSize().equals(Size::ZERO));
    // The images share one order, -2, below the title's -1, so the title is drawn over whichever
    // image is visible.
    for (Node* r : {b->getRendererNormal(), b->getRendererClicked(), b->getRendererDisabled()}) {
        ASSERT_NE(dynamic_cast<Sprite*>(r), nullptr);
        EXPECT_EQ(r->getLocalZOrder(), -2);
        EXPECT_EQ(r->getTag(), -1);
    }
    EXPECT_EQ(b->getTitleRenderer()->getLocalZOrder(), -1);
    EXPECT_EQ(b->getTitleRenderer()->getAnchorPoint(), Vec2(0.5f, 0.5f));

    // The factory creates the class from its name as a string. An unknown name that gave null
    // would fail here too, since dynamic_cast of null is null.
    Ref* made = ObjectFactory::getInstance()->createObject("Button");
    EXPECT_NE(dynamic_cast<Button*>(made), nullptr);
}

TEST_F(ButtonTest, LoadingTheNormalImageSizesTheButtonAndEmptyNamesChangeNothing) {
    Button* b = button();
    EXPECT_TRUE(b->getContentSize().equals(Size(12, 12)));
    EXPECT_TRUE(b->getVirtualRendererSize().equals(Size(12, 12)));
    // The static_cast holds only while nine-slice is off. This pointer is last used before
    // setScale9Enabled replaces the renderer.
    auto* normal = static_cast<Sprite*>(b->getRendererNormal());
    Texture2D* texture = normal->getTexture();

    // The pressed and disabled images do not touch the button's size.
    b->loadTexturePressed(solidPng("wide.png", 20, 6, kBlue));
    // If either image counted, the size would turn into 20 x 6 or 4 x 14; it has to stay that of
    // the normal image.
    b->loadTextureDisabled(solidPng("tall.png", 4, 14, kGreen));
    EXPECT_TRUE(b->getContentSize().equals(Size(12, 12)));

    // Empty names: the image, the size and the stored name stay.
    b->loadTextureNormal("");
    b->loadTextures("", "", "");
    EXPECT_EQ(normal->getTexture(), texture);
    EXPECT_TRUE(b->getContentSize().equals(Size(12, 12)));
    // Reloading makes the stored names observable: the new sprites' original sizes reveal which
    // files were remembered. Had an empty name overwritten a stored one, the image would be
    // missing here.
    b->setScale9Enabled(true);  // reloads the stored names
    auto* nine = dynamic_cast<extension::Scale9Sprite*>(b->getRendererNormal());
    ASSERT_NE(nine, nullptr);
    EXPECT_TRUE(nine->getOriginalSize().equals(Size(12, 12)));
    // 20 x 6 is the size of wide.png, the last non-empty pressed name, not of the 12 x 12 image
    // the button was created with.
    EXPECT_TRUE(static_cast<extension::Scale9Sprite*>(b->getRendererClicked())->getOriginalSize().equals(Size(20, 6)));

    // A file that does not load leaves the renderer as the nine-slice sprite leaves it.
    b->loadTextureNormal(dir.file("missing.png"));
    drawOn(b);
}

TEST_F(ButtonTest, TouchDownShowsTheStateImageAndZoomsAsConfigured) {
    // One row per combination of pressed image, pressed action and nine-slice. The scale columns
    // follow one tap in time order: touch-down, 0.1 later, release, 0.1 after the release.
    struct Case {
        const char* name;
        bool pressedImage;
        bool pressedAction;
        bool nineSlice;
        bool normalVisibleWhilePressed;
        float normalScaleAtOnce;    // right after the touch-down
        float pressedScaleAtOnce;
        float pressedScaleLater;    // once the zoom has run
        float normalScaleAfterUp;   // right after the release
        float normalScaleLaterUp;   // once the release's zoom has run
    };
    // In "zoom" the normal image jumps to 1.1 at once while hidden, and the pressed one grows from
    // 1.0 to 1.1. On release the pressed one snaps back to 1.0, and the normal one, visible again
    // at 1.1, shrinks to 1.0. Without a pressed image the normal one stays visible at 1.1 and
    // drops straight back to 1.0. A nine-slice button without a pressed image turns grey instead
    // of growing.
    const Case cases[] = {
        {"zoom", true, true, false, false, 1.1f, 1.0f, 1.1f, 1.1f, 1.0f},
        {"swap only", true, false, false, false, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f},
        {"enlarge normal", false, false, false, true, 1.1f, 1.0f, 1.0f, 1.0f, 1.0f},
        {"enlarge normal, action ignored", false, true, false, true, 1.1f, 1.0f, 1.0f, 1.0f, 1.0f},
        {"grey nine-slice", false, false, true, true, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Button* b = button(c.pressedImage);
        b->setPressedActionEnabled(c.pressedAction);
        if (c.nineSlice) {
            // Nine-slice comes first, so the colour and opacity are set on the renderers that the
            // checks below read.
            b->setScale9Enabled(true);
            b->setColor(Color3B(200, 100, 50));
            b->setOpacity(180);
        }
        std::vector<int> events;
        b->addTouchEventListener([&events](Ref*, Widget::TouchEventType e) { events.push_back(static_cast<int>(e)); });
        DirectorHarness::frame();  // fitted before the press

        touch.began(Vec2(8, 8));
        // Fetched after the nine-slice switch, which replaces the renderers; pointers taken
        // earlier would refer to the old ones.
        Node* normal = b->getRendererNormal();
        Node* pressed = b->getRendererClicked();
        EXPECT_EQ(b->getVirtualRenderer(), pressed);
        EXPECT_EQ(normal->isVisible(), c.normalVisibleWhilePressed);
        EXPECT_TRUE(pressed->isVisible());
        EXPECT_FALSE(b->getRendererDisabled()->isVisible());
        EXPECT_TRUE(scaleIs(normal, c.normalScaleAtOnce, c.normalScaleAtOnce));
        EXPECT_TRUE(scaleIs(pressed, c.pressedScaleAtOnce, c.pressedScaleAtOnce));
        if (c.nineSlice) {
            // Grey replaces the colour set on the button only for the press; the loop after the
            // release checks that (200, 100, 50) comes back.
            EXPECT_EQ(normal->getColor(), Color3B::GRAY);
        }
        passTime(0.1f);
        EXPECT_TRUE(scaleIs(pressed, c.pressedScaleLater, c.pressedScaleLater));

        touch.ended(Vec2(8, 8));
        EXPECT_EQ(b->getVirtualRenderer(), normal);
        EXPECT_TRUE(normal->isVisible());
        EXPECT_FALSE(pressed->isVisible());
        EXPECT_TRUE(scaleIs(normal, c.normalScaleAfterUp, c.normalScaleAfterUp));
        EXPECT_TRUE(scaleIs(pressed, 1.0f, 1.0f));
        passTime(0.1f);
        EXPECT_TRUE(scaleIs(normal, c.normalScaleLaterUp, c.normalScaleLaterUp));
        if (c.nineSlice) {
            // (The empty pressed nine-slice sprite takes no colour.)
            for (Node* r : {normal, b->getRendererDisabled()}) {
                EXPECT_EQ(r->getColor(), Color3B(200, 100, 50));
                EXPECT_EQ(r->getOpacity(), 180);
            }
        }
        // The button raises only the widget's touch events.
        EXPECT_EQ(events, (std::vector<int>{0, 2}));
        // The next row puts its button at the same point, so this one must leave the scene or two
        // buttons would lie under the touch.
        b->removeFromParent();
    }
}

TEST_F(ButtonTest, ZoomStartsFromTheFittedScaleOfACustomSize) {
    Button* b = button();
    b->setPressedActionEnabled(true);
    // While the flag is true, as by default, the button takes its image's size. It has to be false
    // for the 24 x 6 set next to count.
    b->ignoreContentAdaptWithSize(false);
    b->setContentSize(Size(24, 6));
    // Fitted lazily: nothing moves before the next draw.
    EXPECT_TRUE(scaleIs(b->getRendererNormal(), 1.0f, 1.0f));
    DirectorHarness::frame();
    // 24 / 12 = 2 across and 6 / 12 = 0.5 up: each axis is stretched on its own, and the disabled
    // image is fitted although it is hidden.
    EXPECT_TRUE(scaleIs(b->getRendererNormal(), 2.0f, 0.5f));
    EXPECT_TRUE(scaleIs(b->getRendererDisabled(), 2.0f, 0.5f));
    EXPECT_EQ(b->getRendererNormal()->getPosition(), Vec2(12, 3));

    touch.began(Vec2(8, 8));
    // The zoom adds 0.1 to each fitted scale, 2.0 to 2.1 and 0.5 to 0.6. Multiplying by 1.1 would
    // give 2.2 and 0.55.
    EXPECT_TRUE(scaleIs(b->getRendererNormal(), 2.1f, 0.6f));
    passTime(0.1f);
    EXPECT_TRUE(scaleIs(b->getRendererClicked(), 2.1f, 0.6f));
    touch.ended(Vec2(8, 8));
    passTime(0.1f);
    EXPECT_TRUE(scaleIs(b->getRendererNormal(), 2.0f, 0.5f));
    EXPECT_TRUE(scaleIs(b->getRendererClicked(), 2.0f, 0.5f));

    // Disabled: the fitted scales at once, the disabled image shown.
    b->setBright(false);
    // No frame runs between setBright and these checks, so the switch must take effect within the
    // call.
    EXPECT_EQ(b->getVirtualRenderer(), b->getRendererDisabled());
    EXPECT_TRUE(b->getRendererDisabled()->isVisible());
    EXPECT_FALSE(b->getRendererNormal()->isVisible());
    EXPECT_TRUE(scaleIs(b->getRendererNormal(), 2.0f, 0.5f));
}

TEST_F(ButtonTest, VirtualRendererFollowsTheBrightStyle) {
    Button* b = button();
    EXPECT_EQ(b->getVirtualRenderer(), b->getRendererNormal());
    b->setBrightStyle(Widget::BrightStyle::HIGHLIGHT);
    EXPECT_EQ(b->getVirtualRenderer(), b->getRendererClicked());
    b->setBrightStyle(Widget::BrightStyle::NONE);
    // The NONE style has no image, so callers of getVirtualRenderer must be ready for null.
    EXPECT_EQ(b->getVirtualRenderer(), nullptr);
    // Turning bright off selects the disabled image even though the style was just set to NONE.
    b->setBright(false);
    EXPECT_EQ(b->getVirtualRenderer(), b->getRendererDisabled());
}

TEST_F(ButtonTest, NineSliceUsesTheCustomSizeAndGivesBackTheEarlierSetting) {
    Button* b = button();
    // Set while the images are still plain sprites: the insets have to be stored and handed to the
    // nine-slice sprites created on the next line.
    b->setCapInsets(Rect(2, 2, 8, 8));
    b->setScale9Enabled(true);
    EXPECT_FALSE(b->isIgnoreContentAdaptWithSize());
    b->ignoreContentAdaptWithSize(true);  // dropped while nine-slice is on
    EXPECT_FALSE(b->isIgnoreContentAdaptWithSize());
    b->setContentSize(Size(14, 10));
    DirectorHarness::frame();
    for (Node* r : {b->getRendererNormal(), b->getRendererClicked(), b->getRendererDisabled()}) {
        auto* nine = dynamic_cast<extension::Scale9Sprite*>(r);
        ASSERT_NE(nine, nullptr);
        // A nine-slice sprite takes the button's size as its preferred size, and its centre goes
        // to half of that, (7, 5).
        EXPECT_TRUE(nine->getPreferredSize().equals(Size(14, 10)));
        EXPECT_TRUE(nine->getCapInsets().equals(Rect(2, 2, 8, 8)));
        EXPECT_EQ(r->getPosition(), Vec2(7, 5));
        EXPECT_EQ(r->getLocalZOrder(), -2);
    }
    // The state is shown again on the new renderers.
    EXPECT_TRUE(b->getRendererNormal()->isVisible());
    EXPECT_FALSE(b->getRendererClicked()->isVisible());

    b->setScale9Enabled(false);
    // The flag was true before nine-slice, so it returns to true and the size falls back from 14 x
    // 10 to the image's 12 x 12. The insets stay stored for a later switch.
    EXPECT_TRUE(b->isIgnoreContentAdaptWithSize());
    EXPECT_TRUE(b->getContentSize().equals(Size(12, 12)));
    EXPECT_NE(dynamic_cast<Sprite*>(b->getRendererNormal()), nullptr);
    EXPECT_TRUE(b->getCapInsetsPressedRenderer().equals(Rect(2, 2, 8, 8)));

    // A button that used its custom size before keeps using it.
    Button* custom = button();
    custom->ignoreContentAdaptWithSize(false);
    custom->setScale9Enabled(true);
    custom->setScale9Enabled(false);
    EXPECT_FALSE(custom->isIgnoreContentAdaptWithSize());
}

TEST_F(ButtonTest, ZeroSizedImageStaysAtScaleOneWhereItWas) {
    // The texture is 4 x 4 but the frame's rectangle is empty, so the image is loaded and yet
    // measures zero.
    auto* frame = SpriteFrame::createWithTexture(solid(4, 4, kRed), Rect(0, 0, 0, 0));
    SpriteFrameCache::getInstance()->addSpriteFrame(frame, "ui-button-empty");
    // With PLIST the name is looked up in the sprite frame cache, not among files, so the frame
    // has to be registered first.
    Button* b = Button::create("ui-button-empty", "", "", Widget::TextureResType::PLIST);
    b->loadTexturePressed(solidPng("pressed.png", 4, 4, kBlue));
    scene->addChild(b);
    b->ignoreContentAdaptWithSize(false);
    b->setContentSize(Size(10, 10));
    DirectorHarness::frame();
    // Fitting would divide 10 by a width of 0; instead the scale stays 1 and the position is left
    // at the origin.
    EXPECT_TRUE(scaleIs(b->getRendererNormal(), 1.0f, 1.0f));
    EXPECT_EQ(b->getRendererNormal()->getPosition(), Vec2::ZERO);
    // The pressed image is fitted and centred as usual.
    EXPECT_EQ(b->getRendererClicked()->getPosition(), Vec2(5, 5));
    // The cache is a shared singleton that outlives the test, so the entry is taken out again.
    SpriteFrameCache::getInstance()->removeSpriteFrameByName("ui-button-empty");
}

TEST_F(ButtonTest, UnknownTextureTypeLoadsNothingYetCountsAsLoaded) {
    Button* b = button(false);
    // button(false) left the pressed image out, so this call alone decides whether one counts as
    // loaded. 7 is cast in to stand for a type the button does not know.
    b->loadTexturePressed(solidPng("pressed.png", 12, 12, kBlue), static_cast<Widget::TextureResType>(7));
    touch.began(Vec2(8, 8));
    // A loaded pressed image: the normal one is hidden (not enlarged).
    EXPECT_FALSE(b->getRendererNormal()->isVisible());
    EXPECT_TRUE(scaleIs(b->getRendererNormal(), 1.0f, 1.0f));
    touch.ended(Vec2(8, 8));
}

TEST_F(ButtonTest, TitleFontsAndSizes) {
    Button* b = button();
    b->setTitleText("OK");
    EXPECT_EQ(b->getTitleText(), "OK");
    // Half of the 12 x 12 button: the title is centred.
    EXPECT_EQ(b->getTitleRenderer()->getPosition(), Vec2(6, 6));
    b->setTitleColor(Color3B(1, 2, 3));
    EXPECT_EQ(b->getTitleColor(), Color3B(1, 2, 3));

    struct Size_ {
        float given;
        float reported;
    };
    // The getter reports the size as a whole number cut towards zero: 12.7 gives 12 and -3.9 gives
    // -3. 1e30 and NaN both give 2147483520, the largest float below 2^31.
    for (const Size_& s : {Size_{12.7f, 12.0f}, Size_{-3.9f, -3.0f}, Size_{1e30f, 2147483520.0f},
                           Size_{std::numeric_limits<float>::quiet_NaN(), 2147483520.0f}}) {
        b->setTitleFontSize(s.given);
        EXPECT_EQ(b->getTitleFontSize(), s.reported) << s.given;
    }
    // Replaces the NaN left by the loop. The label receives the full 12.7 even though the getter
    // reports 12.
    b->setTitleFontSize(12.7f);
    EXPECT_EQ(b->getTitleRenderer()->getSystemFontSize(), 12.7f);

    // A name that is no file: a system font of that name.
    b->setTitleFontName("Some Sans");
    EXPECT_EQ(b->getTitleFontName(), "Some Sans");
    EXPECT_EQ(b->getTitleRenderer()->getSystemFontName(), "Some Sans");
    // An existing font file: TrueType at the stored size.
    b->setTitleFontName(dejaVuSans());
    EXPECT_EQ(b->getTitleRenderer()->getTTFConfig().fontFilePath, dejaVuSans());
    EXPECT_EQ(b->getTitleRenderer()->getTTFConfig().fontSize, 12);
    b->setTitleFontSize(20.5f);
    // 20.5 is cut to 20 for TrueType, and a size change reaches a font file that is already in
    // use.
    EXPECT_EQ(b->getTitleRenderer()->getTTFConfig().fontSize, 20);
    EXPECT_TRUE(b->getContentSize().equals(Size(12, 12)));
    // A file that is not a font: no crash, the name is kept.
    b->setTitleFontName(solidPng("not-a-font.ttf", 2, 2, kRed));
    drawOn(b);
}

TEST_F(ButtonTest, FlipsReachTheTitleAndTheImages) {
    Button* b = button();
    b->setFlippedX(true);
    EXPECT_TRUE(static_cast<Sprite*>(b->getRendererNormal())->isFlippedX());
    EXPECT_TRUE(static_cast<Sprite*>(b->getRendererDisabled())->isFlippedX());
    // The title has no flip flag in use here; it is mirrored by a negative scale, while plain
    // sprites are checked through isFlippedX.
    EXPECT_EQ(b->getTitleRenderer()->getScaleX(), -1.0f);
    b->setScale9Enabled(true);
    // The flip was set before nine-slice, so it must carry over to the new sprites, which show it
    // as a scale of -1 like the title.
    EXPECT_EQ(b->getRendererClicked()->getScaleX(), -1.0f);
    b->setFlippedY(true);
    EXPECT_EQ(b->getRendererNormal()->getScaleY(), -1.0f);
    EXPECT_EQ(b->getTitleRenderer()->getScaleY(), -1.0f);
    b->setFlippedX(false);
    EXPECT_EQ(b->getRendererNormal()->getScaleX(), 1.0f);
    EXPECT_EQ(b->getTitleRenderer()->getScaleX(), 1.0f);
}

TEST_F(ButtonTest, CloneCopiesImagesTitleAndSettings) {
    Button* b = button();
    // Only the normal image's insets are set, so the copy's getter has to return exactly this
    // rectangle.
    b->setCapInsetsNormalRenderer(Rect(1, 1, 2, 2));
    b->setScale9Enabled(true);
    b->setContentSize(Size(14, 14));
    b->setTitleText("Go");
    b->setTitleFontSize(15.0f);
    b->setTitleColor(Color3B(9, 8, 7));
    b->setPressedActionEnabled(true);

    // The clone is not in a scene yet; everything up to its addChild is checked on the detached
    // copy.
    auto* copy = dynamic_cast<Button*>(b->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->isScale9Enabled());
    EXPECT_TRUE(copy->getContentSize().equals(Size(14, 14)));
    EXPECT_TRUE(copy->getCapInsetsNormalRenderer().equals(Rect(1, 1, 2, 2)));
    EXPECT_TRUE(static_cast<extension::Scale9Sprite*>(copy->getRendererClicked())->getOriginalSize().equals(Size(12, 12)));
    EXPECT_EQ(copy->getTitleText(), "Go");
    EXPECT_EQ(copy->getTitleFontSize(), 15.0f);
    EXPECT_EQ(copy->getTitleFontName(), "Thonburi");
    EXPECT_EQ(copy->getTitleColor(), Color3B(9, 8, 7));
    // Like its model, the clone gives back the setting from before nine-slice.
    copy->setScale9Enabled(false);
    EXPECT_TRUE(copy->isIgnoreContentAdaptWithSize());

    // The model still sits at the same spot. The copy is added after it and must react to the
    // touch itself, since its own renderer is checked.
    scene->addChild(copy);
    copy->setPosition(Vec2(8, 8));
    touch.began(Vec2(8, 8));
    EXPECT_TRUE(scaleIs(copy->getRendererNormal(), 1.1f, 1.1f));  // the pressed action came along
    touch.ended(Vec2(8, 8));
}

// The surface in each state of a 12 x 12 button at the centre: 144 pixels of the state's
// colour, 196 (14 x 14) for a plain normal image enlarged by 0.1 while pressed.
TEST_F(ButtonTest, EachStateDrawsItsImage) {
    const Pixel red{255, 0, 0, 255};
    const Pixel blue{0, 0, 255, 255};
    const Pixel green{0, 255, 0, 255};
    // The red image multiplied by the grey of a press: green and blue stay 0 and red falls from
    // 255 to 166.
    const Pixel grey{166, 0, 0, 255};

    Button* b = button();
    drawOn(b);
    EXPECT_EQ(countNear(red), 144);
    // The button starts at 8 - 6 = 2, so pixel (2, 2) is its corner and (1, 1) is still clear
    // background.
    EXPECT_TRUE(PixelNear(readPixel(2, 2), red));
    EXPECT_TRUE(PixelNear(readPixel(1, 1), Pixel{0, 0, 0, 0}));

    touch.began(Vec2(8, 8));
    drawOn(b);
    // The full 144 and not 196: the pressed action is off by default, so the images are swapped
    // without any zoom.
    EXPECT_EQ(countNear(blue), 144);
    EXPECT_EQ(countNear(red), 0);
    touch.ended(Vec2(8, 8));

    b->setEnabled(false);
    b->setBright(false);
    drawOn(b);
    EXPECT_EQ(countNear(green), 144);
    b->removeFromParent();

    Button* plain = button(false);
    drawOn(plain);  // fitted before the press
    touch.began(Vec2(8, 8));
    drawOn(plain);
    // 12 x 1.1 = 13.2, which spans 1.4 to 14.6. That covers the pixel centres from 1.5 to 14.5, 14
    // on each axis, hence 196.
    EXPECT_EQ(countNear(red), 196);
    touch.ended(Vec2(8, 8));
    drawOn(plain);
    EXPECT_EQ(countNear(red), 144);

    plain->setScale9Enabled(true);
    touch.began(Vec2(8, 8));
    drawOn(plain);
    // Still 144: a nine-slice button without a pressed image answers the press with colour, not
    // size.
    EXPECT_EQ(countNear(grey), 144);
    touch.ended(Vec2(8, 8));
    drawOn(plain);
    EXPECT_EQ(countNear(red), 144);
}

}  // namespace
}  // namespace stage::test
