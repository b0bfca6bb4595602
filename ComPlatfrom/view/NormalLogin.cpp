/*
 * Builds the login panel in code, keeps its fields clear of the keyboard and carries a login from
 * the fields through the request to the saved account list. Button presses end editing first or on
 * the way; a login press checks the fields and starts a request whose reply comes back in
 * finishLoadDataWithType. The register and forgot-password screens open over the panel and report
 * back through childReturned. The keyboard observers follow this flow: on while the panel is in
 * front, off while a child covers it or the screen closes. The scroll view's content height
 * doubles as state: equal to its visible height, it means no room has been made for a keyboard.
 */
#include "ComPlatfrom/view/NormalLogin.h"

#include "ComPlatfrom/PlatformNotificationCenter.h"
#include "ComPlatfrom/VADedAdedivuz.h"
#include "ComPlatfrom/common/CommonFunc.h"
#include "ComPlatfrom/common/SaveData.h"
#include "ComPlatfrom/common/SaveLoginInfo.h"
#include "ComPlatfrom/common/UserInfo.h"
#include "ComPlatfrom/kit/Button.h"
#include "ComPlatfrom/kit/GestureRecognizer.h"
#include "ComPlatfrom/kit/Label.h"
#include "ComPlatfrom/kit/ScrollView.h"
#include "ComPlatfrom/kit/WindowServer.h"
#include "ComPlatfrom/load/PassportReply.h"

#include <algorithm>

namespace stage::account {

namespace {
constexpr int kLoginTipCode = 403;
constexpr double kNormalLoginClose = 0.3;
// The diagnostic entry: this account with no password shows the version text.
const char* const kDiagnosticUser = "vorul";
const char* const kDiagnosticVersion = "9.2.2.3";

// A missing key or a value that is not a number reads as 0, so a keyboard notice without a size
// counts as a keyboard of no height.
double bridgeNumber(const BridgeValue& info, const std::string& key) {
    const BridgeValue* value = info.get(key);
    if (!value) return 0;
    if (value->kind == BridgeValue::Kind::Float) return value->number;
    if (value->kind == BridgeValue::Kind::Int) return static_cast<double>(value->integer);
    return 0;
}

// True for an empty string, which lets deletions through the account filter. The bytes of a
// multi-byte UTF-8 character lie outside these ranges, so such text is refused whole.
bool isAsciiAlphanumeric(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    });
}

std::shared_ptr<TextField> loginField(const Rect& frame, const std::string& placeholder, ReturnKeyType key) {
    auto field = TextField::create(frame);
    field->setPlaceholder(placeholder);
    field->setFont(Font::system(15));
    field->setTextColor(Color::black());
    field->setReturnKeyType(key);
    return field;
}

std::shared_ptr<View> coloredBar(const Rect& frame, const Color& color) {
    auto bar = View::create(frame);
    bar->setBackgroundColor(color);
    return bar;
}
}  // namespace

std::shared_ptr<NormalLogin> NormalLogin::create() {
    const Size screen = CommonFunc::getScreenSize();
    std::shared_ptr<NormalLogin> screenView(new NormalLogin(Rect(0, 0, screen.width, screen.height)));
    // Runs after the constructor because build needs self(), and shared_from_this works only once
    // a shared_ptr owns the object.
    screenView->build();
    screenView->initKeyboardNotification();
    return screenView;
}

// The observers capture a raw this, so they must be gone before the object is.
NormalLogin::~NormalLogin() { closeKeyboardNotification(); }

std::shared_ptr<NormalLogin> NormalLogin::self() { return std::static_pointer_cast<NormalLogin>(shared_from_this()); }

