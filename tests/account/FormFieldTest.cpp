// The text fields of every screen that has them, with the bundled pictures: clicking from
// field to field on a screen larger than the layout's (the openers scale the panels up, as
// on the host's 960 x 640 view) moves the focus and leaves the panel where it was, drawn;
// and every field is wide enough to show what it takes.
#include "AccountKitFixture.h"
#include "ComPlatfrom/common/CommonFunc.h"
#include "ComPlatfrom/controller/FirstLogin.h"
#include "ComPlatfrom/kit/Button.h"
#include "ComPlatfrom/kit/Canvas.h"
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
#include "ComPlatfrom/view/VerifyCodeScreen.h"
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

class FormFieldTest : public AccountKitTest {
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

    // Clicks from every field to every other; after each click the field edits and the
    // panel is where it was, its colour drawn just above its bottom edge.
    void clickThrough(const std::string& name, const std::shared_ptr<View>& screen, const std::shared_ptr<View>& panel) {
        std::vector<std::shared_ptr<TextField>> fields;
        collectFields(screen, fields);
        ASSERT_FALSE(fields.empty()) << name;
        const Point panelPlace = centreOnScreen(*panel);
        const Rect panelBounds = panel->bounds();
        std::vector<std::shared_ptr<TextField>> order;
        for (size_t from = 0; from < fields.size(); ++from)
            for (size_t to = 0; to < fields.size(); ++to)
                if (to != from) order.insert(order.end(), {fields[from], fields[to]});
        if (order.empty()) order.push_back(fields.front());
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
TEST_F(FormFieldTest, AccountLoginKeepsItsPanelWhenClickingFromFieldToField) {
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

TEST_F(FormFieldTest, EveryFormScreenKeepsItsPanelWhenClickingFromFieldToField) {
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

// The longest account (eleven digits) and the longest password (twelve bullets) fit in
// every field after its inner margin, in the field's font.
TEST_F(FormFieldTest, EveryFieldShowsTheLongestTextItTakes) {
    std::vector<std::pair<std::string, std::shared_ptr<View>>> screens = {{"NormalLogin", NormalLogin::create()}};
    for (const OpenedForm& form : formScreens()) screens.emplace_back(form.name, form.make());
    for (const auto& [name, screen] : screens) {
        std::vector<std::shared_ptr<TextField>> fields;
        collectFields(screen, fields);
        ASSERT_FALSE(fields.empty()) << name;
        for (size_t i = 0; i < fields.size(); ++i) {
            const TextField& field = *fields[i];
            const double margin = field.leftView() ? field.leftView()->frame().maxX() : 0;
            const double room = field.bounds().size.width - margin;
            for (const char* text : {"13800000000", "\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022"}) {
                const double needed = Canvas::measureText(text, field.font(), 0, 1).width;
                EXPECT_GE(room, needed) << name << " field " << i << " \"" << text << "\"";
            }
        }
    }
}

// The account login button stands beside the field box, as tall as the box and its
// margins; the code screens' OK button stands clear of the resend button.
TEST_F(FormFieldTest, ButtonsBesideFieldsLeaveThemClear) {
    std::shared_ptr<NormalLogin> login = NormalLogin::create();
    const Rect box = login->mUserame()->superview()->frame();
    std::shared_ptr<View> button;
    for (const auto& sub : login->mMainView()->subviews())
        if (auto b = std::dynamic_pointer_cast<Button>(sub); b && b->imageName() == "yjlogin2.png") button = b;
    ASSERT_NE(nullptr, button);
    const Rect loginFrame = button->frame();
    EXPECT_EQ(7.5, loginFrame.minX() - box.maxX());
    EXPECT_EQ(335, loginFrame.maxX());
    EXPECT_EQ(box.minY() - 2, loginFrame.minY());
    EXPECT_EQ(box.maxY() + 2, loginFrame.maxY());

    for (const OpenedForm& form : formScreens()) {
        auto code = std::dynamic_pointer_cast<VerifyCodeScreen>(form.make());
        if (!code) continue;
        const Rect resend = code->resendButton()->frame();
        for (const auto& sub : code->mMainView()->subviews()) {
            auto ok = std::dynamic_pointer_cast<Button>(sub);
            if (!ok || ok->imageName() != "yjok.png") continue;
            EXPECT_LE(resend.maxX(), ok->frame().minX()) << form.name;
            EXPECT_EQ(335, ok->frame().maxX()) << form.name;
        }
    }
}

}  // namespace
}  // namespace stage::account::test
