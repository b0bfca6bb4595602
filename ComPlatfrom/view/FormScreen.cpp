/*
 * Lays out a form panel in a scroll view, keeps its inputs above the keyboard and carries a form
 * from input check through request to reply. buildFrame must run first, since fields, box and
 * button are added to the panel it creates. sendRequest names the screen as delegate, so the
 * answer arrives in finishLoadDataWithType, which shows failures and hands a success to the
 * derived screen. The scroll view's content size also records the keyboard: taller than the bounds
 * means it is showing. childTag_ lets rotation and return find a stacked child.
 */
#include "ComPlatfrom/view/FormScreen.h"

#include "ComPlatfrom/PlatformNotificationCenter.h"
#include "ComPlatfrom/common/CommonFunc.h"
#include "ComPlatfrom/kit/GestureRecognizer.h"
#include "ComPlatfrom/kit/Label.h"
#include "ComPlatfrom/kit/ScrollView.h"
#include "ComPlatfrom/kit/WindowServer.h"
#include "ComPlatfrom/load/PassportReply.h"

#include <algorithm>
#include <cmath>

namespace stage::account {

namespace {

// Accepts a number stored as float or integer; a missing key or another kind gives 0, so a notice
// without a size still yields a number.
double keyboardNoticeNumber(const BridgeValue& info, const std::string& key) {
    const BridgeValue* value = info.get(key);
    if (!value) return 0;
    if (value->kind == BridgeValue::Kind::Float) return value->number;
    if (value->kind == BridgeValue::Kind::Int) return static_cast<double>(value->integer);
    return 0;
}

}  // namespace

// The observers capture a raw this, so they must be gone before the screen is.
FormScreen::~FormScreen() { closeKeyboardNotification(); }

Rect FormScreen::screenFrame() {
    const Size screen = CommonFunc::getScreenSize();
    return Rect(0, 0, screen.width, screen.height);
}

// ---- building ----

void FormScreen::buildFrame(double panelHeight, const std::string& title) {
    const Size screen = bounds().size;
    setBackgroundColor(Color::clear());
    std::weak_ptr<FormScreen> weak = selfAs<FormScreen>();

    // The scroll view is as tall as the longer screen side, so a rotation needs to re-centre it
    // but not resize it. On a 568 x 320 screen it is 568 high and centred at (284, 160).
    const double side = std::max(screen.width, screen.height);
    scroll_ = ScrollView::create(Rect(0, 0, 350, side));
    scroll_->setShowsVerticalScrollIndicator(false);
    scroll_->setBackgroundColor(Color::clear());
    scroll_->setClipsToBounds(true);
    scroll_->setContentSize(Size(350, side));
    scroll_->setCenter(Point(screen.width / 2, screen.height / 2));
    // The recognizer belongs to a view this screen owns; a strong capture would form a cycle and
    // the screen would never be freed.
    scroll_->addGestureRecognizer(TapGestureRecognizer::create([weak](GestureRecognizer&) {
        if (auto screenView = weak.lock()) screenView->tapShadeView();
    }));
    addSubview(scroll_);

    mainView_ = View::create(Rect(0, 0, 350, panelHeight));
    mainView_->setBackgroundColor(Color::rgb(36, 39, 41));
    mainView_->setCornerRadius(10);
    mainView_->setCenter(Point(175, side / 2));
    scroll_->addSubview(mainView_);

    auto back = Button::create(Rect(0, 0, 44, 44));
    back->setImage(CommonFunc::getBundleImageByName("yjbackbutton.png"));
    back->addTarget(action(&FormScreen::clickBack));
    mainView_->addSubview(back);

    auto titleLabel =
        Label::create(Rect(0, 0, 350, 44), title, Font::boldSystem(18), Color::rgb(180, 180, 180), TextAlignment::Center);
    // The title spans the whole top strip and lies over the back button, so it must let touches
    // through or it would take the button's taps.
    titleLabel->setUserInteractionEnabled(false);
    mainView_->addSubview(titleLabel);
}

std::shared_ptr<TextField> FormScreen::makeField(const Rect& frame, const std::string& placeholder, ReturnKeyType key,
                                                 bool secure, bool filled) {
    auto field = TextField::create(frame);
    field->setPlaceholder(placeholder);
    field->setFont(Font::system(15));
    field->setTextColor(Color::black());
    field->setReturnKeyType(key);
    field->setSecureTextEntry(secure);
    if (filled) {
        field->setBackgroundColor(Color::rgb(213, 213, 213));
        field->setCornerRadius(5);
    }
    // The aliasing shared_ptr points at the delegate base but shares the screen's ownership, so
    // the field's weak reference expires together with the screen.
    field->setDelegate(std::weak_ptr<TextFieldDelegate>(std::shared_ptr<TextFieldDelegate>(selfAs<FormScreen>(), this)));
    fields_.push_back(field);
    return field;
}

std::shared_ptr<TextField> FormScreen::addFirstField(const std::string& placeholder, ReturnKeyType key, bool secure) {
    firstField_ = makeField(Rect(15, 59, 320, 45), placeholder, key, secure, true);
    mainView_->addSubview(firstField_);
    return firstField_;
}

// Both fields are children of the box, so their frames count from its top; bottomOfField adds the
// offset back. They are made unfilled because the box supplies the grey background. The keyboard
// code relies on the box and its two fields being set together here.
void FormScreen::addPasswordBox(double y, const std::string& upperPlaceholder, const std::string& lowerPlaceholder) {
    passwordBox_ = View::create(Rect(15, y, 320, 90));
    passwordBox_->setBackgroundColor(Color::rgb(213, 213, 213));
    passwordBox_->setCornerRadius(5);
    mainView_->addSubview(passwordBox_);
    auto separator = View::create(Rect(10, 45, 300, 1));
    separator->setBackgroundColor(Color::rgb(170, 170, 170));
    passwordBox_->addSubview(separator);
    upperField_ = makeField(Rect(0, 0, 320, 45), upperPlaceholder, ReturnKeyType::Next, true, false);
    lowerField_ = makeField(Rect(0, 45, 320, 45), lowerPlaceholder, ReturnKeyType::Done, true, false);
    passwordBox_->addSubview(upperField_);
    passwordBox_->addSubview(lowerField_);
    setUnitLimit(*upperField_, kPasswordLimit);
    setUnitLimit(*lowerField_, kPasswordLimit);
}

std::shared_ptr<Button> FormScreen::addOkButton(double bottomGap, Button::Action onClick) {
    auto ok = Button::create();
    ok->setImage(CommonFunc::getBundleImageByName("yjok.png"));
    // The image must be set before this, as the button takes its size from it. In a panel 260 high
    // with a gap of 30, an image 40 high gets its centre at 260 - 30 - 20 = 210.
    ok->sizeToFit();
    const Size size = ok->bounds().size;
    ok->setCenter(Point(175, mainView_->bounds().size.height - bottomGap - size.height / 2));
    ok->addTarget(std::move(onClick));
    mainView_->addSubview(ok);
    return ok;
}

std::shared_ptr<TextField> FormScreen::addPhoneField() {
    std::shared_ptr<TextField> field = addFirstField("请输入您的手机号", ReturnKeyType::Done, false);
    field->setKeyboardType(KeyboardType::NumberPad);
    field->setTag(kSingleFieldTag);
    setUnitLimit(*field, kPhoneLimit);
    return field;
}

void FormScreen::sendPhoneNumber(int64_t type) {
    endEditing();
    const std::string& phone = firstField_->text();
    // checkTel gives 0 for an acceptable number and otherwise the code of the tip to show, in
    // which case no request goes out.
    if (const int64_t tip = CommonFunc::checkTel(phone)) {
        showInputTip(tip);
        return;
    }
    sendRequest(type, "acc=" + phone, std::nullopt);
}

bool FormScreen::newPasswordAccepted() {
    // Each check gives 0 or a tip code and the first failure wins: the upper field, then the
    // lower, and the comparison is made just when both pass on their own. One tip at most is
    // shown.
    int64_t tip = CommonFunc::checkPassword(upperField_->text());
    if (tip == 0) tip = CommonFunc::checkPassword(lowerField_->text());
    if (tip == 0 && upperField_->text() != lowerField_->text()) tip = 15;
    if (tip == 0) return true;
    showInputTip(tip);
    return false;
}

// ---- keyboard ----

void FormScreen::initKeyboardNotification() {
    PlatformNotificationCenter& centre = PlatformNotificationCenter::defaultCenter();
    // Dropping earlier registrations first makes a repeated call harmless; otherwise each notice
    // could be handled twice.
    closeKeyboardNotification();
    centre.addObserver(this, kKeyboardDidShowNotification, [this](const BridgeValue& info) {
        Size keyboard(keyboardNoticeNumber(info, "width"), keyboardNoticeNumber(info, "height"));
        // The size goes in by pointer and its height is read only afterwards, because
        // keyboardDidShow expects the height for the current orientation.
        CommonFunc::getScreenSize(&keyboard);
        keyboardDidShow(keyboard.height);
    });
    centre.addObserver(this, kKeyboardWillHideNotification, [this](const BridgeValue&) { keyboardWillHide(); });
}

void FormScreen::closeKeyboardNotification() { PlatformNotificationCenter::defaultCenter().removeObserver(this); }

// Uses centre and bounds instead of the frame, so a scale applied to the view does not enter the
// result.
double FormScreen::bottomOf(const View& view) const { return view.center().y + view.bounds().size.height / 2; }

// In panel coordinates: a box field's bottom is measured from the box's top.
double FormScreen::bottomOfField(const TextField& field) const {
    // For a box at y 114, the lower field ends at 90 inside the box and therefore at 204 in the
    // panel.
    const double own = bottomOf(field);
    if (passwordBox_ && field.superview() == passwordBox_) return passwordBox_->frame().minY() + own;
    return own;
}

// The keyboard's top edge in panel coordinates.
double FormScreen::keyboardTop(double keyboardHeight) const {
    const Size screen = CommonFunc::getScreenSize();
    // The panel's centre coincides with the scroll view's centre while the offset is zero, so a
    // screen height becomes a panel height by subtracting that centre and adding half the panel.
    // With a screen of 320, a keyboard of 216, a centre of 160 and a panel of 260, the top is 320
    // - 216 - 160 + 130 = 74.
    return screen.height - keyboardHeight - scroll_->center().y + mainView_->bounds().size.height / 2;
}

void FormScreen::keyboardDidShow(double keyboardHeight) {
    // A frame without a size covers nothing we can measure.
    if (!std::isfinite(keyboardHeight)) return;
    const double top = keyboardTop(keyboardHeight);
    // The box counts as the lowest input whenever there is one; a screen with neither box nor
    // first field has nothing to uncover.
    double lowest = 0;
    if (passwordBox_) lowest = bottomOf(*passwordBox_);
    else if (firstField_) lowest = bottomOfField(*firstField_);
    else return;
    const double covered = lowest - top;
    // Written as a negation so that a NaN also ends here.
    if (!(covered > 0)) return;
    const Size scrollSize = scroll_->bounds().size;
    // Grows from the bounds and not from the present content size, so repeated notices do not add
    // up. A field ending at 104 over a keyboard top of 74 is covered by 30, so the content gains
    // 40, which leaves a margin of 10.
    scroll_->setContentSize(Size(scrollSize.width, scrollSize.height + covered + 10));
    if (!passwordBox_) {
        scroll_->setContentOffset(Point(0, covered + 10), true);
        return;
    }
    // The lower field stands in when neither of the other two is being edited.
    const TextField* editing = lowerField_.get();
    if (firstField_ && firstField_->isEditing()) editing = firstField_.get();
    else if (upperField_->isEditing()) editing = upperField_.get();
    // The range has room for the whole box, but the scroll goes just far enough to bring the
    // edited field 10 above the keyboard.
    const double below = bottomOfField(*editing) - top;
    if (below > 0) scroll_->setContentOffset(Point(0, below + 10), true);
}

// Only the screens with a password box follow the focus, and never back up.
bool FormScreen::textFieldShouldBeginEditing(TextField& field) {
    if (!passwordBox_) return true;
    const double content = scroll_->contentSize().height;
    const double visible = scroll_->bounds().size.height;
    // Content no taller than the view means the keyboard is not up yet; keyboardDidShow will then
    // do the scrolling.
    if (!(content > visible)) return true;
    const double range = content - visible;
    // At full range the bottom of the box is clear of the keyboard, and a field higher up needs
    // less by its distance from that bottom. With a range of 100, the upper field lies 45 above it
    // and needs 55, while the lower one needs the full 100.
    const double gap = bottomOf(*passwordBox_) - bottomOfField(field);
    const double target = range - gap;
    if (target > scroll_->contentOffset().y) scroll_->setContentOffset(Point(0, target), true);
    return true;
}

// The untransformed size: the opener scales the scroll view up on a larger screen, and a
// content size taken from the scaled frame would read as an open keyboard range.
void FormScreen::keyboardWillHide() { scroll_->setContentSize(scroll_->bounds().size); }

void FormScreen::endEditing() {
    for (const auto& weak : fields_)
        if (std::shared_ptr<TextField> field = weak.lock()) field->resignFirstResponder();
}

// ---- actions ----

void FormScreen::clickBack() {
    endEditing();
    // The result is ignored: if the delegate is gone, the screen simply stays where it is.
    reportBack();
}

void FormScreen::tapShadeView() { endEditing(); }

void FormScreen::touchEnded(intptr_t, Point) { endEditing(); }

bool FormScreen::textFieldShouldReturn(TextField& field) {
    if (field.returnKeyType() != ReturnKeyType::Next) {
        field.resignFirstResponder();
        return true;
    }
    // Next moves from the first field to the upper and from there to the lower; without an upper
    // field, the first goes straight to the lower if there is one.
    if (&field == firstField_.get() && upperField_) upperField_->becomeFirstResponder();
    else if (lowerField_) lowerField_->becomeFirstResponder();
    return true;
}

bool FormScreen::shouldChangeCharactersInRange(TextField& field, TextRange range, const std::string& replacement) {
    return changeAllowed(field, range, replacement);
}

bool FormScreen::changeAllowed(TextField& field, TextRange range, const std::string& replacement) {
    const auto limit = unitLimits_.find(&field);
    // A field without an entry takes text of any length. Screens with other rules override this
    // method, not the delegate call above.
    return limit == unitLimits_.end() || fitsUnits(field, range, replacement, limit->second);
}

bool FormScreen::fitsUnits(const TextField& field, TextRange range, const std::string& replacement, uint64_t limit) {
    // Measures the text as it would be after the edit, so replacing or deleting characters in a
    // full field still passes: one digit typed over another keeps 11 at 11.
    return utf16Length(TextField::changedText(field.text(), range, replacement)) <= limit;
}

bool FormScreen::fitsNicknameWidth(const TextField& field, TextRange range, const std::string& replacement) {
    return CommonFunc::getCountFromString(TextField::changedText(field.text(), range, replacement)) <= kNicknameWidth;
}

void FormScreen::limitNickname(TextField& field, bool& checkedFlag) {
    checkedFlag = false;
    if (CommonFunc::getCountFromString(field.text()) > kNicknameWidth)
        field.setText(CommonFunc::CutoutString(field.text(), kNicknameWidth));
}

// ---- requests and replies ----

bool FormScreen::sendRequest(int64_t type, const std::string& extra, const std::optional<std::string>& title) {
    std::shared_ptr<LoadData> request = LoadData::create(type, extra);
    request->setDelegate(std::shared_ptr<LoadDataDelegate>(selfAs<FormScreen>(), this));
    return request->startLoad(this, title);
}

void FormScreen::showInputTip(int64_t code) { CommonFunc::popupTipsView(this, code, std::nullopt); }

void FormScreen::showReplyTip(int64_t code, const std::optional<std::string>& extra) {
    CommonFunc::popupTipsView(mainView_.get(), code, extra);
}

void FormScreen::finishLoadDataWithType(int64_t type, const BridgeValue* receiveDic) {
    // Comes before any tip, so an answer that arrives after the task has ended, or that belongs to
    // another request type, leaves the screen untouched.
    if (finished_ || !answersType(type)) return;
    // Must precede resultCode, which gets the dereferenced reply.
    if (receiveDic == nullptr || receiveDic->entries.empty()) {
        showReplyTip(kNetworkFailureTip, failureText(type));
        return;
    }
    const int64_t code = PassportReply::resultCode(*receiveDic);
    // Zero alone counts as success; any other code is itself the tip to show.
    if (code != 0) {
        showReplyTip(code, std::nullopt);
        return;
    }
    replySucceeded(type, *receiveDic);
}

// ---- rotation and stacking ----

void FormScreen::runOrientation(int64_t orientation, Size size) {
    setFrame(Rect(0, 0, size.width, size.height));
    scroll_->setContentOffset(Point(0, 0), true);
    scroll_->setCenter(Point(size.width / 2, size.height / 2));
    // Runs last because the child is centred on this screen's new frame. childTag_ is not cleared
    // when a child closes; rotateChild then finds no view and does nothing.
    if (childTag_ != 0) rotateChild(*this, childTag_, orientation, size);
}

void FormScreen::openChild(const std::shared_ptr<FormScreen>& child, int tag) {
    // Keeps a repeated reply or tap from stacking a second child under the same tag, where a
    // lookup could find the wrong one.
    if (viewWithTag(tag)) return;
    closeKeyboardNotification();
    childTag_ = tag;
    presentChild(*this, *mainView_, child, tag);
}

void FormScreen::childReturned(const ViewPtr& view) {
    if (view) {
        passUp(view);
        return;
    }
    initKeyboardNotification();
    dismissChild(*this, *mainView_, childTag_);
}

// Drops the panel by default, so a screen whose child can finish with a view has to override this
// to relay it.
void FormScreen::passUp(const ViewPtr&) {}

void FormScreen::presentChild(View& opener, View& openerPanel, const std::shared_ptr<FormScreen>& child, int tag) {
    // The centre is copied without converting coordinates, which fits an opener lying at its
    // parent's origin, as a full-screen view does.
    child->setCenter(opener.center());
    child->setTag(tag);
    opener.addSubview(child);
    CommonFunc::enterNewViewAnimation(&openerPanel, child->mMainView().get());
}

void FormScreen::dismissChild(View& opener, View& openerPanel, int tag) {
    // The cast doubles as a filter: a view that carries the tag but is no form screen is left
    // alone, as is a missing one.
    auto child = std::dynamic_pointer_cast<FormScreen>(opener.viewWithTag(tag));
    if (child) CommonFunc::backOldViewAnimation(&openerPanel, child->mMainView().get());
}

void FormScreen::rotateChild(View& opener, int tag, int64_t orientation, Size size) {
    auto child = std::dynamic_pointer_cast<FormScreen>(opener.viewWithTag(tag));
    if (!child) return;
    child->setCenter(opener.center());
    // The child passes the rotation on to its own child, so one call at the bottom reaches the
    // whole stack.
    child->runOrientation(orientation, size);
}

}  // namespace stage::account