void NormalLogin::build() {
    const Size screen = CommonFunc::getScreenSize();
    setBackgroundColor(Color::clear());
    // The buttons and the tap recognizer sit inside this screen's own view tree; a strong pointer
    // in their callbacks would form a cycle and keep the screen alive.
    std::weak_ptr<NormalLogin> weak = self();

    // The longer screen side is used as the height, so the scroll view covers the screen in both
    // orientations and rotation needs only a new centre. On 1024 by 768 it is 1024 high and
    // centred at 384, and the panel's centre at 512 inside it also lands on 384.
    const double side = std::max(screen.width, screen.height);
    scroll_ = ScrollView::create(Rect(0, 0, 350, side));
    scroll_->setCenter(Point(screen.width / 2, screen.height / 2));
    scroll_->setBackgroundColor(Color::clear());
    scroll_->setClipsToBounds(true);
    scroll_->setShowsVerticalScrollIndicator(false);
    // Equal to the bounds on purpose: textFieldShouldBeginEditing reads this equality as "no
    // keyboard room made".
    scroll_->setContentSize(Size(350, side));
    scroll_->addGestureRecognizer(TapGestureRecognizer::create([weak](GestureRecognizer&) {
        if (auto screenView = weak.lock()) screenView->tapShadeView();
    }));
    addSubview(scroll_);

    mainView_ = View::create(Rect(0, 0, 350, 280));
    mainView_->setCenter(Point(175, side / 2));
    mainView_->setBackgroundColor(Color::rgb(36, 39, 41));
    mainView_->setCornerRadius(10);
    scroll_->addSubview(mainView_);

    auto back = Button::create(Rect(0, 0, 44, 44));
    back->setImage(CommonFunc::getBundleImageByName("yjbackbutton.png"));
    back->addTarget([weak](Button&) { if (auto s = weak.lock()) s->clickBack(); });
    mainView_->addSubview(back);

    mainView_->addSubview(Label::create(Rect(0, 0, 350, 44), "登录", Font::boldSystem(18), Color::rgb(180, 180, 180),
                                        TextAlignment::Center));

    auto login = Button::create();
    login->setImage(CommonFunc::getBundleImageByName("yjlogin2.png"));
    login->sizeToFit();
    const Size loginSize = login->bounds().size;
    login->setFrame(Rect(350 - 15 - loginSize.width, 50, loginSize.width, loginSize.height));
    login->addTarget([weak](Button&) { if (auto s = weak.lock()) s->clickLoginButton(); });
    mainView_->addSubview(login);

    // 37.5 is the two side margins of 15 plus a gap of 7.5. With a login image 60 wide the box is
    // 252.5 wide and ends at 267.5, and the button starts at 275.
    const double boxWidth = 350 - loginSize.width - 37.5;
    fieldBox_ = View::create(Rect(15, 52, boxWidth, 90));
    fieldBox_->setBackgroundColor(Color::rgb(213, 213, 213));
    fieldBox_->setCornerRadius(5);
    mainView_->addSubview(fieldBox_);
    fieldBox_->addSubview(coloredBar(Rect(10, 45, boxWidth - 20, 1), Color::rgb(170, 170, 170)));
    userName_ = loginField(Rect(0, 0, boxWidth, 45), "手机号/临时账号", ReturnKeyType::Next);
    password_ = loginField(Rect(0, 45, boxWidth, 45), "密码", ReturnKeyType::Done);
    password_->setSecureTextEntry(true);
    for (const auto& field : {userName_, password_}) {
        // The temporary pointer shares the screen's own reference count, so the weak pointer made
        // from it outlives the temporary and expires with the screen.
        field->setDelegate(std::weak_ptr<TextFieldDelegate>(std::shared_ptr<TextFieldDelegate>(self(), this)));
        fieldBox_->addSubview(field);
    }
    const double boxBottom = 52 + 90;

    auto forgot = Button::create();
    forgot->setTitle("忘记密码", Font::system(14), Color::rgb(4, 204, 136));
    forgot->sizeToFit();
    const Size forgotSize = forgot->bounds().size;
    forgot->setCenter(Point(350 - 15 - forgotSize.width / 2, boxBottom + 25));
    forgot->addTarget([weak](Button&) { if (auto s = weak.lock()) s->clickForgotPassword(); });
    mainView_->addSubview(forgot);

    auto hint = Label::create(Rect(15, boxBottom + 18, 0, 0), "临时账号为一键注册时生成，请在手机相册中查看",
                              Font::system(11), Color::rgb(136, 136, 136), TextAlignment::Left);
    // The label starts with no size and gets its extent from the text here.
    hint->sizeToFit();
    mainView_->addSubview(hint);

    auto divider = coloredBar(Rect(0, 0, 1, 15), Color::rgb(23, 25, 31));
    divider->setCenter(Point(forgot->frame().minX() - 10, forgot->center().y));
    mainView_->addSubview(divider);
    mainView_->addSubview(coloredBar(Rect(15, 192, 320, 1), Color::rgb(23, 25, 31)));

    auto reg = Button::create();
    reg->setImage(CommonFunc::getBundleImageByName("yjtelregister.png"));
    reg->sizeToFit();
    reg->setCenter(Point(175, 280 - 20 - reg->bounds().size.height / 2));
    reg->addTarget([weak](Button&) { if (auto s = weak.lock()) s->clickRegisterButton(); });
    mainView_->addSubview(reg);
}

