#pragma once
// The form screens' tests: tips and overlay read back, keyboard notices, one recorder for
// every form delegate, a session to log in, and the fake passport's request lines.
#include "ComPlatfrom/common/CommonFunc.h"
#include "ComPlatfrom/common/LoadView.h"
#include "ComPlatfrom/common/SaveData.h"
#include "ComPlatfrom/common/SaveLoginInfo.h"
#include "ComPlatfrom/common/UserInfo.h"
#include "ComPlatfrom/kit/Label.h"
#include "ComPlatfrom/kit/ScrollView.h"
#include "ComPlatfrom/kit/WindowServer.h"
#include "ComPlatfrom/load/LoadData.h"
#include "ComPlatfrom/view/FindPassword.h"
#include "ComPlatfrom/view/NormalRegister.h"
#include "ComPlatfrom/view/SetNewPwd.h"
#include "ComPlatfrom/view/SetNick.h"
#include "FakePassport.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace stage::account::test {

// The text of the tips popup laid directly on `view`, "" when none is.
inline std::string tipsIn(View& view) {
    for (const auto& sub : view.subviews()) {
        if (sub->tag() != CommonFunc::kTipsViewTag) continue;
        for (const auto& inner : sub->subviews())
            if (auto label = std::dynamic_pointer_cast<Label>(inner)) return label->text();
    }
    return "";
}

// The loading overlay's title over `screen`; none when no overlay is shown.
inline std::optional<std::string> overlayTitle(View& screen) {
    std::shared_ptr<View> overlay = screen.viewWithTag(LoadData::kLoadViewTag);
    if (!overlay) return std::nullopt;
    auto title = std::dynamic_pointer_cast<Label>(overlay->viewWithTag(LoadView::kTitleTag));
    return title ? title->text() : std::string();
}

// The title label of a form screen's panel.
inline std::string formTitle(const std::shared_ptr<View>& panel) {
    auto title = std::dynamic_pointer_cast<Label>(panel->subviews().at(1));
    return title ? title->text() : std::string("<no label>");
}

inline void postKeyboard(double width, double height) {
    BridgeValue frame = BridgeValue::dictionary();
    frame.set("width", BridgeValue::ofFloat(width));
    frame.set("height", BridgeValue::ofFloat(height));
    PlatformNotificationCenter::defaultCenter().post(kKeyboardDidShowNotification, frame);
}

inline size_t keyboardObservers() {
    return PlatformNotificationCenter::defaultCenter().observerCount(kKeyboardDidShowNotification);
}

inline std::shared_ptr<TextField> singleField(const std::shared_ptr<View>& panel) {
    return std::dynamic_pointer_cast<TextField>(panel->viewWithTag(FormScreen::kSingleFieldTag));
}

// Every report a form screen makes, in order: the method and its argument.
struct FormRecorder : NormalRegisterDelegate,
                      AccountVerifyDelegate,
                      PasswordVerifyDelegate,
                      RegisterAccountDelegate,
                      FindPasswordDelegate,
                      ResetPasswordDelegate,
                      SetNewPwdDelegate,
                      SetNickDelegate {
    std::vector<std::pair<std::string, ViewPtr>> views;
    std::vector<std::pair<std::string, bool>> flags;
    void cancleNormalRegister(const ViewPtr& v) override { views.emplace_back("cancleNormalRegister", v); }
    void cancleAccountVerify(const ViewPtr& v) override { views.emplace_back("cancleAccountVerify", v); }
    void canclePasswordVerify(const ViewPtr& v) override { views.emplace_back("canclePasswordVerify", v); }
    void cancleRegisterAccount(const ViewPtr& v) override { views.emplace_back("cancleRegisterAccount", v); }
    void cancleFindPassword(const ViewPtr& v) override { views.emplace_back("cancleFindPassword", v); }
    void cancleResetPassword(const ViewPtr& v) override { views.emplace_back("cancleResetPassword", v); }
    void cancleSetNewPwd(bool b) override { flags.emplace_back("cancleSetNewPwd", b); }
    void cancleSetNick(bool b) override { flags.emplace_back("cancleSetNick", b); }
    size_t reports() const { return views.size() + flags.size(); }
};

inline std::vector<std::string> savedAccountNames() {
    std::vector<std::string> names;
    for (const auto& account : SaveData::shareInstance()->getUserArray()) names.push_back(account->mAcc());
    return names;
}

inline std::shared_ptr<UserInfo> formAccount(const std::string& acc, int64_t type = 1) {
    return UserInfo::createInstance(type, acc, "name " + acc, "D" + acc);
}

// Form screens against the fake passport (path word "json" unless given).
class FormScreenTest : public PassportScreenTest {
protected:
    explicit FormScreenTest(std::string word = "json") : PassportScreenTest(std::move(word)) {}
    void TearDown() override {
        // Overlays still fading out hold their requests, and the requests their screens.
        MainLoop::main().advance(1);
        recorder.reset();
        PassportScreenTest::TearDown();
    }
    // A session as a login leaves it: user id 9, token "t".
    static void logIn() {
        SaveLoginInfo* session = SaveLoginInfo::shareInstance();
        session->setMUid("9");
        session->setMToken("t");
        session->setMIsLogined(true);
    }
    void save(const std::vector<std::shared_ptr<UserInfo>>& accounts) {
        ASSERT_TRUE(SaveData::shareInstance()->setUserArray(accounts));
    }
    // The next request the fake passport saw, as "<path and query up to the signature>";
    // "" when none came. Signed requests only.
    std::string nextRequest(int timeoutMs = stage::test::kPatienceMs) {
        const std::string line = server.readLine(timeoutMs);
        if (line.empty()) return "";
        EXPECT_EQ(" 0 ok", line.substr(line.size() - 5)) << line;
        const size_t sign = line.find("&sign=");
        return line.substr(0, sign == std::string::npos ? line.size() : sign);
    }
    void typeInto(const std::shared_ptr<TextField>& field, const std::string& text) { field->setText(text); }

    std::shared_ptr<FormRecorder> recorder = std::make_shared<FormRecorder>();
};

}  // namespace stage::account::test
