/*
 * Draws windows, views and labels into memory bitmaps and checks the pixels and sizes that come
 * out. The screen tests show windows, let the shared WindowServer composite them at a given scale
 * and read single pixels back as RGBA, so views are laid out in points while samples are taken in
 * pixels. Making a window key and visible comes before rendering, and the order of showing decides
 * which window lies on top. The last two tests need no window: one renders a label directly, the
 * other takes bitmaps through PNG and JPEG.
 */
#include "ComPlatfrom/kit/Label.h"
#include "ComPlatfrom/kit/Window.h"

#include "AccountKitFixture.h"

namespace stage::account::test {

using RenderScreenTest = AccountKitTest;

namespace {
// A 350 x 300 panel in the platform's colours, radius 10, centred on a 667 x 375 window.
std::shared_ptr<Window> windowWithPanel(std::shared_ptr<View>* panelOut = nullptr) {
    auto window = Window::create(Rect(0, 0, 667, 375));
    auto panel = View::create(Rect(0, 0, 350, 300));
    // The centre puts the panel's origin at 333.5 - 175 = 158.5 and 187.5 - 150 = 37.5. Its edges
    // therefore cross the middle of pixels at scale 1.
    panel->setCenter(Point(333.5, 187.5));
    panel->setBackgroundColor(Color::rgb(36, 39, 41));
    panel->setCornerRadius(10);
    window->addSubview(panel);
    window->makeKeyAndVisible();
    // The panel is handed out for a caller that changes it after the window is shown; the others
    // pass nothing.
    if (panelOut) *panelOut = panel;
    return window;
}
}  // namespace

TEST_F(RenderScreenTest, RoundedPanelHasItsColourInsideAndIsClearAtItsCorner) {
    // The returned pointer is dropped here, so the panel appears in the picture only if showing
    // the window keeps it alive.
    windowWithPanel();
    std::shared_ptr<Bitmap> screen = WindowServer::shared().renderScreen(1);
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->pixelWidth(), 667);
    EXPECT_EQ(screen->pixelHeight(), 375);
    // Panel from (158.5, 37.5): its corner pixel lies outside the rounding.
    EXPECT_TRUE(near(rgbaAt(*screen, 333, 187), Rgba{36, 39, 41, 255})) << rgbaAt(*screen, 333, 187);
    // The middle of pixel (159, 38) is 1 point in from both panel edges. The rounding's centre is
    // 10 points in, so the distance is 9 * 1.414 = 12.7, more than the radius of 10, and the pixel
    // stays clear.
    EXPECT_EQ(rgbaAt(*screen, 159, 38).a, 0) << rgbaAt(*screen, 159, 38);
    // Pixel 170 is about 12 points inside the left edge at mid height, where the side is straight.
    // Pixel 100 lies left of 158.5, and the window has no background of its own, so alpha there is
    // 0 and not an opaque black.
    EXPECT_TRUE(near(rgbaAt(*screen, 170, 187), Rgba{36, 39, 41, 255}));
    EXPECT_EQ(rgbaAt(*screen, 100, 187).a, 0);
}

TEST_F(RenderScreenTest, DoubleScaleHasTwiceThePixels) {
    windowWithPanel();
    std::shared_ptr<Bitmap> screen = WindowServer::shared().renderScreen(2);
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->pixelWidth(), 1334);
    EXPECT_EQ(screen->pixelHeight(), 750);
    EXPECT_DOUBLE_EQ(screen->scale(), 2);
    // The size is in points: 1334 / 2 by 750 / 2. The pixel sampled next, (667, 375), is therefore
    // the point (333.5, 187.5), the middle of the panel.
    EXPECT_EQ(screen->size(), Size(667, 375));
    EXPECT_TRUE(near(rgbaAt(*screen, 667, 375), Rgba{36, 39, 41, 255}));
}

