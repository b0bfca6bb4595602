// The login screen drawn, texts and all, from the main thread while its passport request
// runs on the transfer's worker thread and once the request is over. It is one of the
// threaded tests: a race between the kit's drawing and a request fails it there.
#include "AccountKitFixture.h"
#include "ComPlatfrom/common/CommonFunc.h"
#include "ComPlatfrom/common/LoadView.h"
#include "ComPlatfrom/kit/Label.h"
#include "ComPlatfrom/kit/Window.h"
#include "ComPlatfrom/kit/WindowServer.h"
#include "ComPlatfrom/load/LoadData.h"
#include "ComPlatfrom/load/PassportTransfer.h"
#include "ComPlatfrom/view/NormalLogin.h"
#include "FakePassport.h"
#include "FormScreenFixture.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace stage::account::test {
namespace {

// The label showing `text` in `view`'s tree; none when no label does.
std::shared_ptr<View> labelShowing(const View& view, const std::string& text) {
    for (const auto& sub : view.subviews()) {
        if (auto label = std::dynamic_pointer_cast<Label>(sub); label && label->text() == text) return label;
        if (std::shared_ptr<View> found = labelShowing(*sub, text)) return found;
    }
    return nullptr;
}

// Where `view` is shown on the screen now, in points; nowhere once it is off the screen.
Rect shownRect(const View& view) {
    const std::shared_ptr<View> parent = view.superview();
    return parent ? parent->convertRect(view.presented().frame(), nullptr) : Rect();
}

// Pixels of the screen within `rect` that stand out from the colour most of them have:
// the strokes of a text on its plain ground.
int inkIn(const Bitmap& screen, const Rect& rect) {
    const int x0 = std::max(0, static_cast<int>(rect.minX())), y0 = std::max(0, static_cast<int>(rect.minY()));
    const int x1 = std::min(screen.pixelWidth(), static_cast<int>(rect.maxX()));
    const int y1 = std::min(screen.pixelHeight(), static_cast<int>(rect.maxY()));
    std::map<uint32_t, int> counts;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) ++counts[screen.pixel(x, y)];
    if (counts.empty()) return 0;
    const uint32_t ground =
        std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second < b.second; })
            ->first;
    int ink = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const uint32_t p = screen.pixel(x, y);
            for (int shift = 0; shift < 32; shift += 8)
                if (std::abs(int((p >> shift) & 0xFF) - int((ground >> shift) & 0xFF)) > 32) {
                    ++ink;
                    break;
                }
        }
    return ink;
}

// A few strokes of an 11-point glyph at least.
constexpr int kSomeInk = 20;

struct DrawnRequestCase {
    const char* word;  // the fake passport's path word
    bool silent;       // the passport never answers: the request gives up on its own poll
    std::string tip;
};

class DrawingDuringRequestTest : public PassportScreenTest {
protected:
    DrawingDuringRequestTest() : PassportScreenTest("json") {}
};

TEST_F(DrawingDuringRequestTest, LoginScreenIsDrawnWithItsTextsWhileItsRequestRunsAndAfter) {
    const std::vector<DrawnRequestCase> cases = {
        // The passport answers once the screen has been drawn with the request in flight.
        {"gated", false, CommonFunc::tipsText(117, std::string("138"))},
        {"hold", true, "登录失败"},
    };
    for (const DrawnRequestCase& c : cases) {
        SCOPED_TRACE(c.word);
        ASSERT_TRUE(LoadData::setBaseUrl(origin + "/" + c.word + "/"));
        notices.clear();
        auto window = Window::create(Rect(0, 0, 667, 375));
        std::shared_ptr<NormalLogin> screen = NormalLogin::create();
        window->addSubview(screen);
        window->makeKeyAndVisible();
        // A grey text on the panel, the loading overlay's veil over it while the request runs.
        const std::shared_ptr<View> hint = labelShowing(*screen, "临时账号为一键注册时生成，请在手机相册中查看");
        ASSERT_NE(nullptr, hint);
        screen->mUserame()->setText("13812345678");
        screen->mPassword()->setText("123456");
        screen->clickLoginButton();
        ASSERT_EQ(std::optional<std::string>("登录"), overlayTitle(*screen));
        const std::shared_ptr<View> overlayTitleLabel =
            screen->viewWithTag(LoadData::kLoadViewTag)->viewWithTag(LoadView::kTitleTag);
        // The request has reached the passport: its worker is in the middle of it.
        EXPECT_EQ(0u, server.readLine().rfind("REQ GET /" + std::string(c.word) + "/login/", 0));

        // Drawn every round of the loop until the screen has heard the end of its request.
        int drawnInFlight = 0, hintInkedInFlight = 0, overlayInkedInFlight = 0;
        const auto drawn = [&]() {
            const std::shared_ptr<Bitmap> picture = WindowServer::shared().renderScreen(1);
            if (picture && PassportTransfer::unfinishedCount() > 0) {
                ++drawnInFlight;
                hintInkedInFlight += inkIn(*picture, shownRect(*hint)) > kSomeInk;
                overlayInkedInFlight += inkIn(*picture, shownRect(*overlayTitleLabel)) > kSomeInk;
                if (!c.silent && drawnInFlight == 1) EXPECT_TRUE(server.writeLine("RELEASE"));
            }
            return !notices.empty();
        };
        const int stalled = c.silent ? 1 : 0;
        pollUntil([&]() { return drawn() || (c.silent && overlayInkedInFlight > 0); }, std::numeric_limits<int>::max(),
                  stalled);
        if (c.silent) {
            // The overlay has faded in. Most of the wait passes undrawn, its end is drawn.
            EXPECT_TRUE(notices.empty());
            MainLoop::main().advance(19);
            pollUntil(drawn, std::numeric_limits<int>::max(), stalled);
            EXPECT_EQ("CLOSED", server.readLine());  // the worker held the connection to the end
        }
        ASSERT_EQ(1u, notices.size());
        EXPECT_GT(drawnInFlight, 0);
        EXPECT_EQ(drawnInFlight, hintInkedInFlight);

        EXPECT_EQ(c.tip, tipsIn(*screen->mMainView()));
        MainLoop::main().advance(0.35);  // the tip has popped up and the overlay faded out
        const std::shared_ptr<View> tip = screen->mMainView()->viewWithTag(CommonFunc::kTipsViewTag);
        ASSERT_NE(nullptr, tip);
        const std::shared_ptr<Bitmap> after = WindowServer::shared().renderScreen(1);
        ASSERT_TRUE(after);
        EXPECT_GT(inkIn(*after, shownRect(*tip)), kSomeInk);
        EXPECT_GT(inkIn(*after, shownRect(*hint)), kSomeInk);
        EXPECT_EQ(nullptr, screen->viewWithTag(LoadData::kLoadViewTag));
        window->removeFromSuperview();
    }
}

}  // namespace
}  // namespace stage::account::test
