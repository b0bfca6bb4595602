/*
 * Shows the login panel in one of two modes and runs quick registration and the login of a saved
 * account. Without saved accounts it offers a new account or the account form; otherwise it shows
 * the first account and a list to pick from or delete in. The front of userList_ is the account
 * that gets logged in; picking, deleting and registering change the list, store it and call
 * updateView, which chooses the mode. Replies arrive in finishLoadDataWithType, and a successful
 * login ends in runEndAnimation, which tells the delegate after the fade.
 */
#include "ComPlatfrom/controller/FirstLogin.h"

#include "ComPlatfrom/VADedAdedivuz.h"
#include "ComPlatfrom/common/CommonFunc.h"
#include "ComPlatfrom/common/SaveData.h"
#include "ComPlatfrom/common/SaveLoginInfo.h"
#include "ComPlatfrom/kit/Bitmap.h"
#include "ComPlatfrom/kit/Button.h"
#include "ComPlatfrom/kit/Environment.h"
#include "ComPlatfrom/kit/GestureRecognizer.h"
#include "ComPlatfrom/kit/ImageView.h"
#include "ComPlatfrom/kit/Label.h"
#include "ComPlatfrom/kit/MainLoop.h"
#include "ComPlatfrom/load/PassportReply.h"
#include "stage/foundation/Log.h"
#include "stage/platform/linux/AtomicFile.h"

#include <cmath>
#include <thread>

