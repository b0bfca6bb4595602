/*
 * Checks the tip box, the layout of long wrapped texts, the slide between account screens and the
 * loading overlay. The tests step the main loop's clock by hand, so an animation is read at exact
 * moments: presented() gives the value on screen at that moment, while getters such as center()
 * already hold the value the animation ends at. Views are found again by their tags, and weak
 * pointers show when an object has been released. The text tests lay out the same text with a line
 * limit of 0 and with a huge limit, and expect both results to agree.
 */
#include "ComPlatfrom/common/CommonFunc.h"
#include "ComPlatfrom/common/LoadView.h"
#include "ComPlatfrom/kit/Bitmap.h"
#include "ComPlatfrom/kit/CairoLibrary.h"
#include "ComPlatfrom/kit/Canvas.h"
#include "ComPlatfrom/kit/Label.h"
#include "ComPlatfrom/kit/GestureRecognizer.h"
#include "ComPlatfrom/kit/Spinner.h"
#include "stage/foundation/Log.h"
#include "ComPlatfrom/kit/Window.h"

#include "AccountKitFixture.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace stage::account::test {

using TipsPopupTest = AccountKitTest;

// The times add up across the advances: 0.15 s is inside the entry, 0.35 s is after it, 3.25 s is
// still fully shown, 3.45 s is half way out and 3.65 s is past the end. Changing one step shifts
// the moment of each check after it.
TEST_F(TipsPopupTest, BoxPlaceAndTimeline) {
    std::shared_ptr<View> view = View::create(Rect(0, 0, 400, 300));
    CommonFunc::popupTipsView(view.get(), 106, std::nullopt);
    std::shared_ptr<View> box = view->viewWithTag(CommonFunc::kTipsViewTag);
    ASSERT_TRUE(box);
    // Asserted rather than expected, because the next line indexes the first subview.
    ASSERT_EQ(box->subviews().size(), 1u);
    auto label = std::dynamic_pointer_cast<Label>(box->subviews()[0]);
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), "账号或密码错误");
    EXPECT_EQ(label->font(), Font::system(15));
    EXPECT_EQ(label->textColor(), Color::rgb(209, 209, 209, 0.9));
    EXPECT_EQ(box->backgroundColor(), Color::rgb(76, 76, 76, 0.9));
    EXPECT_EQ(box->cornerRadius(), 10);
    const Size labelSize = label->bounds().size;
    EXPECT_LE(labelSize.width, 320);
    // The margins are 15 points left and right and 10 above and below, since the label's centre is
    // also the middle of the box.
    EXPECT_EQ(box->bounds().size, Size(labelSize.width + 30, labelSize.height + 20));
    EXPECT_EQ(box->center(), Point(200, 180));
    EXPECT_EQ(label->center(), Point(box->bounds().midX(), box->bounds().midY()));

    MainLoop& loop = MainLoop::main();
    EXPECT_EQ(box->presented().alpha, 0);
    loop.advance(0.15);
    EXPECT_GT(box->presented().alpha, 0.2);
    EXPECT_LT(box->presented().transform.a, 1);
    loop.advance(0.2);
    EXPECT_EQ(box->presented().alpha, 1);
    loop.advance(2.9);  // 3.25 s
    EXPECT_EQ(box->presented().alpha, 1);
    loop.advance(0.2);  // 3.45 s: half way through the linear fade
    EXPECT_NEAR(box->presented().alpha, 0.5, 1e-6);
    // The box shrinks towards a scale of 0.01 while it fades, so half way it stands at (1 + 0.01)
    // / 2 = 0.505.
    EXPECT_NEAR(box->presented().transform.a, 0.505, 1e-6);
    EXPECT_TRUE(box->superview());
    loop.advance(0.2);
    EXPECT_FALSE(box->superview());
    EXPECT_EQ(view->viewWithTag(CommonFunc::kTipsViewTag), nullptr);
}

