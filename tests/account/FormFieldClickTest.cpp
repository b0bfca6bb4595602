// Clicking from field to field on every screen with text fields, on a screen larger than
// the layout's (so the openers scale the panels up, as on the host's 960 x 640 view): the
// clicked field takes the focus and the panel stays where it was, drawn.
#include "AccountKitFixture.h"
#include "ComPlatfrom/common/CommonFunc.h"
#include "ComPlatfrom/controller/FirstLogin.h"
#include "ComPlatfrom/kit/TextField.h"
#include "ComPlatfrom/kit/Window.h"
#include "ComPlatfrom/view/AccountVerify.h"
#include "ComPlatfrom/view/FindPassword.h"
#include "ComPlatfrom/view/NormalLogin.h"
#include "ComPlatfrom/view/NormalRegister.h"
#include "ComPlatfrom/view/PasswordVerify.h"
#include "ComPlatfrom/view/RegisterAccount.h"
#include "ComPlatfrom/view/ResetPassword.h"
#include "ComPlatfrom/view/SetNewPwd.h"
#include "ComPlatfrom/view/SetNick.h"
#include "ScratchPreferences.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace stage::account::test {
namespace {

const Size kHostScreen(960, 640);

// Every text field under `view`, in the order they were added.
void collectFields(const std::shared_ptr<View>& view, std::vector<std::shared_ptr<TextField>>& out) {
    if (auto field = std::dynamic_pointer_cast<TextField>(view)) {
        out.push_back(field);
        return;
    }
    for (const auto& sub : view->subviews()) collectFields(sub, out);
}

Point centreOnScreen(View& view) {
    const Rect b = view.bounds();
    return view.convertPoint(Point(b.midX(), b.midY()), nullptr);
}

// A form screen opened the way its openers do: over a host panel, slid in and scaled.
struct OpenedForm {
    const char* name;
    std::function<std::shared_ptr<FormScreen>()> make;
};

const std::vector<OpenedForm>& formScreens() {
    static const std::vector<OpenedForm> forms = {
        {"NormalRegister", []() { return std::shared_ptr<FormScreen>(NormalRegister::create()); }},
        {"AccountVerify", []() { return std::shared_ptr<FormScreen>(AccountVerify::create("13800000000")); }},
        {"PasswordVerify", []() { return std::shared_ptr<FormScreen>(PasswordVerify::create("13800000000")); }},
        {"RegisterAccount",
         []() { return std::shared_ptr<FormScreen>(RegisterAccount::create("13800000000", "123456")); }},
        {"FindPassword", []() { return std::shared_ptr<FormScreen>(FindPassword::create()); }},
        {"ResetPassword", []() { return std::shared_ptr<FormScreen>(ResetPassword::create("13800000000", "123456")); }},
        {"SetNewPwd", []() { return std::shared_ptr<FormScreen>(SetNewPwd::create()); }},
        {"SetNick", []() { return std::shared_ptr<FormScreen>(SetNick::create()); }},
    };
    return forms;
}

class FormFieldClickTest : public AccountKitTest {
protected:
    void SetUp() override {
        AccountKitTest::SetUp();
        Environment::shared().setScreenSize(kHostScreen);
        window = Window::create(Rect(0, 0, kHostScreen.width, kHostScreen.height));
    }
    void TearDown() override {
        window.reset();
        AccountKitTest::TearDown();
    }

    // Clicks every field, then the first again; after each click the field edits and the
    // panel is where it was, its colour drawn just above its bottom edge.
    void clickThrough(const std::string& name, const std::shared_ptr<View>& screen, const std::shared_ptr<View>& panel) {
        std::vector<std::shared_ptr<TextField>> fields;
        collectFields(screen, fields);
        ASSERT_FALSE(fields.empty()) << name;
        const Point panelPlace = centreOnScreen(*panel);
        const Rect panelBounds = panel->bounds();
        std::vector<std::shared_ptr<TextField>> order = fields;
        order.push_back(fields.front());
        for (size_t i = 0; i < order.size(); ++i) {
            const std::shared_ptr<TextField>& field = order[i];
            const Point place = centreOnScreen(*field);
            ASSERT_TRUE(WindowServer::shared().tap(place)) << name << " field " << i;
            MainLoop::main().advance(1);
            EXPECT_EQ(field, WindowServer::shared().firstResponder()) << name << " field " << i;
            EXPECT_TRUE(field->isEditing()) << name << " field " << i;
            if (i == 0) WindowServer::shared().insertText("1");
            const Point now = centreOnScreen(*panel);
            EXPECT_NEAR(panelPlace.x, now.x, 0.01) << name << " field " << i;
            EXPECT_NEAR(panelPlace.y, now.y, 0.01) << name << " field " << i;
            std::shared_ptr<Bitmap> picture = WindowServer::shared().renderScreen(1);
            ASSERT_NE(nullptr, picture);
            const Point below = panel->convertPoint(Point(panelBounds.midX(), panelBounds.maxY() - 8), nullptr);
            EXPECT_TRUE(near(rgbaAt(*picture, int(below.x), int(below.y)), Rgba{36, 39, 41, 255}))
                << name << " field " << i << ": " << rgbaAt(*picture, int(below.x), int(below.y));
        }
    }

    ScratchPreferences writable;
    std::shared_ptr<Window> window;
};

// The account login screen as the player reaches it: first login screen, then the
// returning player's button.
TEST_F(FormFieldClickTest, AccountLoginKeepsItsPanelWhenClickingFromFieldToField) {
    std::shared_ptr<FirstLogin> first = FirstLogin::create();
    window->setRootViewController(first);
    window->makeKeyAndVisible();
    MainLoop::main().advance(1);
    first->clickOldUserButton();
    MainLoop::main().advance(1);
    auto login = std::dynamic_pointer_cast<NormalLogin>(first->view()->viewWithTag(FirstLogin::kNormalLoginTag));
    ASSERT_NE(nullptr, login);
    clickThrough("NormalLogin", login, login->mMainView());
    EXPECT_EQ("1", login->mUserame()->text());
}

TEST_F(FormFieldClickTest, EveryFormScreenKeepsItsPanelWhenClickingFromFieldToField) {
    window->makeKeyAndVisible();
    for (const OpenedForm& form : formScreens()) {
        auto host = View::create(Rect(0, 0, kHostScreen.width, kHostScreen.height));
        auto hostPanel = View::create(Rect(0, 0, 350, 300));
        host->addSubview(hostPanel);
        window->addSubview(host);
        std::shared_ptr<FormScreen> screen = form.make();
        FormScreen::presentChild(*host, *hostPanel, screen, 1);
        MainLoop::main().advance(1);
        clickThrough(form.name, screen, screen->mMainView());
        host->removeFromSuperview();
    }
}

}  // namespace
}  // namespace stage::account::test
