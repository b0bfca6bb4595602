/*
 * Lays out the settings panel and runs what its three rows start. The avatar row slides an album
 * in, waits for the picked image, uploads it and stores it only after an accepted reply; the other
 * two rows open form screens that report back through a flag. Rows hold no state of their own:
 * they are rebuilt by reloadData from the saved account and the avatar image, so data must be
 * stored before a reload. Callbacks that may run late hold the panel weakly and do nothing once it
 * is gone.
 */
#include "ComPlatfrom/view/SetView.h"

#include "ComPlatfrom/PlatformNotificationCenter.h"
#include "ComPlatfrom/common/Base64.h"
#include "ComPlatfrom/common/CommonFunc.h"
#include "ComPlatfrom/common/SaveData.h"
#include "ComPlatfrom/common/SaveLoginInfo.h"
#include "ComPlatfrom/kit/Bitmap.h"
#include "ComPlatfrom/kit/Button.h"
#include "ComPlatfrom/kit/ImageView.h"
#include "ComPlatfrom/kit/Label.h"
#include "ComPlatfrom/kit/MainLoop.h"
#include "ComPlatfrom/load/PassportReply.h"
#include "ComPlatfrom/load/PassportUrl.h"
#include "stage/foundation/Log.h"
#include "stage/platform/linux/AtomicFile.h"

#include <cstdio>