void NormalLogin::initKeyboardNotification() {
    PlatformNotificationCenter& centre = PlatformNotificationCenter::defaultCenter();
    // Removing first keeps one registration of each observer when this runs again, as it does
    // after a child returns.
    closeKeyboardNotification();
    centre.addObserver(this, kKeyboardDidShowNotification, [this](const BridgeValue& info) { keyboardDidShow(info); });
    centre.addObserver(this, kKeyboardWillHideNotification, [this](const BridgeValue&) { keyboardWillHide(); });
}

void NormalLogin::closeKeyboardNotification() { PlatformNotificationCenter::defaultCenter().removeObserver(this); }

void NormalLogin::endEditing() {
    userName_->resignFirstResponder();
    password_->resignFirstResponder();
}

// Without a delegate the screen stays up, so its observers stay registered too. The null view
// tells the delegate that the player went back rather than logged in.
void NormalLogin::clickBack() {
    endEditing();
    std::shared_ptr<NormalLoginDelegate> delegate = delegate_.lock();
    if (!delegate) return;
    closeKeyboardNotification();
    delegate->cancleNormalLogin(nullptr);
}

void NormalLogin::clickLoginButton() {
    endEditing();
    const std::string& account = userName_->text();
    const std::string& password = password_->text();
    // Must come before the empty-password check, which would otherwise stop this case with a tip.
    // No request is sent; the text is shown unmasked, and blankDoor_ makes the next edit in either
    // field restore masking.
    if (account == kDiagnosticUser && password.empty()) {
        password_->setSecureTextEntry(false);
        password_->setText(kDiagnosticVersion);
        blankDoor_ = true;
        return;
    }
    if (account.empty()) {
        CommonFunc::popupTipsView(this, kLoginTipCode, std::string("请输入账号"));
        return;
    }
    if (password.empty()) {
        CommonFunc::popupTipsView(this, kLoginTipCode, std::string("请输入密码"));
        return;
    }
    // The account enters the query unescaped, which relies on the letters-and-digits rule in
    // shouldChangeCharactersInRange. The password is sent as its MD5 digest, so its characters
    // need no escaping. The type passed here is the one finishLoadDataWithType checks.
    std::shared_ptr<LoadData> request =
        LoadData::create(kLoginType, "acc=" + account + "&pwd=" + CommonFunc::md5HexDigest(password));
    request->setDelegate(std::shared_ptr<LoadDataDelegate>(self(), this));
    request->startLoad(this, std::string("登录"));
}

void NormalLogin::clickForgotPassword() {
    // With the observers off, a keyboard opened over the child does not scroll the panel beneath
    // it; childReturned turns them on again. The tag must be the one used there and in
    // runOrientation to find the child.
    closeKeyboardNotification();
    endEditing();
    std::shared_ptr<FindPassword> find = FindPassword::create();
    find->setDelegate(self());
    FormScreen::presentChild(*this, *mainView_, find, kFindPasswordTag);
}