TEST_F(RenderScreenTest, HalfBlackOverlayDarkensWhatLiesBelowToHalf) {
    auto window = Window::create(Rect(0, 0, 667, 375));
    window->setBackgroundColor(Color::rgb(200, 100, 50));
    window->makeKeyAndVisible();
    auto veil = Window::create(Rect(0, 0, 667, 375));
    veil->setBackgroundColor(Color::black(0.5));
    // Shown second, so it is composited over the coloured window. Half black leaves 200 * 0.5 =
    // 100, 100 * 0.5 = 50 and 50 * 0.5 = 25, and alpha stays 255 because the window below is
    // opaque.
    veil->makeKeyAndVisible();
    std::shared_ptr<Bitmap> screen = WindowServer::shared().renderScreen(1);
    EXPECT_TRUE(near(rgbaAt(*screen, 10, 10), Rgba{100, 50, 25, 255})) << rgbaAt(*screen, 10, 10);
}

TEST_F(RenderScreenTest, StillWindowIsCompositedFromItsPictureAndAFadeDrawsNothingAgain) {
    std::shared_ptr<View> panel;
    auto window = windowWithPanel(&panel);
    WindowServer& server = WindowServer::shared();
    server.renderScreen(1);
    EXPECT_EQ(window->renderCount(), 1u);
    // Nothing changed since the first picture, so the count has to stay at 1.
    server.renderScreen(1);
    EXPECT_EQ(window->renderCount(), 1u);
    // A whole-window fade is applied when compositing.
    View::animate(0.3, [&] { window->setAlpha(0); });
    // Halfway through the fade a linear alpha would be about 127. The bounds of 60 and 200 also
    // admit an eased curve, and the draw count shows that the content was not drawn for it.
    MainLoop::main().advance(0.15);
    std::shared_ptr<Bitmap> half = server.renderScreen(1);
    EXPECT_EQ(window->renderCount(), 1u);
    const Rgba mid = rgbaAt(*half, 333, 187);
    EXPECT_GT(mid.a, 60);
    EXPECT_LT(mid.a, 200);
    // Takes the clock to 0.35 s, past the end of the 0.3 s fade, so the fade is over before alpha
    // is set back to 1.
    MainLoop::main().advance(0.2);
    // A change inside draws it again; an animation inside draws every time.
    window->setAlpha(1);
    panel->setBackgroundColor(Color::rgb(255, 0, 0));
    server.renderScreen(1);
    // One more drawing, caused by the panel's new colour; restoring the window's alpha adds none.
    EXPECT_EQ(window->renderCount(), 2u);
    View::animate(1, [&] { panel->setAlpha(0.5); });
    server.renderScreen(1);
    MainLoop::main().advance(0.1);
    server.renderScreen(1);
    // The two pictures taken while the panel's own alpha is animated each draw the window: 2 + 2 =
    // 4.
    EXPECT_EQ(window->renderCount(), 4u);
}

TEST_F(RenderScreenTest, MaskAndClippingCutTheContent) {
    auto window = Window::create(Rect(0, 0, 200, 200));
    auto outer = View::create(Rect(0, 0, 100, 100));
    outer->setClipsToBounds(true);
    // Reaches from 50 to 150 on both axes, while the clipping parent ends at 100. Pixel (75, 75)
    // is thus green and (125, 125) is cut away.
    auto inner = View::create(Rect(50, 50, 100, 100));
    inner->setBackgroundColor(Color::rgb(0, 255, 0));
    outer->addSubview(inner);
    window->addSubview(outer);
    auto masked = View::create(Rect(100, 0, 100, 100));
    masked->setBackgroundColor(Color::rgb(0, 0, 255));
    // The mask is in the view's own coordinates. With the view at x = 100 it keeps window columns
    // 100 to 149, so 120 is blue and 175 is clear.
    masked->setMaskRect(Rect(0, 0, 50, 100));
    window->addSubview(masked);
    window->makeKeyAndVisible();
    std::shared_ptr<Bitmap> screen = WindowServer::shared().renderScreen(1);
    EXPECT_TRUE(near(rgbaAt(*screen, 75, 75), Rgba{0, 255, 0, 255}));
    EXPECT_EQ(rgbaAt(*screen, 125, 125).a, 0);
    EXPECT_TRUE(near(rgbaAt(*screen, 120, 50), Rgba{0, 0, 255, 255}));
    EXPECT_EQ(rgbaAt(*screen, 175, 50).a, 0);
}