namespace stage::account {

namespace {

constexpr double kSetPanelWidth = 350;
constexpr double kSetPanelHeight = 190;
// Used when no usable reply supplies a code. Being non-zero, it also keeps finishLoadDataWithType
// out of its success branch.
constexpr int64_t kUploadFailureCode = 403;
const char* const kUploadFailureText = "上传图像失败";
// Scheduling and cancelling must use this same name, or a pending upload would not be found.
const char* const kReplaceImageSelector = "replaceImage";
const Color kSetTitleGrey = Color::rgb(180, 180, 180);
const Color kSetValueGrey = Color::rgb(136, 136, 136);
const Color kSetRule = Color::rgb(23, 25, 31);

// Turns the image's address into the key of its delayed upload, so that replaceImage can cancel
// the request for this very image and leave one for another image alone.
std::string imageKey(const Bitmap* image) {
    char text[32];
    std::snprintf(text, sizeof text, "%p", static_cast<const void*>(image));
    return text;
}

std::string firstAccountName() {
    const auto accounts = SaveData::shareInstance()->getUserArray();
    return accounts.empty() ? std::string() : accounts.front()->mName();
}

}  // namespace

// Building happens after construction because build calls shared_from_this, which needs an owning
// shared_ptr. The photo observer is added only when loadUserImg returns true, and it is registered
// under the panel's address, the key that clickBack and the destructor use to remove it.
std::shared_ptr<SetView> SetView::create() {
    const Size screen = CommonFunc::getScreenSize();
    std::shared_ptr<SetView> panel(new SetView(Rect(0, 0, screen.width, screen.height)));
    panel->build(screen);
    if (SaveLoginInfo::shareInstance()->loadUserImg()) {
        panel->observingPhoto_ = true;
        std::weak_ptr<View> weak = panel;
        PlatformNotificationCenter::defaultCenter().addObserver(
            panel.get(), SaveLoginInfo::kLoadPhotoImageNotification, [weak](const BridgeValue&) {
                if (auto self = std::static_pointer_cast<SetView>(weak.lock())) self->loadUserImgFinish();
            });
    }
    return panel;
}

// Both registrations are keyed by this address, so they must go before another object can occupy
// it. A panel destroyed within the upload delay therefore never sends the picked photo.
SetView::~SetView() {
    PlatformNotificationCenter::defaultCenter().removeObserver(this);
    MainLoop::main().cancelPreviousPerformRequests(this);
}

void SetView::build(Size screen) {
    setBackgroundColor(Color::clear());
    // body_ stays centred and clips mainView_ to the panel's rectangle. Albums and form screens
    // are added to the SetView itself, so this clipping does not cut them.
    body_ = View::create(Rect(0, 0, kSetPanelWidth, kSetPanelHeight));
    body_->setCenter(Point(screen.width / 2, screen.height / 2));
    body_->setClipsToBounds(true);
    addSubview(body_);
    mainView_ = View::create(Rect(0, 0, kSetPanelWidth, kSetPanelHeight));
    mainView_->setBackgroundColor(Color::rgb(36, 39, 41));
    mainView_->setCornerRadius(10);
    body_->addSubview(mainView_);

    auto back = Button::create(Rect(0, 0, 44, 44));
    back->setImage(CommonFunc::getBundleImageByName("yjbackbutton.png"));
    std::weak_ptr<View> weak = weak_from_this();
    back->addTarget([weak](Button&) {
        if (auto self = std::static_pointer_cast<SetView>(weak.lock())) self->clickBack();
    });
    mainView_->addSubview(back);
    mainView_->addSubview(
        Label::create(Rect(0, 0, kSetPanelWidth, 44), "设置", Font::boldSystem(18), kSetTitleGrey, TextAlignment::Center));

    // The height is the sum of the three rows, 53 + 45 + 45 = 143, so with bouncing off the table
    // has nothing to scroll. Change it together with heightForRowAtIndexPath.
    table_ = TableView::create(Rect(15, 44, kSetPanelWidth - 30, 143));
    table_->setTag(kTableTag);
    table_->setBounces(false);
    std::shared_ptr<SetView> self = std::static_pointer_cast<SetView>(shared_from_this());
    table_->setDataSource(std::static_pointer_cast<TableViewDataSource>(self));
    table_->setDelegate(std::static_pointer_cast<TableViewDelegate>(self));
    mainView_->addSubview(table_);
    // Reloading comes last because the rows are asked of the data source set above.
    table_->reloadData();
}

int SetView::numberOfSectionsInTableView(TableView&) { return 3; }
int SetView::numberOfRowsInSection(TableView&, int) { return 1; }
// cellForRowAtIndexPath repeats these heights for the cell's own frame, so both must change
// together.
double SetView::heightForRowAtIndexPath(TableView&, IndexPath path) { return path.section == 0 ? 53 : 45; }

// Each section has a single row, so the section number alone selects the title and the content.
std::shared_ptr<View> SetView::cellForRowAtIndexPath(TableView& table, IndexPath path) {
    const double width = table.bounds().size.width;
    const double height = path.section == 0 ? 53 : 45;
    auto cell = View::create(Rect(0, 0, width, height));
    static const char* const kTitles[] = {"头像", "昵称", "修改密码"};
    auto title = Label::create(Rect(10, 0, 100, 45), kTitles[std::clamp(path.section, 0, 2)], Font::boldSystem(16),
                               kSetTitleGrey, TextAlignment::Left);
    cell->addSubview(title);
    if (path.section == 0) {
        // The label is 45 high, so its centre moves from 22.5 to 30.5 in the taller avatar row.
        title->setCenter(Point(title->center().x, title->center().y + 8));
        auto avatar = ImageView::create(CommonFunc::getPhotoUIImage());
        // The size is read before the transform, and the corner radius and the ring's centre are
        // in these unscaled units. The final scale shrinks them all together: an 80-wide avatar
        // gets radius 40 and is drawn 40 wide with radius 20.
        const Size size = avatar->bounds().size;
        avatar->setCenter(Point(width - 25, height / 2 + 2));
        avatar->setCornerRadius(size.width / 2);
        avatar->setClipsToBounds(true);
        auto ring = ImageView::create(CommonFunc::getBundleImageByName("yjiconframe.png"));
        ring->setCenter(Point(size.width / 2, size.height / 2));
        avatar->addSubview(ring);
        avatar->setTransform(Transform::scale(0.5, 0.5));
        cell->addSubview(avatar);
    } else if (path.section == 1) {
        cell->addSubview(Label::create(Rect(width - 160, 0, 150, 45), firstAccountName(), Font::boldSystem(13),
                                       kSetValueGrey, TextAlignment::Right));
    }
    // Only the first two rows get a dividing line; the last one ends the table.
    if (path.section < 2) {
        auto rule = View::create(Rect(0, path.section == 0 ? 51 : 44, width, 1));
        rule->setBackgroundColor(kSetRule);
        cell->addSubview(rule);
    }
    return cell;
}

void SetView::didSelectRowAtIndexPath(TableView&, IndexPath path) {
    if (path.section == 0) {
        std::shared_ptr<Album> album = Album::create();
        album->setDelegate(std::static_pointer_cast<SetView>(shared_from_this()));
        // The album is put at its resting place first, because runActionForEnterAlbum takes the
        // current centre as the end of the slide.
        album->setCenter(Point(bounds().size.width / 2, bounds().size.height / 2));
        album->setTag(kAlbumTag);
        addSubview(album);
        runActionForEnterAlbum(album.get());
    } else if (path.section == 1) {
        openFormScreen(FormScreenKind::SetNick, kSetNickTag);
    } else if (path.section == 2) {
        openFormScreen(FormScreenKind::SetNewPwd, kSetNewPwdTag);
    }
}

// Opens a form and records it under its tag, so that closeFormScreen and runOrientation can reach
// it later. The flag callback captures the kind to pick the matching handler.
void SetView::openFormScreen(FormScreenKind kind, int tag) {
    std::weak_ptr<View> weak = weak_from_this();
    FormScreenReturns returns;
    returns.onFlag = [weak, kind](bool flag) {
        auto self = std::static_pointer_cast<SetView>(weak.lock());
        if (!self) return;
        if (kind == FormScreenKind::SetNick)
            self->cancleSetNick(flag);
        else
            self->cancleSetNewPwd(flag);
    };
    OpenedFormScreen opened = FormScreens::open(kind, returns);
    // Without a screen the stored record and the view tree stay as they were.
    if (!opened.screen) return;
    opened.screen->setCenter(Point(bounds().size.width / 2, bounds().size.height / 2));
    opened.screen->setTag(tag);
    addSubview(opened.screen);
    (tag == kSetNickTag ? nick_ : password_) = opened;
    CommonFunc::enterNewViewAnimation(mainView_.get(), opened.mainView.get());
}

// Animates back only if the view found by tag is the recorded screen, then empties the record in
// either case, which drops this panel's references to the form.
void SetView::closeFormScreen(int tag) {
    OpenedFormScreen& opened = tag == kSetNickTag ? nick_ : password_;
    std::shared_ptr<View> screen = viewWithTag(tag);
    if (screen && opened.screen == screen) CommonFunc::backOldViewAnimation(mainView_.get(), opened.mainView.get());
    opened = OpenedFormScreen{};
}

void SetView::cancleSetNick(bool cancelled) {
    // False means the nickname changed. SetNick has already saved it, so the row shows the new
    // name before the panel is animated back.
    if (!cancelled) table_->reloadData();
    closeFormScreen(kSetNickTag);
}

// The flag is ignored because no row shows anything about the password.
void SetView::cancleSetNewPwd(bool) { closeFormScreen(kSetNewPwdTag); }

// Starts the album one screen height below its place and slides it up: with a height of 640 and a
// centre at y 320 it starts at 960 and ends at 320.
void SetView::runActionForEnterAlbum(View* album) {
    const double height = CommonFunc::getScreenSize().height;
    const Point place = album->center();
    album->setCenter(Point(place.x, place.y + height));
    std::shared_ptr<View> moving = album->shared_from_this();
    View::animate(kAlbumSlide, [moving, place]() { moving->setCenter(place); });
}

// The album leaves the view tree only in the completion, as removing it sooner would cut the slide
// short. The completion holds it weakly, so an album already gone is skipped.
void SetView::runActionForExitAlbum(View* album) {
    const double height = CommonFunc::getScreenSize().height;
    std::shared_ptr<View> moving = album->shared_from_this();
    std::weak_ptr<View> weak = moving;
    const Point place = album->center();
    View::animate(
        kAlbumSlide, [moving, place, height]() { moving->setCenter(Point(place.x, place.y + height)); },
        [weak](bool) {
            if (auto gone = weak.lock()) {
                gone->removeAllAnimations();
                gone->removeFromSuperview();
            }
        });
}

// The album slides out even when the image is null, but then nothing is uploaded. The 0.5 s delay
// outlasts the 0.3 s slide, so scaling and encoding start after the animation's time. The closure
// owns the image until then and holds the panel only weakly.
void SetView::imageAlbumDidFinished(View* album, const std::shared_ptr<Bitmap>& image) {
    if (album) runActionForExitAlbum(album);
    if (!image) return;
    std::weak_ptr<View> weak = weak_from_this();
    MainLoop::main().performAfterDelay(this, kReplaceImageSelector, imageKey(image.get()), kUploadDelay, [weak, image]() {
        if (auto self = std::static_pointer_cast<SetView>(weak.lock())) self->replaceImage(image);
    });
}

void SetView::imageAlbumDidCancel(View* album) {
    if (album) runActionForExitAlbum(album);
}

void SetView::replaceImage(const std::shared_ptr<Bitmap>& image) {
    // When called directly, this drops the delayed call still pending for the same image, which
    // would upload it a second time.
    MainLoop::main().cancelPreviousPerformRequests(this, kReplaceImageSelector, imageKey(image.get()));
    std::shared_ptr<Bitmap> square = CommonFunc::reSizeImage(image, Size(kAvatarSide, kAvatarSide));
    // A failed resize and a failed encode both end as an empty string, so one check covers them.
    const std::string jpeg = square ? square->encodeJPEG(kJpegQuality) : std::string();
    if (jpeg.empty()) {
        log("VADedAdedivuz: the avatar could not be prepared for upload");
        uploadFailed(kUploadFailureCode, std::string(kUploadFailureText));
        return;
    }
    // Kept before the request starts, since saveImage needs the picture when the reply arrives. It
    // is not yet the stored avatar.
    photoImg_ = square;
    std::shared_ptr<LoadData> request = LoadData::create(kUploadType, "img=" + Base64::base64Encoding(jpeg));
    request->setDelegate(std::static_pointer_cast<SetView>(shared_from_this()));
    if (!request->startLoad(this, std::nullopt)) uploadFailed(kUploadFailureCode, std::string(kUploadFailureText));
}

// Encodes the kept picture again at the upload's size and quality. Returns false with no picture,
// an empty encoding or a failed write.
bool SetView::saveImage() {
    if (!photoImg_) return false;
    const std::string jpeg = photoImg_->encodeJPEG(kJpegQuality);
    return !jpeg.empty() && writeFileAtomically(CommonFunc::getPhotoImgPath(), jpeg);
}

void SetView::uploadFailed(int64_t code, const std::optional<std::string>& text) {
    CommonFunc::popupTipsView(mainView_.get(), code, text);
}

// A missing, non-dictionary or empty reply keeps the failure code and text. Any other reply
// replaces the code with its own and clears the text, so popupTipsView gets the code alone.
void SetView::finishLoadDataWithType(int64_t type, const BridgeValue* receiveDic) {
    if (type != kUploadType) return;
    int64_t code = kUploadFailureCode;
    std::optional<std::string> text = std::string(kUploadFailureText);
    if (receiveDic && receiveDic->kind == BridgeValue::Kind::Dictionary && !receiveDic->entries.empty()) {
        code = PassportReply::resultCode(*receiveDic);
        text.reset();
    }
    // The code starts at 403, so zero can only have come from a reply, and receiveDic is not null
    // here.
    if (code == 0) {
        // An accepted upload must name where the avatar now lives.
        const std::optional<std::string> url = PassportReply::textField(*receiveDic, "img");
        const BridgeValue* img = receiveDic->get("img");
        // The entry itself must be a string and its text a web URL; otherwise the old avatar and
        // its URL stay, and the upload counts as failed.
        if (!img || img->kind != BridgeValue::Kind::String || !url || !PassportUrl::isWebUrl(*url)) {
            uploadFailed(kUploadFailureCode, std::string(kUploadFailureText));
            return;
        }
        // Main loop only: the preference, the session and the file change together, and a
        // download of an older URL finishing later finds its URL stale and writes nothing.
        SaveData::shareInstance()->setUserImgPath(*url);
        SaveLoginInfo::shareInstance()->setMUserImgUrl(*url);
        // The file first: the row reads the avatar from it as it is rebuilt.
        if (!saveImage()) log("VADedAdedivuz: the avatar file could not be written");
        table_->reloadData();
        return;
    }
    uploadFailed(code, text);
}

// The avatar row reads its image while it is built, so a photo loaded after the panel opened needs
// a rebuild to appear.
void SetView::loadUserImgFinish() { table_->reloadData(); }

// Without a living delegate the button does nothing and the panel keeps observing. Otherwise
// observing stops before the call, as the delegate may let go of the panel during it.
void SetView::clickBack() {
    std::shared_ptr<SetViewDelegate> delegate = delegate_.lock();
    if (!delegate) return;
    PlatformNotificationCenter::defaultCenter().removeObserver(this, SaveLoginInfo::kLoadPhotoImageNotification);
    observingPhoto_ = false;
    delegate->cancleSetView();
}

// The panel keeps its size and is only centred again. An open album or form is centred too and
// then lays itself out; a recorded form that has left the view tree is skipped.
void SetView::runOrientation(int64_t orientation, Size size) {
    setFrame(Rect(0, 0, size.width, size.height));
    const Point middle(size.width / 2, size.height / 2);
    body_->setCenter(middle);
    if (auto album = std::dynamic_pointer_cast<Album>(viewWithTag(kAlbumTag))) {
        album->setCenter(middle);
        album->runOrientation(orientation, size);
    }
    for (OpenedFormScreen* opened : {&nick_, &password_}) {
        if (!opened->screen || !opened->screen->superview()) continue;
        opened->screen->setCenter(middle);
        if (opened->runOrientation) opened->runOrientation(orientation, size);
    }
}

}  // namespace stage::account