TEST_F(TipsPopupTest, SecondPopupRemovesTheFirstAtOnceAndUnknownCodesShowNothing) {
    std::shared_ptr<View> view = View::create(Rect(0, 0, 400, 300));
    CommonFunc::popupTipsView(view.get(), 1, std::nullopt);
    // Held weakly so that the test itself does not keep the first box alive; otherwise the expiry
    // check further down could not succeed.
    std::weak_ptr<View> first = view->viewWithTag(CommonFunc::kTipsViewTag);
    MainLoop::main().advance(1.0);
    CommonFunc::popupTipsView(view.get(), 403, std::string("登录失败"));
    // Checked before the clock moves again: the first box, only 1 s into its time, has to leave
    // within the call and not after a fade.
    EXPECT_EQ(view->subviews().size(), 1u);
    // Leaving the parent and being released are two steps. The release is checked only after the
    // queued work has run, so that work may hold the box until then.
    MainLoop::main().runPending();
    EXPECT_TRUE(first.expired());  // nothing keeps it alive
    auto label = std::dynamic_pointer_cast<Label>(view->viewWithTag(CommonFunc::kTipsViewTag)->subviews()[0]);
    EXPECT_EQ(label->text(), "登录失败");
    // A code with no text of its own and none passed in adds no box, yet the call still removes
    // the one on show.
    CommonFunc::popupTipsView(view.get(), 99, std::nullopt);
    EXPECT_TRUE(view->subviews().empty());
    // Ten seconds is well past the end of a tip's timeline, so a timer left behind by a replaced
    // box would have run by now, and nothing may be queued after it.
    MainLoop::main().advance(10);
    EXPECT_EQ(MainLoop::main().pendingCount(), 0u);
}

// A refusal whose "tel" is a megabyte shows a tip of a bounded text.
TEST_F(TipsPopupTest, ALongServerTextShowsBounded) {
    std::shared_ptr<View> view = View::create(Rect(0, 0, 400, 300));
    const BridgeValue reply = [] {
        BridgeValue r = BridgeValue::dictionary();
        r.set("isok", BridgeValue::ofInt(117));
        r.set("tel", BridgeValue::ofString(std::string(1000000, 'E')));
        return r;
    }();
    // The counts add up over calls, so they are cleared right before the popup to hold only its
    // own layout work.
    Canvas::resetTextLayoutCounts();
    CommonFunc::popupLoginFailure(view.get(), &reply);
    std::shared_ptr<View> box = view->viewWithTag(CommonFunc::kTipsViewTag);
    ASSERT_TRUE(box);
    auto label = std::dynamic_pointer_cast<Label>(box->subviews()[0]);
    ASSERT_TRUE(label);
    // The server's text is cut to kServerTextBytes and marked with an ellipsis, while the fixed
    // words before and after it stay whole.
    EXPECT_EQ(label->text(), "该临时账号已绑定，请用" + std::string(CommonFunc::kServerTextBytes, 'E') + "…登录");
    // Cutting after the layout would give the same label but hand the million bytes to the text
    // library; the count shows that the cut comes first.
    EXPECT_LT(Canvas::textLayoutCounts().bytes, 1000u);
}

// The text drawn in black across a picture 300 points wide.
static std::shared_ptr<Bitmap> drawnText(const std::string& text, const Font& font, int height, TextAlignment alignment,
                                         int lines, bool centerVertically) {
    // At 300 pixels a row and four bytes a pixel, a row of the picture takes 1200 bytes; the ink
    // sums below rely on this.
    cairo_surface_t* surface = Canvas::createSurface(300, height);
    cairo_t* cr = cairo_library::cairo_create(surface);
    Canvas(cr).drawText(text, font, Color::black(), Rect(0, 0, 300, height), alignment, lines, centerVertically);
    // The drawing context is released first, then the bitmap is taken, and only then is the
    // surface destroyed, because the bitmap is made from the surface.
    cairo_library::cairo_destroy(cr);
    std::shared_ptr<Bitmap> picture = Canvas::bitmapFromSurface(surface, 1);
    cairo_library::cairo_surface_destroy(surface);
    return picture;
}