TEST_F(RenderScreenTest, LabelsDrawCjkTextAndMeasureIt) {
    auto label = Label::create(Rect(0, 0, 200, 40));
    label->setText("临时账号");
    label->setFont(Font::system(20));
    label->setTextColor(Color::white());
    // Replaces the 200 x 40 frame size with that of the text, which the bounds below rely on.
    label->sizeToFit();
    // Four CJK characters of a 20-point font: about 80 points wide, one line high.
    EXPECT_GT(label->bounds().size.width, 70);
    EXPECT_LT(label->bounds().size.width, 90);
    EXPECT_GT(label->bounds().size.height, 18);
    EXPECT_LT(label->bounds().size.height, 35);
    std::shared_ptr<Bitmap> picture = label->renderToBitmap(2, false);
    ASSERT_TRUE(picture);
    // Counts pixels that are more than half opaque. The measured size alone would not show that
    // any glyph was drawn.
    int inked = 0;
    for (int y = 0; y < picture->pixelHeight(); ++y)
        for (int x = 0; x < picture->pixelWidth(); ++x) inked += rgbaAt(*picture, x, y).a > 128;
    EXPECT_GT(inked, 200);
}

TEST_F(RenderScreenTest, BitmapsDecodeAndEncodeBothFormats) {
    std::vector<uint8_t> rgba(8 * 4 * 4);
    // Four bytes a pixel: the first 64 bytes are 16 pixels, the two upper rows of 8, in opaque
    // red. The two lower rows are red with alpha 128.
    for (size_t i = 0; i < rgba.size(); i += 4) rgba[i] = 255, rgba[i + 3] = i < 64 ? 255 : 128;
    std::shared_ptr<Bitmap> image = Bitmap::fromRGBA(8, 4, rgba, 2);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), Size(4, 2));
    // At scale 2 the 8 x 4 pixels measure 4 x 2 points; orientation 3 swaps the sides.
    EXPECT_EQ(image->withOrientation(3)->size(), Size(2, 4));
    std::shared_ptr<Bitmap> png = Bitmap::fromData(image->encodePNG());
    ASSERT_TRUE(png);
    EXPECT_EQ(png->rgba(), rgba);  // straight alpha survives
    // JPEG has no alpha: half-transparent red lands on white.
    std::shared_ptr<Bitmap> jpeg = Bitmap::fromData(
        Bitmap::fromRGBA(16, 16, std::vector<uint8_t>(16 * 16 * 4, 128), 1)->encodeJPEG(95));
    ASSERT_TRUE(jpeg);
    EXPECT_EQ(jpeg->pixelWidth(), 16);
    // All bytes of the source are 128, a grey at about half opacity. Over white that gives 128 *
    // 128 / 255 + 255 * 127 / 255, about 64 + 127 = 191; the tolerance of 4 allows for lossy
    // coding.
    EXPECT_TRUE(near(rgbaAt(*jpeg, 8, 8), Rgba{191, 191, 191, 255}, 4)) << rgbaAt(*jpeg, 8, 8);
    EXPECT_EQ(Bitmap::fromData("GIF89a not an image"), nullptr);
    EXPECT_EQ(Bitmap::fromData(""), nullptr);
    // The buffer has to match the dimensions: 2 x 2 pixels need 16 bytes and get 3. The 5000 x
    // 5000 request below comes with no bytes at all. Both give null instead of a partly filled
    // bitmap.
    EXPECT_EQ(Bitmap::fromRGBA(2, 2, std::vector<uint8_t>(3), 1), nullptr);
    EXPECT_EQ(Bitmap::fromRGBA(5000, 5000, std::vector<uint8_t>(), 1), nullptr);
}

}  // namespace stage::account::test