namespace stage::account {

namespace {
constexpr double kFirstLoginFade = 0.3;
constexpr double kDelayLogin = 0.2;
constexpr double kRowHeight = 45;
constexpr int kFirstLoginTipCode = 403;
const char* const kDelayLoginSelector = "delayLogin";

std::string typeIconName(int64_t type) { return "yjtype" + std::to_string(type) + ".png"; }

std::shared_ptr<Label> greyLabel(const Rect& frame, const std::string& text, const Font& font, TextAlignment align) {
    return Label::create(frame, text, font, Color::rgb(136, 136, 136), align);
}

std::shared_ptr<View> filledView(const Rect& frame, const Color& color) {
    auto view = View::create(frame);
    view->setBackgroundColor(color);
    return view;
}

// An image view sized to its image, its top left corner kept.
void fitImageView(ImageView& view, std::shared_ptr<Bitmap> image) {
    const Point origin = view.frame().origin;
    // Without a bitmap the view shrinks to zero size, so no old frame is left behind.
    const Size size = image ? image->size() : Size(0, 0);
    view.setImage(std::move(image));
    view.setFrame(Rect(origin, size));
}
}  // namespace

std::shared_ptr<FirstLogin> FirstLogin::create() { return std::shared_ptr<FirstLogin>(new FirstLogin()); }

std::shared_ptr<FirstLogin> FirstLogin::self() { return std::static_pointer_cast<FirstLogin>(shared_from_this()); }

void FirstLogin::viewDidLoad() {
    const Size screen = CommonFunc::getScreenSize();
    view()->setBackgroundColor(Color::clear());
    bgView_ = filledView(Rect(0, 0, screen.width, screen.height), Color::black());
    bgView_->setAlpha(0);
    view()->addSubview(bgView_);
    // The list has to be loaded before the views are built, because building ends with updateView,
    // which reads it.
    userList_ = SaveData::shareInstance()->getUserArray();
    savePwd_.clear();
    createPortraitAndLandscape(screen);
}

// Lays everything out on a fixed 350 by 300 panel; viewDidAppear later scales the container as a
// whole, so positions here are unscaled. The container carries the centring and the screen scale,
// which leaves the transform of mainView_ inside it free for the closing animation.
void FirstLogin::createPortraitAndLandscape(Size screen) {
    std::weak_ptr<FirstLogin> weak = self();
    container_ = View::create(Rect(0, 0, 350, 300));
    container_->setCenter(Point(screen.width / 2, screen.height / 2));
    container_->setClipsToBounds(true);
    view()->addSubview(container_);

    mainView_ = filledView(Rect(0, 0, 350, 300), Color::rgb(36, 39, 41));
    mainView_->setClipsToBounds(true);
    mainView_->setCornerRadius(10);
    container_->addSubview(mainView_);

    auto avatar = ImageView::create(CommonFunc::getPhotoUIImage());
    const Size avatarSize = avatar->bounds().size;
    avatar->setCenter(Point(175, avatarSize.height / 2 + 20));
    avatar->setCornerRadius(avatarSize.width / 2);
    avatar->setClipsToBounds(true);
    mainView_->addSubview(avatar);
    auto ring = ImageView::create(CommonFunc::getBundleImageByName("yjiconframe.png"));
    ring->setCenter(Point(avatarSize.width / 2, avatarSize.height / 2));
    avatar->addSubview(ring);

    auto title = Label::create(Rect(0, 0, 350, 20), "Pelvo通行证", Font::boldSystem(18), Color::rgb(180, 180, 180),
                               TextAlignment::Center);
    title->setCenter(Point(avatar->center().x, avatar->center().y + avatarSize.height / 2 + 20));
    mainView_->addSubview(title);
    const double titleBottom = title->frame().maxY();

    leftButton_ = Button::create();
    leftButton_->setImage(CommonFunc::getBundleImageByName("yjquickregister.png"));
    leftButton_->sizeToFit();
    const Size leftSize = leftButton_->bounds().size;
    // Puts the button 15 from the left and 30 above the bottom: an image of 130 by 40 gets its
    // centre at (80, 250) and covers x 15 to 145 and y 230 to 270.
    leftButton_->setCenter(Point(leftSize.width / 2 + 15, 300 - leftSize.height / 2 - 30));
    leftButton_->setTag(kLeftButtonTag);
    leftButton_->addTarget([weak](Button&) { if (auto s = weak.lock()) s->clickNewUserButton(); });
    mainView_->addSubview(leftButton_);

    auto right = Button::create();
    right->setImage(CommonFunc::getBundleImageByName("yjlogin1.png"));
    right->sizeToFit();
    right->setCenter(Point(350 - 15 - right->bounds().size.width / 2, leftButton_->center().y));
    right->addTarget([weak](Button&) { if (auto s = weak.lock()) s->clickOldUserButton(); });
    mainView_->addSubview(right);

    // Both rows line up with the left button's left edge.
    const double inset = leftButton_->frame().minX();
    // The caption panel and the account box below take the same place under the title; updateView
    // hides one and shows the other.
    captionPanel_ = View::create(Rect(0, titleBottom + 15, 350, 45));
    captionPanel_->setTag(kCaptionPanelTag);
    mainView_->addSubview(captionPanel_);
    captionPanel_->addSubview(filledView(Rect(inset, 3, 350 - 2 * inset, 1), Color::rgb(23, 25, 31)));
    auto newCaption = greyLabel(Rect(0, 0, 175, 15), "我是新用户", Font::system(15), TextAlignment::Center);
    // The centre at 32.5 makes the 15-high caption end at 40, five units above the bottom of the
    // panel.
    newCaption->setCenter(Point(leftButton_->center().x, 45 - 7.5 - 5));
    captionPanel_->addSubview(newCaption);
    auto oldCaption = greyLabel(Rect(0, 0, 175, 15), "我是老用户", Font::system(15), TextAlignment::Center);
    oldCaption->setCenter(Point(right->center().x, 45 - 7.5 - 5));
    captionPanel_->addSubview(oldCaption);

    accountBox_ = filledView(Rect(inset, titleBottom + 15, 350 - 2 * inset, 45), Color::rgb(213, 213, 213));
    accountBox_->setCornerRadius(5);
    accountBox_->setTag(kAccountBoxTag);
    accountBox_->addGestureRecognizer(TapGestureRecognizer::create([weak](GestureRecognizer&) {
        if (auto s = weak.lock()) s->expandUserList();
    }));
    mainView_->addSubview(accountBox_);
    // This picture only holds the place until updateView fits the one for the first account's
    // type.
    typeIcon_ = ImageView::create(CommonFunc::getBundleImageByName(typeIconName(1)));
    typeIcon_->setCenter(Point(typeIcon_->bounds().size.width / 2 + 15, 22.5));
    typeIcon_->setTag(kTypeIconTag);
    accountBox_->addSubview(typeIcon_);
    accountLabel_ = greyLabel(Rect(60, 0, 220, 45), "", Font::boldSystem(18), TextAlignment::Left);
    accountLabel_->setTag(kAccountLabelTag);
    accountBox_->addSubview(accountLabel_);
    // The inset works out at 15, so the box is 320 wide and this square fills its right end from
    // 275 to 320.
    auto arrowSquare = filledView(Rect(275, 0, 45, 45), Color::rgb(171, 171, 171));
    arrowSquare->setCornerRadius(6);
    accountBox_->addSubview(arrowSquare);
    auto arrow = ImageView::create(CommonFunc::getBundleImageByName("yjbackbutton.png"));
    arrow->setCenter(Point(22.5, 22.5));
    arrow->setTransform(Transform::rotation(-M_PI / 2));
    arrowSquare->addSubview(arrow);

    // Needs all the views above to exist, since it sets texts, pictures and hidden flags on them.
    updateView();
    // The panel starts collapsed so that viewDidAppear can grow it from nothing.
    container_->setTransform(Transform::scale(0, 0));
}

void FirstLogin::viewDidAppear() {
    // The coefficient fits the fixed layout to the screen: at 0.8 the 350 by 300 panel is drawn as
    // 280 by 240.
    const double k = CommonFunc::getAdaptCoefficient();
    View::animate(kFirstLoginFade, [this, k]() {
        bgView_->setAlpha(0.5);
        container_->setTransform(Transform::scale(k, k));
    });
}

// The mode is read from the view and not from userList_, so it is right only if updateView has run
// since the list last changed between empty and filled.
bool FirstLogin::isNewPlayerMode() const { return !captionPanel_->isHidden(); }

// Gives 0 for no account, 45 for one and 90 for two or more; further accounts are reached by
// scrolling.
double FirstLogin::listHeight() const { return userList_.size() < 2 ? kRowHeight * userList_.size() : 2 * kRowHeight; }

// Brings the panel in line with userList_ and must follow each change of its front or its size. An
// open list is resized where it stands: going from three accounts to two keeps it 90 high, going
// to one makes it 45 and stops the bounce, and going to none removes it and returns to the
// new-player mode.
void FirstLogin::updateView() {
    if (!userList_.empty()) {
        captionPanel_->setHidden(true);
        accountBox_->setHidden(false);
        leftButton_->setImage(CommonFunc::getBundleImageByName("yjotheraccount.png"));
        fitImageView(*typeIcon_, CommonFunc::getBundleImageByName(typeIconName(userList_.front()->mType())));
        accountLabel_->setText(userList_.front()->mAcc());
        if (expandView_) {
            const Rect frame = expandView_->frame();
            expandView_->setFrame(Rect(frame.origin, Size(frame.size.width, listHeight())));
            expandView_->reloadData();
            if (userList_.size() == 1) expandView_->setBounces(false);
        }
    } else {
        if (expandView_) expandView_->removeFromSuperview();
        expandView_.reset();
        captionPanel_->setHidden(false);
        accountBox_->setHidden(true);
        leftButton_->setImage(CommonFunc::getBundleImageByName("yjquickregister.png"));
    }
}

// Works as a toggle: expandView_ is set exactly while the list is open, so a second tap closes it.
void FirstLogin::expandUserList() {
    if (expandView_) {
        expandView_->removeFromSuperview();
        expandView_.reset();
        return;
    }
    if (userList_.empty()) return;
    const Rect box = accountBox_->frame();
    expandView_ = TableView::create(Rect(box.minX(), box.maxY(), box.size.width, listHeight()));
    // The aliasing constructor gives a pointer to the interface that shares ownership with self().
    // Held weakly, it expires with the screen and doesn't let the table keep the screen alive.
    expandView_->setDataSource(std::weak_ptr<TableViewDataSource>(std::shared_ptr<TableViewDataSource>(self(), this)));
    expandView_->setDelegate(std::weak_ptr<TableViewDelegate>(std::shared_ptr<TableViewDelegate>(self(), this)));
    expandView_->setBackgroundColor(Color::rgb(199, 199, 199));
    expandView_->setCornerRadius(5);
    expandView_->setBounces(userList_.size() != 1);
    mainView_->addSubview(expandView_);
    expandView_->reloadData();
}

// Each account is a section with a single row, so path.section, not the row, is the index into
// userList_ in the methods below.
int FirstLogin::numberOfSectionsInTableView(TableView&) { return static_cast<int>(userList_.size()); }

int FirstLogin::numberOfRowsInSection(TableView&, int) { return 1; }

double FirstLogin::heightForRowAtIndexPath(TableView&, IndexPath) { return kRowHeight; }

std::shared_ptr<View> FirstLogin::cellForRowAtIndexPath(TableView& table, IndexPath path) {
    const double width = table.bounds().size.width;
    auto cell = View::create(Rect(0, 0, width, kRowHeight));
    // An index outside the list gets a blank cell instead of a read past the end.
    if (path.section < 0 || path.section >= static_cast<int>(userList_.size())) return cell;
    const UserInfo& account = *userList_[path.section];
    auto icon = ImageView::create(CommonFunc::getBundleImageByName(typeIconName(account.mType())));
    icon->setCenter(Point(icon->bounds().size.width / 2 + 15, 22.5));
    cell->addSubview(icon);
    cell->addSubview(greyLabel(Rect(60, 0, width - 100, kRowHeight), account.mAcc(), Font::boldSystem(18),
                               TextAlignment::Left));
    auto remove = Button::create(Rect(width - 44, 0, 44, 44));
    remove->setImage(CommonFunc::getBundleImageByName("yjcancel.png"));
    // The tag carries the position to clickDelete, which subtracts the base again: section 2 gives
    // base + 2 and comes back as 2. Positions shift after a deletion, so the cells have to be
    // reloaded then, which updateView asks for.
    remove->setTag(kDeleteButtonTag + path.section);
    std::weak_ptr<FirstLogin> weak = self();
    remove->addTarget([weak](Button& button) { if (auto s = weak.lock()) s->clickDelete(button.tag()); });
    cell->addSubview(remove);
    // The button covers 0 to 44, and this line takes the last unit of the 45-high row.
    cell->addSubview(filledView(Rect(10, 44, width - 20, 1), Color::rgb(151, 151, 151)));
    return cell;
}

// Closes the list, even for a bad index, and moves the chosen account to the front: picking C from
// A, B, C gives C, A, B. That makes it the account shown and logged in, and storing the order
// makes it the automatic login's choice as well.
void FirstLogin::didSelectRowAtIndexPath(TableView&, IndexPath path) {
    if (expandView_) expandView_->removeFromSuperview();
    expandView_.reset();
    const size_t n = static_cast<size_t>(path.section);
    if (path.section < 0 || n >= userList_.size()) return;
    // This copy of the pointer keeps the account alive while its entry is erased and inserted
    // again.
    std::shared_ptr<UserInfo> chosen = userList_[n];
    userList_.erase(userList_.begin() + static_cast<std::ptrdiff_t>(n));
    userList_.insert(userList_.begin(), chosen);
    storeList();
    updateView();
}

void FirstLogin::clickDelete(int tag) {
    const int n = tag - kDeleteButtonTag;
    // Refuses a tag below the base or past the end. Deleting the front entry is allowed and makes
    // the next account the one to log in.
    if (n < 0 || n >= static_cast<int>(userList_.size())) return;
    userList_.erase(userList_.begin() + n);
    storeList();
    updateView();
}

void FirstLogin::storeList() { SaveData::shareInstance()->setUserArray(userList_); }

// The left button has two roles: it registers a new account in new-player mode and opens the
// account form when saved accounts are shown.
void FirstLogin::clickNewUserButton() {
    if (!isNewPlayerMode()) {
        openNormalLogin();
        return;
    }
    std::shared_ptr<LoadData> request = LoadData::create(kQuickRegisterType, std::nullopt);
    request->setDelegate(self());
    request->startLoad(view().get(), std::nullopt);
}

// The counterpart of the left button: it logs in the account shown, or opens the form when there
// is none.
void FirstLogin::clickOldUserButton() {
    if (!isNewPlayerMode()) loginWithFirstAccount();
    else openNormalLogin();
}

void FirstLogin::openNormalLogin() {
    std::shared_ptr<NormalLogin> normal = NormalLogin::create();
    // cancleNormalLogin, delayLogin and the rotation code find the form by this tag; no member
    // points to it.
    normal->setTag(kNormalLoginTag);
    normal->setDelegate(self());
    normal->setCenter(view()->center());
    view()->addSubview(normal);
    CommonFunc::enterNewViewAnimation(mainView_.get(), normal->mMainView().get());
}

void FirstLogin::loginWithFirstAccount() {
    if (userList_.empty()) return;
    const UserInfo& account = *userList_.front();
    // The stored password goes out as it is; for an account registered here it is already the MD5
    // digest.
    std::shared_ptr<LoadData> request =
        LoadData::create(kLoginType, "acc=" + account.mAcc() + "&pwd=" + account.mPwd());
    request->setDelegate(self());
    request->startLoad(view().get(), std::string("登录"));
}

void FirstLogin::finishLoadDataWithType(int64_t type, const BridgeValue* receiveDic) {
    if (type == kQuickRegisterType) quickRegisterReply(receiveDic);
    else if (type == kLoginType) loginReply(receiveDic);
}

// An error code in the reply is shown as it came. A null or empty reply skips that branch, yields
// neither name nor password and ends in the general failure tip, as does a reply with code 0 that
// lacks one of them.
void FirstLogin::quickRegisterReply(const BridgeValue* reply) {
    const bool present = reply && !reply->entries.empty();
    if (present && PassportReply::resultCode(*reply) != 0) {
        CommonFunc::popupTipsView(mainView_.get(), PassportReply::resultCode(*reply), std::nullopt);
        return;
    }
    const std::optional<std::string> account = present ? PassportReply::textField(*reply, "acc") : std::nullopt;
    const std::optional<std::string> password = present ? PassportReply::textField(*reply, "pwd") : std::nullopt;
    // Without a name and a password there is no account to keep.
    if (!account || account->empty() || !password || password->empty()) {
        CommonFunc::popupTipsView(mainView_.get(), kFirstLoginTipCode, std::string("一键注册失败"));
        return;
    }
    // The plain password is kept only for the picture card drawn when the alert is answered; the
    // list entry below gets the digest.
    savePwd_ = *password;
    // Placed at the front because loginWithFirstAccount takes its account from there. A reply
    // without "nick" gives an empty name.
    userList_.insert(userList_.begin(), UserInfo::createInstance(1, account, PassportReply::textField(*reply, "nick"),
                                                                 CommonFunc::md5HexDigest(*password)));
    storeList();
    updateView();
    std::shared_ptr<Alert> alert = Alert::create(
        "以临时账号开始游戏", "临时账号可以升级为正式账号，建议尽快升级，你的临时账号资料会存入手机相册，方便您找回", {"确定"});
    alert->setTag(kTemporaryAccountAlertTag);
    // The login waits for this alert: its click handler saves the card and then sends the request.
    alert->setDelegate(std::weak_ptr<AlertDelegate>(std::shared_ptr<AlertDelegate>(self(), this)));
    alert->show();
}

void FirstLogin::alertViewClickedButtonAtIndex(Alert& alert, int) {
    if (alert.tag() != kTemporaryAccountAlertTag || userList_.empty()) return;
    // Must come while savePwd_ still holds the password, since the login below needs only the
    // digest from the list.
    saveImageToAlbum(userList_.front()->mAcc(), savePwd_);
    loginWithFirstAccount();
}

void FirstLogin::loginReply(const BridgeValue* reply) {
    // On failure the panel stays open, so the player can try again or choose another account.
    if (!PassportReply::isLoginSuccess(reply)) {
        CommonFunc::popupLoginFailure(mainView_.get(), reply);
        VADedAdedivuz::postLoginNotification(false);
        return;
    }
    SaveLoginInfo::shareInstance()->recordLogin(*reply);
    if (!userList_.empty()) {
        // The front entry is taken to be the account the request was sent for, so the list order
        // must not change before the reply. A reply without "nick" clears the saved name.
        userList_.front()->setMName(PassportReply::textField(*reply, "nick").value_or(""));
        storeList();
    }
    runEndAnimation();
    // Posted without waiting for the closing animation, whereas the delegate is called from that
    // animation's completion.
    VADedAdedivuz::postLoginNotification(true);
    // Clears the flag that the switch button of the automatic login sets.
    SaveData::shareInstance()->setIsLogout(false);
}

// The argument selects one of three endings. Null means the player came back without an account,
// so only the back animation runs. A view whose grandparent is the form means the form has logged
// in itself, and the panel closes. For any other view, including one without a parent, the stored
// list is read again and its first account is logged in here.
void FirstLogin::cancleNormalLogin(const ViewPtr& returned) {
    auto normal = std::dynamic_pointer_cast<NormalLogin>(view()->viewWithTag(kNormalLoginTag));
    if (!returned) {
        if (normal) CommonFunc::backOldViewAnimation(mainView_.get(), normal->mMainView().get());
        return;
    }
    std::shared_ptr<View> holder = returned->superview() ? returned->superview()->superview() : nullptr;
    if (std::dynamic_pointer_cast<NormalLogin>(holder)) {
        // The account login screen logged in and told the game itself.
        runEndAnimation();
        return;
    }
    // Picks up accounts stored while the form was open; it has to precede the login, which uses
    // the front of this list.
    userList_ = SaveData::shareInstance()->getUserArray();
    updateView();
    std::shared_ptr<FirstLogin> keep = self();
    // The form is taken away 0.2 seconds later because the back animation started below still
    // needs it on screen. The block holds the screen, so it exists until the block has run or been
    // dropped.
    MainLoop::main().performAfterDelay(this, kDelayLoginSelector, "", kDelayLogin, [keep]() { keep->delayLogin(); });
    loginWithFirstAccount();
    CommonFunc::backOldViewAnimation(mainView_.get(), returned.get());
}

void FirstLogin::delayLogin() {
    MainLoop::main().cancelPreviousPerformRequests(this, kDelayLoginSelector, "");
    // The form may already be gone, in which case there is nothing to remove.
    if (std::shared_ptr<View> normal = view()->viewWithTag(kNormalLoginTag)) {
        normal->removeAllAnimations();
        normal->removeFromSuperview();
    }
}

void FirstLogin::runEndAnimation() {
    std::weak_ptr<FirstLogin> weak = self();
    View::animate(
        kFirstLoginFade,
        [this]() {
            bgView_->setAlpha(0);
            // The animation ends at a tiny scale, 350 units becoming 0.035, and the completion
            // then sets exactly zero.
            mainView_->setTransform(Transform::scale(0.0001, 0.0001));
        },
        [weak](bool) {
            std::shared_ptr<FirstLogin> screen = weak.lock();
            // If the screen was released during the fade, the delegate is not called.
            if (!screen) return;
            screen->mainView_->setTransform(Transform::scale(0, 0));
            if (screen->delegate_) screen->delegate_->closeFirstLogin();
        });
}

// Builds a separate view tree that never joins the screen's own and draws it into a bitmap:
// account and password as two captioned boxes, with a note on where they belong.
std::shared_ptr<Bitmap> FirstLogin::renderTemporaryAccountCard(const std::string& account,
                                                              const std::string& password) {
    const Size screen = CommonFunc::getScreenSize();
    const Color panel = Color::rgb(36, 39, 41);
    const Color light = Color::rgb(180, 180, 180);
    auto backdrop = filledView(Rect(0, 0, screen.width, screen.height), panel);
    auto card = filledView(Rect(0, 0, 350, 350), panel);
    card->setCornerRadius(10);
    card->setCenter(Point(screen.width / 2, screen.height / 2));
    backdrop->addSubview(card);

    auto title = Label::create(Rect(0, 0, 350, 22), "Pelvo通行证", Font::boldSystem(22), light, TextAlignment::Center);
    title->sizeToFit();
    title->setCenter(Point(175, 44));
    card->addSubview(title);
    const struct {
        const char* icon;
        const char* caption;
        // Refers to the parameters without copying them, which is enough because the rows don't
        // outlive this call.
        const std::string& value;
    } rows[] = {{"yjtype1.png", "临时账号", account}, {"yjlock.png", "密码", password}};
    for (int i = 0; i < 2; ++i) {
        // The rows sit 100 apart: captions centred at 90 and 190, boxes from 110 to 155 and 210 to
        // 255, which leaves room for the note at 290.
        const double y = 90 + 100 * i;
        auto icon = ImageView::create(CommonFunc::getBundleImageByName(rows[i].icon));
        icon->setCenter(Point(130, y));
        card->addSubview(icon);
        auto caption = Label::create(Rect(0, 0, 350, 15), rows[i].caption, Font::boldSystem(15), light,
                                     TextAlignment::Center);
        caption->sizeToFit();
        caption->setCenter(Point(175, y));
        card->addSubview(caption);
        auto box = filledView(Rect(15, y + 20, 320, 45), Color::rgb(213, 213, 213));
        box->setCornerRadius(5);
        card->addSubview(box);
        auto value = Label::create(Rect(0, 0, 320, 23), rows[i].value, Font::boldSystem(23), Color::rgb(136, 136, 136),
                                   TextAlignment::Center);
        value->sizeToFit();
        // The centre is in the box's own coordinates, half of 320 by 45.
        value->setCenter(Point(160, 22.5));
        box->addSubview(value);
    }
    auto note = Label::create(Rect(15, 290, 320, 0),
                              "此图为Pelvo通行证临时账号和密码，用于登录您在" + Environment::shared().displayName() +
                                  "中创建的临时账号",
                              Font::system(15), light, TextAlignment::Left);
    // Zero lines means no limit, so sizeToFit can grow the zero height to whatever the wrapped
    // text needs.
    note->setNumberOfLines(0);
    note->sizeToFit();
    card->addSubview(note);
    return backdrop->renderToBitmap(2, true);
}

std::string FirstLogin::cardPath(const std::string& account) {
    // Generated names are letters and digits; anything else must not reach the path.
    std::string name;
    for (char c : account)
        if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) name += c;
    return Environment::shared().albumPath() + "yjaccount-" + (name.empty() ? std::string("temporary") : name) + ".png";
}

