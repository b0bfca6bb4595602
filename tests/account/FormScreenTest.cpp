// The frame every form screen shares: its view tree and geometry, keyboard avoidance,
// rotation, the reply classification, back, return keys and the input limits.
#include "AccountKitFixture.h"
#include "ComPlatfrom/view/AccountVerify.h"
#include "ComPlatfrom/view/FindPassword.h"
#include "ComPlatfrom/view/NormalRegister.h"
#include "ComPlatfrom/view/PasswordVerify.h"
#include "ComPlatfrom/view/RegisterAccount.h"
#include "ComPlatfrom/view/ResetPassword.h"
#include "ComPlatfrom/view/SetNewPwd.h"
#include "ComPlatfrom/view/SetNick.h"
#include "FormScreenFixture.h"

#include <cmath>
#include <functional>

namespace stage::account::test {
namespace {

// One form screen made for a table row, with its delegate set to the recorder.
struct FormMaker {
    const char* name;
    // Takes the recorder by reference and returns the screen as its base type. The caller has to
    // keep the recorder alive, since the screen's delegate link doesn't.
    std::function<std::shared_ptr<FormScreen>(const std::shared_ptr<FormRecorder>&)> make;
};

const std::vector<FormMaker>& formMakers() {
    static const std::vector<FormMaker> makers = {
        {"NormalRegister", [](const std::shared_ptr<FormRecorder>& r) {
             // The delegate is set while the concrete type is still known, because each screen
             // reports through a delegate interface of its own; the recorder implements all of
             // them.
             auto s = NormalRegister::create();
             s->setDelegate(r);
             return std::shared_ptr<FormScreen>(s);
         }},
        {"AccountVerify", [](const std::shared_ptr<FormRecorder>& r) {
             auto s = AccountVerify::create("13800000000");
             s->setDelegate(r);
             return std::shared_ptr<FormScreen>(s);
         }},
        {"PasswordVerify", [](const std::shared_ptr<FormRecorder>& r) {
             auto s = PasswordVerify::create("13800000000");
             s->setDelegate(r);
             return std::shared_ptr<FormScreen>(s);
         }},
        {"RegisterAccount", [](const std::shared_ptr<FormRecorder>& r) {
             auto s = RegisterAccount::create("13800000000", "123456");
             s->setDelegate(r);
             return std::shared_ptr<FormScreen>(s);
         }},
        {"FindPassword", [](const std::shared_ptr<FormRecorder>& r) {
             auto s = FindPassword::create();
             s->setDelegate(r);
             return std::shared_ptr<FormScreen>(s);
         }},
        {"ResetPassword", [](const std::shared_ptr<FormRecorder>& r) {
             auto s = ResetPassword::create("13800000000", "123456");
             s->setDelegate(r);
             return std::shared_ptr<FormScreen>(s);
         }},
        {"SetNewPwd", [](const std::shared_ptr<FormRecorder>& r) {
             auto s = SetNewPwd::create();
             s->setDelegate(r);
             return std::shared_ptr<FormScreen>(s);
         }},
        {"SetNick", [](const std::shared_ptr<FormRecorder>& r) {
             auto s = SetNick::create();
             s->setDelegate(r);
             return std::shared_ptr<FormScreen>(s);
         }},
    };
    // The table is built on the first call and lives until the program ends, so the returned
    // reference stays valid.
    return makers;
}

std::shared_ptr<FormScreen> makeForm(const std::string& name, const std::shared_ptr<FormRecorder>& recorder) {
    // The comparison is by content, and the name must match a table entry exactly. A name not in
    // the table gives null, which the callers dereference without a check.
    for (const FormMaker& maker : formMakers())
        if (name == maker.name) return maker.make(recorder);
    return nullptr;
}

// The first (or only) editable field of a screen's panel, depth first.
std::vector<std::shared_ptr<TextField>> formFieldsOf(View& view) {
    std::vector<std::shared_ptr<TextField>> found;
    for (const auto& sub : view.subviews()) {
        // A field is added before the fields inside it, and siblings keep their subview order. For
        // RegisterAccount that makes the nickname 0, the password 1 and its confirmation 2, the
        // last two found by descending into the box.
        if (auto field = std::dynamic_pointer_cast<TextField>(sub)) found.push_back(field);
        for (const auto& inner : formFieldsOf(*sub)) found.push_back(inner);
    }
    return found;
}

// Adds nothing to the fixture; it gives these tests a suite name of their own and keeps the
// default path word.
class FormScreenFrameTest : public FormScreenTest {};

TEST_F(FormScreenFrameTest, ViewTreeAndGeometry) {
    auto find = FindPassword::create();
    EXPECT_EQ(Rect(0, 0, 667, 375), find->frame());
    EXPECT_TRUE(find->backgroundColor().isClear());
    ASSERT_EQ(1u, find->subviews().size());
    EXPECT_EQ(find->scrollView(), find->subviews()[0]);
    // The scroll view is a 350 x 667 column centred on the 667 x 375 screen: (667 - 350) / 2 =
    // 158.5 across and (375 - 667) / 2 = -146 down, so it reaches past the screen at top and
    // bottom.
    EXPECT_EQ(Rect(158.5, -146, 350, 667), find->scrollView()->frame());
    EXPECT_FALSE(find->scrollView()->showsVerticalScrollIndicator());
    EXPECT_TRUE(find->scrollView()->clipsToBounds());
    EXPECT_EQ(1u, find->scrollView()->gestureRecognizers().size());
    const std::shared_ptr<View>& panel = find->mMainView();
    // The panel is centred in the column: (667 - 260) / 2 = 203.5. On the screen its top is at
    // 203.5 - 146 = 57.5, the figure the keyboard tests build on.
    EXPECT_EQ(Rect(0, 203.5, 350, 260), panel->frame());
    EXPECT_EQ(Color::rgb(36, 39, 41), panel->backgroundColor());
    EXPECT_EQ(10, panel->cornerRadius());
    // Back button, title, field, OK button, in that order.
    ASSERT_EQ(4u, panel->subviews().size());
    auto back = std::dynamic_pointer_cast<Button>(panel->subviews()[0]);
    ASSERT_NE(nullptr, back);
    EXPECT_EQ(Rect(0, 0, 44, 44), back->frame());
    EXPECT_EQ("yjbackbutton.png", back->imageName());
    auto title = std::dynamic_pointer_cast<Label>(panel->subviews()[1]);
    ASSERT_NE(nullptr, title);
    EXPECT_EQ(Rect(0, 0, 350, 44), title->frame());
    EXPECT_EQ("找回密码", title->text());
    EXPECT_EQ(Font::boldSystem(18), title->font());
    EXPECT_EQ(Color::rgb(180, 180, 180), title->textColor());
    // The title spans the panel's full width and lies above the back button, so it must not take
    // touches, or the button under its left end would get none.
    EXPECT_FALSE(title->isUserInteractionEnabled());
    auto field = std::dynamic_pointer_cast<TextField>(panel->subviews()[2]);
    ASSERT_NE(nullptr, field);
    EXPECT_EQ(FormScreen::kSingleFieldTag, field->tag());
    // The field starts 15 below the 44-point title row and ends at 104, the bottom edge the
    // keyboard offsets are worked out from.
    EXPECT_EQ(Rect(15, 59, 320, 45), field->frame());
    EXPECT_EQ(Color::rgb(213, 213, 213), field->backgroundColor());
    EXPECT_EQ(Font::system(15), field->font());
    EXPECT_EQ(KeyboardType::NumberPad, field->keyboardType());
    EXPECT_EQ(ReturnKeyType::Done, field->returnKeyType());
    EXPECT_EQ("请输入您的手机号", field->placeholder());
    auto ok = std::dynamic_pointer_cast<Button>(panel->subviews()[3]);
    ASSERT_NE(nullptr, ok);
    EXPECT_EQ("yjok.png", ok->imageName());
    // With a single field the OK button ends 30 above the bottom of the 260-point panel; on the
    // screens with a password box the gap is 25.
    EXPECT_EQ(230, ok->frame().maxY());
    EXPECT_EQ(175, ok->center().x);

    // A first field and a password box: panel 310, box at 119, OK 25 above the bottom.
    auto reg = RegisterAccount::create("13800000000", "123456");
    // The taller panel is centred the same way: (667 - 310) / 2 = 178.5, which puts its top at
    // 32.5 on the screen.
    EXPECT_EQ(Rect(0, 178.5, 350, 310), reg->mMainView()->frame());
    const std::shared_ptr<View> box = reg->mPassword()->superview();
    EXPECT_EQ(Rect(15, 119, 320, 90), box->frame());
    ASSERT_EQ(3u, box->subviews().size());
    // The first subview is the one-point line between the two fields, so the fields themselves
    // follow at 1 and 2.
    EXPECT_EQ(Rect(10, 45, 300, 1), box->subviews()[0]->frame());
    EXPECT_EQ(Rect(0, 0, 320, 45), reg->mPassword()->frame());
    // Field frames are relative to the box. With the box at 119, the upper field ends at 164 and
    // the lower at 209 in the panel.
    EXPECT_EQ(Rect(0, 45, 320, 45), reg->mConfirmPassword()->frame());
    EXPECT_TRUE(reg->mPassword()->isSecureTextEntry());
    EXPECT_TRUE(reg->mConfirmPassword()->isSecureTextEntry());
    EXPECT_TRUE(reg->mConfirmPassword()->backgroundColor().isClear());
    EXPECT_FALSE(reg->mUserame()->isSecureTextEntry());
    EXPECT_EQ(285, reg->mMainView()->subviews().back()->frame().maxY());

    // No first field: the box takes its place.
    auto reset = ResetPassword::create("13800000000", "123456");
    // The box starts at 59, where the first field would be, and ends at 149 in a 260-point panel.
    EXPECT_EQ(Rect(15, 59, 320, 90), reset->mPassword()->superview()->frame());
    EXPECT_EQ(235, reset->mMainView()->subviews().back()->frame().maxY());
    EXPECT_EQ("重置密码", formTitle(reset->mMainView()));
    auto change = SetNewPwd::create();
    EXPECT_EQ("修改密码", formTitle(change->mMainView()));
    EXPECT_TRUE(change->mOldPassword()->isSecureTextEntry());
    EXPECT_EQ(Rect(15, 59, 320, 45), change->mOldPassword()->frame());
    EXPECT_EQ("修改昵称", formTitle(SetNick::create()->mMainView()));
    EXPECT_EQ("基本设置", formTitle(reg->mMainView()));
}

// A 250-point keyboard on the 667 x 375 screen: the keyboard's top is at 67.5 in the
// 260-point panel, so a single field at 59 (bottom 104) is covered by 36.5.
TEST_F(FormScreenFrameTest, KeyboardOverASingleField) {
    for (const char* name : {"FindPassword", "SetNick", "NormalRegister"}) {
        std::shared_ptr<FormScreen> screen = makeForm(name, recorder);
        // Sent through the notification centre, so this also proves that the screen subscribed.
        // The test gives no field the focus, and the single field is still scrolled clear.
        postKeyboard(667, 250);
        // 36.5 of cover plus a margin of 10 makes 46.5. The content grows by that amount, 667 +
        // 46.5 = 713.5, so the scroll view has room for the offset.
        EXPECT_EQ(Size(350, 713.5), screen->scrollView()->contentSize()) << name;
        EXPECT_EQ(46.5, screen->scrollView()->contentOffset().y) << name;
        PlatformNotificationCenter::defaultCenter().post(kKeyboardWillHideNotification, BridgeValue::dictionary());
        // Hiding the keyboard takes the extra range away again.
        EXPECT_EQ(Size(350, 667), screen->scrollView()->contentSize()) << name;
    }
}

TEST_F(FormScreenFrameTest, KeyboardOverThePasswordBoxFollowsTheFocusDownOnly) {
    auto reset = ResetPassword::create("13800000000", "123456");
    const std::shared_ptr<ScrollView>& scroll = reset->scrollView();
    reset->mPassword()->becomeFirstResponder();
    reset->keyboardDidShow(250);
    // The range is sized for the bottom of the box, not for the focused field: 149 - 67.5 + 10 =
    // 91.5, and 667 + 91.5 = 758.5.
    EXPECT_EQ(Size(350, 758.5), scroll->contentSize());
    // The offset follows the focused field, whose bottom is at 104: 104 - 67.5 + 10 = 46.5.
    EXPECT_EQ(46.5, scroll->contentOffset().y);
    // Down to the lower field: further up.
    reset->mConfirmPassword()->becomeFirstResponder();
    // The lower field ends at 149, so its offset uses up the whole 91.5 of range.
    EXPECT_EQ(91.5, scroll->contentOffset().y);
    // Back to the upper field: no scrolling back.
    reset->mPassword()->becomeFirstResponder();
    EXPECT_EQ(91.5, scroll->contentOffset().y);
    reset->keyboardWillHide();

    // Now the lower field already has the focus when the keyboard appears, and the first scroll
    // goes to 91.5 without a stop at the upper field's offset.
    reset->mPassword()->resignFirstResponder();
    reset->mConfirmPassword()->becomeFirstResponder();
    reset->keyboardDidShow(250);
    EXPECT_EQ(91.5, scroll->contentOffset().y);

    // With a first field: panel 310, keyboard top 92.5, box bottom 209, nickname bottom 104.
    auto reg = RegisterAccount::create("13800000000", "123456");
    reg->mUserame()->becomeFirstResponder();
    reg->keyboardDidShow(250);
    // The box ends at 209, which needs 209 - 92.5 + 10 = 126.5 of range: 667 + 126.5 = 793.5.
    EXPECT_EQ(Size(350, 793.5), reg->scrollView()->contentSize());
    // The nickname ends at 104, so 104 - 92.5 + 10 = 21.5.
    EXPECT_EQ(21.5, reg->scrollView()->contentOffset().y);
    reg->mPassword()->becomeFirstResponder();
    // The upper box field ends at 164, so 164 - 92.5 + 10 = 81.5. Going back to the nickname
    // afterwards keeps that offset.
    EXPECT_EQ(81.5, reg->scrollView()->contentOffset().y);
    reg->mUserame()->becomeFirstResponder();
    EXPECT_EQ(81.5, reg->scrollView()->contentOffset().y);
}

// The keyboard stays up while the focus moves between fields: no will-hide shrinks the
// range, so each field down the panel still scrolls above the keyboard.
TEST_F(FormScreenFrameTest, TheKeyboardStaysUpWhileTheFocusMovesBetweenFields) {
    // From here on the window server raises the keyboard itself when a field takes the focus; the
    // test posts no keyboard notice of its own.
    WindowServer::shared().setKeyboardHeight(250);
    int willHide = 0;
    const int owner = 0;
    // The address of owner serves as the key for this observer. The callback writes to a local
    // variable, so it has to be removed before the test returns.
    PlatformNotificationCenter::defaultCenter().addObserver(&owner, kKeyboardWillHideNotification,
                                                            [&willHide](const BridgeValue&) { ++willHide; });
    // Panel 310, keyboard top 92.5; bottoms: nickname 104, upper box field 164, lower 209.
    auto reg = RegisterAccount::create("13800000000", "123456");
    const std::shared_ptr<ScrollView>& scroll = reg->scrollView();
    reg->mUserame()->becomeFirstResponder();
    // The notice that the keyboard is up arrives with this turn of the loop, so the range and
    // offset are checked only afterwards.
    MainLoop::main().runPending();
    EXPECT_EQ(Size(350, 793.5), scroll->contentSize());
    EXPECT_EQ(21.5, scroll->contentOffset().y);
    struct Step {
        std::shared_ptr<TextField> field;
        double offset;
    };
    // Down the fields within one turn of the loop (return keys, quick taps).
    const std::vector<Step> steps = {{reg->mPassword(), 81.5}, {reg->mConfirmPassword(), 126.5}};
    // The loop isn't run between the steps. A hide and show around a focus change would count up
    // willHide or shrink the range to 667, and the next field could not reach its offset.
    for (const Step& step : steps) {
        step.field->becomeFirstResponder();
        EXPECT_EQ(0, willHide);
        EXPECT_EQ(Size(350, 793.5), scroll->contentSize());
        EXPECT_EQ(step.offset, scroll->contentOffset().y);
    }
    // The lower field's bottom stays above the keyboard's top, also once the loop turns.
    EXPECT_LE(209 - scroll->contentOffset().y, 92.5);
    MainLoop::main().runPending();
    EXPECT_EQ(126.5, scroll->contentOffset().y);
    // No field takes the focus: the keyboard hides, and the range with it.
    reg->tapShadeView();
    EXPECT_EQ(1, willHide);
    EXPECT_EQ(Size(350, 667), scroll->contentSize());
    PlatformNotificationCenter::defaultCenter().removeObserver(&owner);
}

struct FormKeyboardCase {
    // Handed straight to keyboardDidShow(), so it may be a value no real keyboard has.
    double height;
    double content;  // the scroll view's content height afterwards
    double offset;
};

TEST_F(FormScreenFrameTest, KeyboardsOfAnySize) {
    // For height h the keyboard's top is at 317.5 - h in the panel. At 213.5 it just meets the
    // field's bottom at 104 and nothing moves; at 214.5 it covers 1, which gives 1 + 10 = 11. At
    // 1000 it covers 786.5. NaN, negative and infinite heights must leave the range and offset
    // alone.
    const std::vector<FormKeyboardCase> cases = {
        {0, 667, 0},  // covers nothing
        {100, 667, 0},
        {213.5, 667, 0},  // exactly up to the field's bottom
        {214.5, 678, 11},
        {1000, 667 + 786.5 + 10, 796.5},  // taller than the screen: the formulas hold
        {std::nan(""), 667, 0},
        {-50, 667, 0},
        {INFINITY, 667, 0},
    };
    for (const FormKeyboardCase& c : cases) {
        // A new screen for each height, so no range or offset carries over from the case before.
        // The expected values are whole or half numbers, which a double holds exactly, so plain
        // equality is enough.
        auto screen = FindPassword::create();
        screen->keyboardDidShow(c.height);
        EXPECT_EQ(c.content, screen->scrollView()->contentSize().height) << c.height;
        EXPECT_EQ(c.offset, screen->scrollView()->contentOffset().y) << c.height;
    }
}

TEST_F(FormScreenFrameTest, RotationResetsTheOffsetAndCarriesTheChild) {
    auto find = FindPassword::create();
    find->setDelegate(recorder);
    singleField(find->mMainView())->setText("13800000000");
    const BridgeValue ok = passportReply({{"isok", BridgeValue::ofInt(0)}});
    // A successful reply is fed in directly, with no request sent, to make the screen open its
    // PasswordVerify child.
    find->finishLoadDataWithType(FindPassword::kRecoveryCodeType, &ok);
    auto verify = std::dynamic_pointer_cast<PasswordVerify>(find->viewWithTag(FindPassword::kPasswordVerifyTag));
    ASSERT_NE(nullptr, verify);
    // Lets the child's opening run out, so that only the rotation can move it afterwards.
    MainLoop::main().advance(1);
    verify->keyboardDidShow(250);
    EXPECT_GT(verify->scrollView()->contentOffset().y, 0);
    // The environment must report the new size before the screens are told to turn.
    Environment::shared().setScreenSize(Size(375, 667));
    // Only the outer screen is told to rotate. The child's new frame and zero offset below prove
    // that it passes the call on.
    find->runOrientation(1, Size(375, 667));
    EXPECT_EQ(Rect(0, 0, 375, 667), find->frame());
    EXPECT_EQ(Point(187.5, 333.5), find->scrollView()->center());
    EXPECT_EQ(Rect(0, 0, 375, 667), verify->frame());
    EXPECT_EQ(Point(187.5, 333.5), verify->center());
    EXPECT_EQ(0, verify->scrollView()->contentOffset().y);
    EXPECT_EQ(Point(187.5, 333.5), verify->scrollView()->center());
    // The keyboard range stays until the keyboard hides.
    EXPECT_GT(verify->scrollView()->contentSize().height, 667);
    // The column keeps its size and is only centred anew; in portrait its left edge would be at
    // 187.5 - 175 = 12.5.
    EXPECT_EQ(Size(350, 667), verify->scrollView()->bounds().size);
}

struct FormReplyCase {
    const char* screen;
    // The request type whose reply the screen acts on. RegisterAccount has two rows because
    // registering (3) and binding (10) fail with different texts.
    int64_t type;
    const char* failure;
};

TEST_F(FormScreenFrameTest, RepliesAreClassifiedAlike) {
    const std::vector<FormReplyCase> cases = {
        {"NormalRegister", 1, "联网失败"},   {"AccountVerify", 2, "联网失败"}, {"PasswordVerify", 2, "联网失败"},
        {"RegisterAccount", 3, "注册失败"},  {"RegisterAccount", 10, "绑定失败"}, {"FindPassword", 5, "联网失败"},
        {"ResetPassword", 6, "找回密码失败"}, {"SetNewPwd", 9, "修改密码失败"},   {"SetNick", 11, "修改昵称失败"},
    };
    // Two known accounts, so that a reply wrongly taken for a success would show up as a change in
    // the saved list.
    save({formAccount("YJ1"), formAccount("YJ2")});
    const BridgeValue empty = BridgeValue::dictionary();
    const BridgeValue refused = passportReply({{"isok", BridgeValue::ofInt(112)}});
    // The result code as text instead of a number; it must be understood just like the numeric
    // one.
    const BridgeValue refusedText = passportReply({{"isok", BridgeValue::ofString("113")}});
    const BridgeValue unknown = passportReply({{"isok", BridgeValue::ofInt(999)}});
    const BridgeValue success = passportReply({{"isok", BridgeValue::ofInt(0)}});
    // The replies go to the same screen one after another, and each expected text differs from the
    // one before it, so a tip left over from the previous reply can't pass for the new one.
    for (const FormReplyCase& c : cases) {
        SCOPED_TRACE(std::string(c.screen) + " " + std::to_string(c.type));
        std::shared_ptr<FormScreen> screen = makeForm(c.screen, recorder);
        View& panel = *screen->mMainView();
        // A reply of another type arriving late changes nothing, success included.
        for (int64_t other : {0, 4, 7, 12, 13})
            if (other != c.type) screen->finishLoadDataWithType(other, &success);
        EXPECT_EQ("", tipsIn(panel));
        // A null reply means that no answer came, and an empty dictionary further down is an
        // answer without a result code. Both must give the screen's own failure text.
        screen->finishLoadDataWithType(c.type, nullptr);
        EXPECT_EQ(c.failure, tipsIn(panel));
        screen->finishLoadDataWithType(c.type, &refused);
        EXPECT_EQ("验证码错误", tipsIn(panel));
        screen->finishLoadDataWithType(c.type, &empty);
        EXPECT_EQ(c.failure, tipsIn(panel));
        screen->finishLoadDataWithType(c.type, &refusedText);
        EXPECT_EQ("验证码已过期", tipsIn(panel));
        screen->finishLoadDataWithType(c.type, &unknown);
        // A code with no known text shows no message, and the tip from the reply before must be
        // gone as well.
        EXPECT_EQ("", tipsIn(panel));
        EXPECT_EQ("", tipsIn(*screen));
        // The recorder is shared by all rows, so the count has to stay at zero through the whole
        // loop.
        EXPECT_EQ(0u, recorder->reports());
        EXPECT_EQ((std::vector<std::string>{"YJ1", "YJ2"}), savedAccountNames());
    }
}

struct FormBackCase {
    const char* screen;
    const char* report;
    // True for the screens that report a bool instead of a view; it decides which of the
    // recorder's two lists is read.
    bool flag;  // for the two settings screens
};

TEST_F(FormScreenFrameTest, BackResignsAndHandsBackOnlyWithADelegate) {
    const std::vector<FormBackCase> cases = {
        {"NormalRegister", "cancleNormalRegister", false}, {"AccountVerify", "cancleAccountVerify", false},
        {"PasswordVerify", "canclePasswordVerify", false}, {"RegisterAccount", "cancleRegisterAccount", false},
        {"FindPassword", "cancleFindPassword", false},     {"ResetPassword", "cancleResetPassword", false},
        {"SetNewPwd", "cancleSetNewPwd", true},            {"SetNick", "cancleSetNick", true},
    };
    for (const FormBackCase& c : cases) {
        SCOPED_TRACE(c.screen);
        // A new recorder for each row, so exactly one report is expected further down.
        recorder = std::make_shared<FormRecorder>();
        std::shared_ptr<FormScreen> screen = makeForm(c.screen, recorder);
        std::vector<std::shared_ptr<TextField>> fields = formFieldsOf(*screen->mMainView());
        ASSERT_FALSE(fields.empty());
        // The last field is focused here and the first one in the second half, so resigning isn't
        // tied to one position.
        fields.back()->becomeFirstResponder();
        // Without a delegate nothing but the resign happens.
        std::weak_ptr<FormRecorder> was = recorder;
        // Drops the only owning reference. The weak pointer having expired proves that the screen
        // doesn't keep its delegate alive.
        recorder.reset();
        ASSERT_TRUE(was.expired());
        const size_t observing = keyboardObservers();
        screen->clickBack();
        EXPECT_FALSE(fields.back()->isEditing());
        // With no delegate to take over, the screen stays open, so it must go on listening for the
        // keyboard.
        EXPECT_EQ(observing, keyboardObservers());

        recorder = std::make_shared<FormRecorder>();
        screen = makeForm(c.screen, recorder);
        fields = formFieldsOf(*screen->mMainView());
        fields.front()->becomeFirstResponder();
        // Counted once the new screen has replaced the old one, so only clickBack() can change the
        // number.
        const size_t before = keyboardObservers();
        screen->clickBack();
        EXPECT_FALSE(fields.front()->isEditing());
        // One less: the screen stops listening as it hands control back. The difference is used
        // because other observers may be registered.
        EXPECT_EQ(before - 1, keyboardObservers());
        ASSERT_EQ(1u, recorder->reports());
        if (c.flag) {
            EXPECT_EQ(c.report, recorder->flags[0].first);
            EXPECT_TRUE(recorder->flags[0].second);
        } else {
            EXPECT_EQ(c.report, recorder->views[0].first);
            // Backing out reports null for the view.
            EXPECT_EQ(nullptr, recorder->views[0].second);
        }
        screen.reset();
    }
}

// Return moves the focus from the old password to the new one and on to its confirmation, and on
// the last field it ends editing.
TEST_F(FormScreenFrameTest, ReturnKeysWalkDownTheFieldsAndTapsResign) {
    auto change = SetNewPwd::create();
    change->mOldPassword()->becomeFirstResponder();
    EXPECT_TRUE(change->mOldPassword()->pressReturn());
    EXPECT_TRUE(change->mNewPassword()->isEditing());
    EXPECT_TRUE(change->mNewPassword()->pressReturn());
    EXPECT_TRUE(change->mConfirmPassword()->isEditing());
    EXPECT_TRUE(change->mConfirmPassword()->pressReturn());
    EXPECT_FALSE(change->mConfirmPassword()->isEditing());

    auto reset = ResetPassword::create("13800000000", "123456");
    reset->mPassword()->becomeFirstResponder();
    reset->mPassword()->pressReturn();
    EXPECT_TRUE(reset->mConfirmPassword()->isEditing());
    // A tap on the shade view and a touch at a point of the screen are two separate ways to
    // dismiss the keyboard, so both are tried with a focused field.
    reset->tapShadeView();
    EXPECT_FALSE(reset->mConfirmPassword()->isEditing());
    reset->mPassword()->becomeFirstResponder();
    reset->touchEnded(1, Point(1, 1));
    EXPECT_FALSE(reset->mPassword()->isEditing());

    auto nick = SetNick::create();
    singleField(nick->mMainView())->becomeFirstResponder();
    singleField(nick->mMainView())->pressReturn();
    EXPECT_FALSE(singleField(nick->mMainView())->isEditing());
}

struct FormLimitCase {
    const char* screen;
    int field;  // index among the panel's fields
    // Put in with setText as the starting content; typed is then inserted after it.
    const char* before;
    const char* typed;
    bool allowed;
};

// Limits count UTF-16 units (or display width for nicknames) of the text after the change;
// a longer paste is refused whole and a surrogate pair is never split.
TEST_F(FormScreenFrameTest, FieldLimits) {
    // Phone numbers stop at 11 units, codes at 6 and passwords at 12. A surrogate pair counts two
    // units in a password, so 11 + 2 = 13 is refused and 10 + 2 = 12 fits. In a nickname the whole
    // pair has width 2: seven wide characters make 14, plus 2 is 16 and fits, while one more
    // letter makes 17.
    const std::vector<FormLimitCase> cases = {
        {"NormalRegister", 0, "1380000000", "0", true},
        {"NormalRegister", 0, "13800000000", "1", false},
        {"FindPassword", 0, "", "138000000001", false},
        {"FindPassword", 0, "", "abc", true},  // the number pad is advisory
        {"AccountVerify", 0, "12345", "6", true},
        {"AccountVerify", 0, "", "1234567", false},
        {"PasswordVerify", 0, "123456", "7", false},
        {"ResetPassword", 0, "12345678901", "2", true},
        {"ResetPassword", 1, "123456789012", "3", false},
        {"ResetPassword", 0, "12345678901", "\xF0\x9F\x98\x80", false},  // two units make 13
        {"SetNewPwd", 0, "1234567890", "\xF0\x9F\x98\x80", true},
        {"SetNewPwd", 2, "", "1234567890123", false},
        {"RegisterAccount", 1, "abcdefghijk", "l", true},
        {"RegisterAccount", 2, "abcdefghijkl", "m", false},
        // Nicknames: width 2 from U+0800 up, 1 below; 16 at most.
        {"RegisterAccount", 0, "一二三四五六七", "八", true},
        {"RegisterAccount", 0, "一二三四五六七八", "九", false},
        {"RegisterAccount", 0, "abcdefghijklmno", "p", true},
        {"RegisterAccount", 0, "abcdefghijklmnop", "q", false},
        {"RegisterAccount", 0, "一二三四五六七", "\xF0\x9F\x98\x80", true},
        {"RegisterAccount", 0, "一二三四五六七a", "\xF0\x9F\x98\x80", false},
        {"SetNick", 0, "一二三四五六七", "ab", true},
        {"SetNick", 0, "一二三四五六七", "abc", false},
        {"SetNick", 0, "", "é", true},
    };
    for (const FormLimitCase& c : cases) {
        std::shared_ptr<FormScreen> screen = makeForm(c.screen, recorder);
        // The index follows the depth-first order of formFieldsOf(); at() throws if a screen has
        // fewer fields than the row expects.
        std::shared_ptr<TextField> field = formFieldsOf(*screen->mMainView()).at(static_cast<size_t>(c.field));
        field->setText(c.before);
        EXPECT_EQ(c.allowed, field->insertText(c.typed)) << c.screen << " " << c.before << " + " << c.typed;
        // A refused change must leave the old text exactly as it was, not a shortened mixture of
        // old and new.
        EXPECT_EQ(c.allowed ? std::string(c.before) + c.typed : std::string(c.before), field->text()) << c.screen;
    }
}

// Whatever the order of typed changes, refused changes and input-method commits, a
// nickname never ends wider than 16.
TEST_F(FormScreenFrameTest, NicknameWidthHoldsForInputMethodCommits) {
    for (const char* name : {"RegisterAccount", "SetNick"}) {
        SCOPED_TRACE(name);
        std::shared_ptr<FormScreen> screen = makeForm(name, recorder);
        std::shared_ptr<TextField> field = formFieldsOf(*screen->mMainView()).at(0);
        // SetNick may open with the current nickname in its field, so the text is cleared to start
        // from a known state.
        field->setText("");
        field->commitText("一二三四五六七八九十");
        // Ten wide characters make 20. The commit isn't refused but cut to the first eight, width
        // 16.
        EXPECT_EQ("一二三四五六七八", field->text());
        // A refused change leaves the check flag set; the next commit is cut all the same.
        EXPECT_FALSE(field->insertText("九"));
        field->commitText("九");
        EXPECT_EQ("一二三四五六七八", field->text());
        // Leaves seven wide characters, width 14, so the next change has room for 2.
        EXPECT_TRUE(field->deleteBackward());
        EXPECT_FALSE(field->insertText("abc"));
        field->commitText("abc");
        // Inserting abc would give 17 and is refused whole; committing the same text keeps a and
        // b, which fill the width to 16, and drops c.
        EXPECT_EQ("一二三四五六七ab", field->text());
        // A commit never leaves half of a surrogate pair.
        field->setText("abcdefghijklmno");
        field->commitText("\xF0\x9F\x98\x80");
        // The text has width 15 and the pair needs 2, which makes 17. Half of it can't be kept, so
        // the whole pair is dropped.
        EXPECT_EQ("abcdefghijklmno", field->text());
        field->commitText("x");
        // The dropped pair used up no room, so a letter of width 1 still fits and brings the text
        // to exactly 16.
        EXPECT_EQ("abcdefghijklmnox", field->text());
        EXPECT_LE(CommonFunc::getCountFromString(field->text()), 16u);
    }
}

}  // namespace
}  // namespace stage::account::test