void NormalLogin::clickRegisterButton() {
    endEditing();
    closeKeyboardNotification();
    std::shared_ptr<NormalRegister> reg = NormalRegister::create();
    reg->setDelegate(self());
    FormScreen::presentChild(*this, *mainView_, reg, kNormalRegisterTag);
}

void NormalLogin::cancleNormalRegister(const ViewPtr& view) { childReturned(view, kNormalRegisterTag); }
void NormalLogin::cancleFindPassword(const ViewPtr& view) { childReturned(view, kFindPasswordTag); }

// None: back from the child; a view: a flow finished inside it and goes up unchanged.
void NormalLogin::childReturned(const ViewPtr& view, int tag) {
    // A finished flow leaves the keyboard observers off and the child in place, since the delegate
    // now closes the login as a whole. Only a plain return restores this panel.
    if (view) {
        if (std::shared_ptr<NormalLoginDelegate> delegate = delegate_.lock()) delegate->cancleNormalLogin(view);
        return;
    }
    initKeyboardNotification();
    FormScreen::dismissChild(*this, *mainView_, tag);
}

void NormalLogin::tapShadeView() { endEditing(); }

void NormalLogin::touchEnded(intptr_t, Point) { endEditing(); }

bool NormalLogin::textFieldShouldReturn(TextField& field) {
    // Moving focus straight to the password field passes on the editing without resigning the
    // account field first.
    if (field.returnKeyType() == ReturnKeyType::Next) password_->becomeFirstResponder();
    else field.resignFirstResponder();
    return true;
}

// Decides on each edit before it is applied. The first edit after the diagnostic text was shown
// masks the password field again, and clears it when the edit is in the account field; this
// happens even if the edit itself is then refused.
bool NormalLogin::shouldChangeCharactersInRange(TextField& field, TextRange range, const std::string& replacement) {
    const bool isAccount = &field == userName_.get();
    if (blankDoor_) {
        blankDoor_ = false;
        password_->setSecureTextEntry(true);
        if (isAccount) password_->setText("");
    }
    // Account names are phone numbers or generated names: letters and digits only, so
    // nothing typed can change the request's query.
    if (isAccount && !isAsciiAlphanumeric(replacement)) return false;
    // The limit applies to the text as it would be after the edit, in UTF-16 units. With 11
    // characters in the account field, replacing 3 selected ones by 3 passes, while adding one
    // more makes 12 and is refused.
    return utf16Length(TextField::changedText(field.text(), range, replacement)) <=
           (isAccount ? kAccountLimit : kPasswordLimit);
}

void NormalLogin::finishLoadDataWithType(int64_t type, const BridgeValue* receiveDic) {
    if (type != kLoginType) return;
    // The reply is dereferenced further down only after this check has accepted it.
    if (!PassportReply::isLoginSuccess(receiveDic)) {
        CommonFunc::popupLoginFailure(mainView_.get(), receiveDic);
        VADedAdedivuz::postLoginNotification(false);
        return;
    }
    SaveLoginInfo::shareInstance()->recordLogin(*receiveDic);
    // The type and nickname come from the reply, the account and password digest from the fields,
    // so the fields must still hold what was sent.
    std::shared_ptr<UserInfo> record = UserInfo::createInstance(
        PassportReply::integerField(*receiveDic, "itype"), userName_->text(),
        PassportReply::textField(*receiveDic, "nick"), CommonFunc::md5HexDigest(password_->text()));
    SaveData* saved = SaveData::shareInstance();
    std::vector<std::shared_ptr<UserInfo>> accounts = saved->getUserArray();
    const auto same = std::find_if(accounts.begin(), accounts.end(),
                                   [&record](const std::shared_ptr<UserInfo>& a) { return a->mAcc() == record->mAcc(); });
    // Drops the earlier entry of the same account so that the new record replaces it and moves to
    // the front: a login as B turns A, B, C into B, A, C.
    if (same != accounts.end()) accounts.erase(same);
    accounts.insert(accounts.begin(), record);
    saved->setUserArray(accounts);
    runEndAnimation();
    VADedAdedivuz::postLoginNotification(true);
    saved->setIsLogout(false);
}