// A wrapped text is handed to the text library a few lines at a time: the bytes handed
// grow with the text's length, never more than twice it, and none is handed more than
// a bound that does not depend on the length. The lines are those of one layout.
TEST_F(TipsPopupTest, WrappedTextLayoutWorkIsInProportionToItsLength) {
    const Font font = Font::system(15);
    // Zero means that no length has been measured yet. The second pass then compares its largest
    // piece with the first one's: ten times the text must not make the pieces any bigger.
    size_t largest = 0;
    for (const size_t length : {size_t(20000), size_t(200000)}) {
        SCOPED_TRACE(length);
        Canvas::resetTextLayoutCounts();
        const Size size = Canvas::measureText(std::string(length, 'E'), font, 300, 0);
        const Canvas::TextLayoutCounts counts = Canvas::textLayoutCounts();
        // The lower bound proves that the whole text was laid out, so that a measurement which
        // skips part of it cannot pass as cheap.
        EXPECT_GE(counts.bytes, length);
        EXPECT_LE(counts.bytes, 2 * length);
        EXPECT_LE(counts.largest, 4096u);
        if (largest) {
            EXPECT_EQ(counts.largest, largest);
        }
        largest = counts.largest;
        EXPECT_LE(size.width, 300);
        EXPECT_GT(size.height, 0);
    }
    // The lines are those of one layout of the whole text (a limit of more lines than the
    // text has lays it out whole): an unbroken word, short paragraphs, words of two scripts.
    std::string paragraphs, words;
    // Odd paragraphs end in a line feed and even ones in a carriage return and line feed, so both
    // endings meet the borders between windows.
    for (int i = 0; i < 400; ++i) paragraphs += "line " + std::to_string(i) + " 中文" + (i % 2 ? "\n" : "\r\n");
    for (int i = 0; i < 600; ++i) words += i % 7 ? "word " : "中文字 ";
    for (const std::string& text : {std::string(5000, 'E'), paragraphs, words}) {
        // A limit of 1 << 20, or 1048576 lines, is far above what these texts need, so this is the
        // single layout that serves as the reference.
        const Size whole = Canvas::measureText(text, font, 300, 1 << 20);
        EXPECT_EQ(Canvas::measureText(text, font, 300, 0), whole) << text.substr(0, 20);
        // The text has to be taller than fifty lines; a short one could fit in a single window and
        // the comparison would prove little.
        EXPECT_GT(whole.height, 100 * Canvas::measureText("E", font, 300, 0).height / 2);
        // Drawn alike, line for line: the ink down to any row is the same either way. (A
        // line placed on its own is placed to 1/256 of a pixel, which may round its glyphs
        // to the next row: the ink may differ by one row's worth, never by a line's.)
        const auto rowInk = [&](int lines) {
            // The 20 spare rows leave room around the vertically centred text, so that no ink is
            // cut off at the edges.
            const int height = static_cast<int>(whole.height) + 20;
            std::shared_ptr<Bitmap> picture = drawnText(text, font, height, TextAlignment::Center, lines, true);
            std::vector<double> ink(static_cast<size_t>(height));
            // Starts at byte 3 and steps by 4 to read the alpha of each pixel, which is the ink of
            // black text on a clear surface. Byte 1203, for example, is 1203 / 1200 = row 1.
            for (size_t i = 3; i < picture->rgba().size(); i += 4) ink[i / 1200] += picture->rgba()[i];
            return ink;
        };
        const std::vector<double> windowed = rowInk(0), single = rowInk(1 << 20);
        ASSERT_EQ(windowed.size(), single.size());
        const double row = *std::max_element(single.begin(), single.end());
        double above = 0;
        for (size_t r = 0; r < windowed.size(); ++r) {
            // A running sum rather than a row by row comparison: a line drawn one row lower leaves
            // a gap of about one row's ink that closes again on the next row, while a missing or
            // misplaced line adds up over its whole height and passes the limit.
            above += windowed[r] - single[r];
            ASSERT_LE(std::fabs(above), 1.5 * row) << text.substr(0, 20) << " row " << r;
        }
        // Two blank pictures would also agree, so some ink is required.
        EXPECT_GT(row, 0);
    }
}