void FirstLogin::saveImageToAlbum(const std::string& account, const std::string& password) {
    // The alert handler passes savePwd_ itself by reference, so clearing it below empties the
    // password parameter too. The card must be drawn before that, and the parameter not read
    // afterwards.
    std::shared_ptr<Bitmap> card = renderTemporaryAccountCard(account, password);
    // The card holds the plain password; nothing else keeps it.
    savePwd_.clear();
    const std::string path = cardPath(account);
    // A missing card gives an empty text, which the thread reports as a failed save without
    // touching the file.
    std::string png = card ? card->encodePNG() : std::string();
    std::weak_ptr<FirstLogin> weak = self();
    // Only the file write leaves the calling thread; drawing and encoding are done by now. The
    // detached thread owns its path and data and holds the screen weakly, so the login can finish
    // and the screen close while it still writes.
    std::thread([path, png = std::move(png), weak]() {
        const bool saved = !png.empty() && writeFileAtomically(path, png);
        // The result returns to the main loop because a failure opens an alert. If the screen is
        // gone by then, the result is dropped.
        MainLoop::main().post([weak, saved]() {
            if (auto screen = weak.lock()) screen->imageDidFinishSaving(saved);
        });
    }).detach();
}

void FirstLogin::imageDidFinishSaving(bool saved) {
    if (saved) return;
    log("VADedAdedivuz: the temporary account card could not be written to the album");
    // This alert has no delegate, so closing it doesn't start another login.
    Alert::create("保存图片", "临时账号保存到相册失败\n建议尽快绑定手机升级为正式账号", {"确定"})->show();
}

bool FirstLogin::shouldAutorotate() { return SaveLoginInfo::shareInstance()->autoRotate(); }

int FirstLogin::preferredInterfaceOrientationForPresentation() {
    return static_cast<int>(SaveLoginInfo::shareInstance()->orientation());
}

void FirstLogin::willRotateToInterfaceOrientation(int orientation, double duration) {
    const Size screen = CommonFunc::getScreenSizeByOrientation(orientation);
    // Null while the account form isn't open; then only the panel and the backdrop are adjusted.
    auto normal = std::dynamic_pointer_cast<NormalLogin>(view()->viewWithTag(kNormalLoginTag));
    View::animate(duration, [this, screen, normal, orientation]() {
        // Only the centre moves, so the scale set in viewDidAppear stays as it was.
        container_->setCenter(Point(screen.width / 2, screen.height / 2));
        bgView_->setFrame(Rect(0, 0, screen.width, screen.height));
        if (normal) {
            normal->setCenter(Point(screen.width / 2, screen.height / 2));
            normal->runOrientation(orientation, screen);
        }
    });
}

}  // namespace stage::account