void NormalLogin::runEndAnimation() {
    closeKeyboardNotification();
    // Passing the panel, not null, marks the login as finished for the delegate.
    if (std::shared_ptr<NormalLoginDelegate> delegate = delegate_.lock()) delegate->cancleNormalLogin(mainView_);
    // The screen may be gone when the animation completes, so the completion holds the panel
    // weakly and does nothing if it no longer exists.
    std::weak_ptr<View> panel = mainView_;
    // The animated scale stops just above zero because a zero scale has no inverse; the completion
    // sets the real zero.
    View::animate(kNormalLoginClose, [this]() { mainView_->setTransform(Transform::scale(0.0001, 0.0001)); },
                  [panel](bool) {
                      if (auto shrunk = panel.lock()) shrunk->setTransform(Transform::scale(0, 0));
                  });
}

// Only the scroll view's centre changes, as its height already fits either orientation. An open
// child is turned along with the screen, found by its tag.
void NormalLogin::runOrientation(int64_t orientation, Size size) {
    setFrame(Rect(0, 0, size.width, size.height));
    scroll_->setContentOffset(Point(0, 0), true);
    scroll_->setCenter(Point(size.width / 2, size.height / 2));
    for (int tag : {kFindPasswordTag, kNormalRegisterTag}) FormScreen::rotateChild(*this, tag, orientation, size);
}

// The keyboard's top edge in panel coordinates decides how far the fields must scroll.
void NormalLogin::keyboardDidShow(const BridgeValue& info) {
    Size keyboard(bridgeNumber(info, "width"), bridgeNumber(info, "height"));
    const Size screen = CommonFunc::getScreenSize(&keyboard);
    // The panel is centred in the scroll view, so its top edge is half its height above that
    // centre. On a screen 375 high with a keyboard of 200, the keyboard's top is at 175 - 187.5 +
    // 140 = 127.5; the field box ends at 142, an overlap of 14.5.
    const double top = screen.height - keyboard.height - scroll_->center().y + mainView_->bounds().size.height / 2;
    const double boxCentreY = fieldBox_->center().y;
    const double overlap = boxCentreY + fieldBox_->bounds().size.height / 2 - top;
    if (overlap <= 0) return;
    const Size scrollSize = scroll_->bounds().size;
    // The extra height is the overlap plus 10, exactly the furthest offset requested below, so the
    // scroll can reach it.
    scroll_->setContentSize(Size(scrollSize.width, overlap + scrollSize.height + 10));
    // The box's centre is the lower edge of the account row, so that field needs 45 less than the
    // password. In the example above the password scrolls by 24.5, while the account gives 97 -
    // 127.5, below zero, and stays put.
    const double target = userName_->isEditing() ? boxCentreY - top : overlap;
    if (target > 0) scroll_->setContentOffset(Point(0, target + 10), true);
}

// Handles a switch between fields while the keyboard is already up, using the room keyboardDidShow
// left in the content height. With equal heights there is no such room and that handler does the
// scrolling. The offset is only ever increased here, so going back to the account field does not
// scroll back.
bool NormalLogin::textFieldShouldBeginEditing(TextField& field) {
    const double content = scroll_->contentSize().height;
    const double visible = scroll_->bounds().size.height;
    if (content == visible) return true;
    const double extra = content - visible;
    const double needed = &field == password_.get() ? extra : extra - fieldBox_->bounds().size.height / 2;
    if (scroll_->contentOffset().y < needed) scroll_->setContentOffset(Point(0, needed), true);
    return true;
}

// The untransformed size: the opener scales the scroll view up on a larger screen, and a
// content size taken from the scaled frame would read as an open keyboard range.
void NormalLogin::keyboardWillHide() { scroll_->setContentSize(scroll_->bounds().size); }

}  // namespace stage::account