// A paragraph takes its direction from its first letter of a direction, however far
// before a window that is: a paragraph of Latin words that goes on in Hebrew stays left to
// right, one in Arabic that goes on in Latin words right to left, and so does a paragraph
// of digits after it. Measured and drawn (left aligned), the windowed text is the whole
// one. A paragraph of digits and then Latin words after the Arabic one is no longer given
// the Arabic one's direction once its words come: it measures as in the whole text.
TEST_F(TipsPopupTest, AWrappedParagraphKeepsItsDirectionAcrossWindows) {
    const Font font = Font::system(15);
    const auto repeated = [](const std::string& piece, int times) {
        std::string text;
        for (int i = 0; i < times; ++i) text += piece;
        return text;
    };
    // Each piece is four letters of two bytes and a space, 9 bytes in all. The space lets the
    // repeated text wrap between words.
    const std::string hebrew = "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D ", arabic = "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85 ";
    for (const std::string& text : {repeated("word ", 100) + repeated(hebrew, 400), repeated(arabic, 300) + repeated("word ", 400),
                                    repeated(arabic, 300) + "\n" + repeated("123 ", 600)}) {
        const Size whole = Canvas::measureText(text, font, 300, 1 << 20);
        EXPECT_EQ(Canvas::measureText(text, font, 300, 0), whole) << text.substr(0, 20);
        // Sums the ink by column, since a wrong direction moves words sideways and leaves the rows
        // much the same. Byte 1203 is pixel 300, and 300 % 300 gives column 0 of the second row.
        const auto columnInk = [&](int lines) {
            const int height = static_cast<int>(whole.height) + 20;
            std::shared_ptr<Bitmap> picture = drawnText(text, font, height, TextAlignment::Left, lines, false);
            std::vector<double> ink(300);
            for (size_t i = 3; i < picture->rgba().size(); i += 4) ink[(i / 4) % 300] += picture->rgba()[i];
            return ink;
        };
        const std::vector<double> windowed = columnInk(0), single = columnInk(1 << 20);
        double total = 0, apart = 0;
        for (size_t c = 0; c < single.size(); ++c) {
            total += single[c];
            apart += std::fabs(windowed[c] - single[c]);
        }
        EXPECT_GT(total, 0);
        // Rounding of glyph positions may move a little ink to the next column, so up to a
        // twentieth of the total may differ; lines set from the wrong side would move far more.
        EXPECT_LT(apart, total / 20) << text.substr(0, 20);
    }
    const std::string digitsThenWords = repeated(arabic, 300) + "\n" + repeated("123 ", 600) + repeated("word ", 300);
    EXPECT_EQ(Canvas::measureText(digitsThenWords, font, 300, 0), Canvas::measureText(digitsThenWords, font, 300, 1 << 20));
}

TEST_F(TipsPopupTest, LoadLogOnlyInDebugModeForItsCodes) {
    // Static because the forwarder is a lambda without captures and can reach no local variable.
    // It outlives the test body, so it is cleared first in case the test is run again.
    static std::vector<std::string> lines;
    lines.clear();
    stage::setLogForwarder([](const char* line) { lines.emplace_back(line); });
    // Called before debug mode is turned on, so it must log nothing: 106 appears only once in the
    // expected lines.
    CommonFunc::printLoadLog(106);
    VADedAdedivuz::sharedVADedAdedivuz()->setGameDebugMode(true);
    // Codes 5 and 116 are missing from the expected lines, so debug mode alone is not enough; the
    // code must also be one that is logged.
    for (int64_t code : {0, 5, 106, 116, 115}) CommonFunc::printLoadLog(code);
    // Taken off before the comparison, so that later log lines of other tests do not end up in
    // this list.
    stage::setLogForwarder(nullptr);
    EXPECT_EQ(lines, (std::vector<std::string>{"VADedAdedivuz:ErrorCode = 0\n", "VADedAdedivuz:ErrorCode = 106\n",
                                               "VADedAdedivuz:ErrorCode = 115\n"}));
}

using ScreenSlideTest = AccountKitTest;

namespace {
// screen > container > main view, as the account screens are built.
struct StackedScreen {
    std::shared_ptr<View> screen, container, main;
    explicit StackedScreen(View* parent) {
        screen = View::create(Rect(0, 0, 667, 375));
        container = View::create(Rect(0, 0, 667, 375));
        main = View::create(Rect(158.5, 37.5, 350, 300));
        container->addSubview(main);
        screen->addSubview(container);
        parent->addSubview(screen);
    }
};
}  // namespace

TEST_F(ScreenSlideTest, EnterSlidesLeftAndBackRemovesTheLeavingScreen) {
    Environment::shared().setScreenSize(Size(1334, 750));
    std::shared_ptr<View> root = View::create(Rect(0, 0, 667, 375));
    StackedScreen old(root.get()), fresh(root.get());
    CommonFunc::enterNewViewAnimation(old.main.get(), fresh.main.get());
    EXPECT_EQ(fresh.container->transform(), Transform::scale(2, 2));
    // The new main view is drawn one width of 350 points to the right, while its center() is
    // already the final 333.5. The old one is sent the same distance to the left.
    EXPECT_EQ(fresh.main->presented().center.x, 333.5 + 350);
    EXPECT_EQ(fresh.main->center().x, 333.5);
    EXPECT_EQ(old.main->center().x, 333.5 - 350);
    MainLoop::main().advance(0.1);
    EXPECT_GT(fresh.main->presented().center.x, 333.5);
    EXPECT_LT(fresh.main->presented().center.x, 333.5 + 350);
    MainLoop::main().advance(0.15);
    EXPECT_EQ(fresh.main->presented().center.x, 333.5);

    // The arguments keep their order from the entry: first the view to come back, then the one
    // that leaves.
    CommonFunc::backOldViewAnimation(old.main.get(), fresh.main.get());
    EXPECT_EQ(old.main->center().x, 333.5);
    EXPECT_EQ(fresh.main->center().x, 333.5 + 350);
    // The leaving screen stays in the tree while it slides and is removed only once the 0.25 s
    // have passed.
    EXPECT_TRUE(fresh.screen->superview());
    MainLoop::main().advance(0.25);
    EXPECT_FALSE(fresh.screen->superview());
    EXPECT_TRUE(old.screen->superview());
}

using LoadViewTest = AccountKitTest;

namespace {
class CountingLoadDelegate : public LoadViewDelegate {
public:
    void closeLoadView() override { ++closes; }
    int closes = 0;
};
}  // namespace

TEST_F(LoadViewTest, LayoutWithAndWithoutTitle) {
    auto overlay = LoadView::create(std::string("登录中"), Rect(0, 0, 667, 375));
    EXPECT_EQ(overlay->backgroundColor(), Color::black(0.5));
    EXPECT_TRUE(overlay->isUserInteractionEnabled());
    std::shared_ptr<View> box = overlay->viewWithTag(LoadView::kBoxTag);
    auto spinner = std::dynamic_pointer_cast<Spinner>(overlay->viewWithTag(LoadView::kSpinnerTag));
    auto title = std::dynamic_pointer_cast<Label>(overlay->viewWithTag(LoadView::kTitleTag));
    ASSERT_TRUE(box && spinner && title);
    // The box is centred in the overlay: (667 - 100) / 2 = 283.5 and (375 - 100) / 2 = 137.5. The
    // spinner and title frames below are relative to the box.
    EXPECT_EQ(box->frame(), Rect(283.5, 137.5, 100, 100));
    EXPECT_EQ(box->backgroundColor(), Color::black());
    EXPECT_EQ(box->cornerRadius(), 10);
    EXPECT_EQ(spinner->frame(), Rect(35, 20, 30, 30));
    EXPECT_TRUE(spinner->isAnimating());
    EXPECT_EQ(title->frame(), Rect(0, 67.5, 100, 15));
    EXPECT_EQ(title->text(), "登录中");
    EXPECT_EQ(title->font(), Font::boldSystem(15));
    EXPECT_EQ(title->textColor(), Color::rgb(180, 180, 180));
    EXPECT_EQ(title->textAlignment(), TextAlignment::Center);
    // Passing no title moves the spinner to the middle of the box, (100 - 30) / 2 = 35, but leaves
    // the old text in the label.
    overlay->modifyTitle(std::nullopt);
    EXPECT_EQ(spinner->frame(), Rect(35, 35, 30, 30));
    EXPECT_EQ(title->text(), "登录中");

    auto untitled = LoadView::create(std::nullopt, Rect(0, 0, 200, 200));
    EXPECT_EQ(untitled->viewWithTag(LoadView::kSpinnerTag)->frame(), Rect(35, 35, 30, 30));
    EXPECT_EQ(std::dynamic_pointer_cast<Label>(untitled->viewWithTag(LoadView::kTitleTag))->text(), "");
}

TEST_F(LoadViewTest, FadesInSwallowsTouchesFadesOutThenTellsTheDelegateOnceAndLeaves) {
    auto window = Window::create(Rect(0, 0, 667, 375));
    auto screen = View::create(Rect(0, 0, 667, 375));
    int screenTaps = 0;
    auto below = TapGestureRecognizer::create([&](GestureRecognizer&) { ++screenTaps; });
    window->addSubview(screen);
    window->makeKeyAndVisible();
    auto overlay = LoadView::create(std::nullopt, Rect(0, 0, 667, 375));
    overlay->setTag(20150213);
    screen->addSubview(overlay);
    auto delegate = std::make_shared<CountingLoadDelegate>();
    overlay->setDelegate(delegate);
    std::weak_ptr<CountingLoadDelegate> weakDelegate = delegate;
    delegate.reset();  // the overlay keeps it

    overlay->showView();
    EXPECT_EQ(overlay->presented().alpha, 0);
    MainLoop::main().advance(0.3);
    EXPECT_EQ(overlay->presented().alpha, 1);
    WindowServer::shared().tap(Point(10, 10));
    EXPECT_EQ(screenTaps, 0);

    overlay->dismissView();
    MainLoop::main().advance(0.15);
    EXPECT_GT(overlay->presented().alpha, 0);
    // Still alive although the test dropped its own pointer, so the overlay owns its delegate
    // until the fade is over. Asserted because the next line goes through lock().
    ASSERT_FALSE(weakDelegate.expired());
    EXPECT_EQ(weakDelegate.lock()->closes, 0);
    // Keeps the delegate alive past the dismissal: the overlay lets go of it after the call, and
    // the count could not be read otherwise.
    std::shared_ptr<CountingLoadDelegate> watch = weakDelegate.lock();
    // Brings the fade to 0.35 s, past its end. The delegate is told, the overlay leaves its parent
    // and the delegate is dropped, all by then.
    MainLoop::main().advance(0.2);
    EXPECT_EQ(watch->closes, 1);
    EXPECT_FALSE(overlay->superview());
    EXPECT_EQ(overlay->delegate(), nullptr);
    (void)below;
}

TEST_F(LoadViewTest, DismissWithoutDelegateOnlyFadesAndLeaves) {
    auto parent = View::create(Rect(0, 0, 300, 300));
    auto overlay = LoadView::create(std::string("x"), Rect(0, 0, 300, 300));
    parent->addSubview(overlay);
    overlay->dismissView();
    // Just over the length of the fade, so the overlay is gone even with no delegate to tell.
    MainLoop::main().advance(0.31);
    EXPECT_TRUE(parent->subviews().empty());
}

TEST_F(LoadViewTest, OverlayRendersAHalfBlackVeilAndABlackBox) {
    auto window = Window::create(Rect(0, 0, 667, 375));
    window->setBackgroundColor(Color::rgb(200, 200, 200));
    window->addSubview(LoadView::create(std::nullopt, Rect(0, 0, 667, 375)));
    window->makeKeyAndVisible();
    std::shared_ptr<Bitmap> screen = WindowServer::shared().renderScreen(1);
    // A point outside the box shows the veil alone: black at half strength over 200 gives 200 *
    // 0.5 = 100.
    EXPECT_TRUE(near(rgbaAt(*screen, 5, 5), Rgba{100, 100, 100, 255})) << rgbaAt(*screen, 5, 5);
    // This point is inside the box, which starts at 283.5, 137.5, but above and to the left of the
    // spinner, which starts at 318.5, 157.5.
    EXPECT_TRUE(near(rgbaAt(*screen, 290, 145), Rgba{0, 0, 0, 255})) << rgbaAt(*screen, 290, 145);
}

}  // namespace stage::account::test
