// The settings panel: its rows, the form screens it opens, and the avatar upload end to
// end against the fake passport (album folder → cropper → 184 x 184 JPEG in Base64 →
// preference, session and cache file), with every kind of failed reply.
#include "AvatarScreens.h"
#include "ComPlatfrom/common/Base64.h"
#include "ComPlatfrom/common/CommonFunc.h"
#include "ComPlatfrom/common/SaveData.h"
#include "ComPlatfrom/common/SaveLoginInfo.h"
#include "ComPlatfrom/common/UserInfo.h"
#include "ComPlatfrom/kit/Label.h"
#include "ComPlatfrom/view/SetView.h"
#include "FakePassport.h"
#include "stage/platform/FileUtils.h"
#include "support/FileMode.h"

#include <limits>

namespace stage::account::test {
namespace {

// Counts the back reports and removes nothing, so the panel stays where it is after a call.
struct CountingSetViewDelegate : SetViewDelegate {
    int calls = 0;
    void cancleSetView() override { ++calls; }
};

// Turns each escape into one byte: for "%2B" the two digits give 0x2B, a plus sign, and i moves on
// by two besides the loop's own step. A plus in the input is kept as it is, which Base64 needs. A
// percent sign with fewer than two characters after it is copied through; std::stoi throws if no
// hex digit follows.
std::string percentDecoded(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The first label's text inside the tips popup of `view`, "" when there is none.
std::string tipText(View* view) {
    std::shared_ptr<View> tip = view->viewWithTag(CommonFunc::kTipsViewTag);
    if (!tip) return "";
    // Depth first from the popup itself. The stack is popped at the back, so among siblings the
    // last one is looked at first, which matters if a popup has more than one label.
    std::vector<std::shared_ptr<View>> pending{tip};
    while (!pending.empty()) {
        std::shared_ptr<View> v = pending.back();
        pending.pop_back();
        if (auto label = std::dynamic_pointer_cast<Label>(v)) return label->text();
        for (const auto& sub : v->subviews()) pending.push_back(sub);
    }
    return "";
}

// Shows a SetView for a signed-in user and runs its uploads against the local server. A test opens
// the panel, starts an upload and polls replied(); then it compares the preference, the session
// record, the cache file and the tip. The word passed to the base class is the path part that
// uploadedImage() looks for.
class SetViewTest : public PassportScreenTest {
protected:
    SetViewTest() : PassportScreenTest("uimg") {}
    void SetUp() override {
        PassportScreenTest::SetUp();
        SaveLoginInfo::shareInstance()->setMUid("9");
        SaveLoginInfo::shareInstance()->setMToken("t");
        Environment::shared().setAlbumPath(documents.file("Album"));
        // One saved account, whose name is the nickname that the panel's second row is expected to
        // show.
        ASSERT_TRUE(SaveData::shareInstance()->setUserArray({UserInfo::createInstance(2, "13800000000", "老王", "D")}));
    }
    void TearDown() override {
        // The window and the panel are released before the base fixture takes down what they use,
        // the reverse of the order in SetUp.
        window.reset();
        panel.reset();
        PassportScreenTest::TearDown();
    }
    // Can be called again within a test: the new panel and window replace the old ones, and a tip
    // on the old panel no longer counts.
    void open() {
        panel = SetView::create();
        panel->setDelegate(delegate);
        window = showFullScreen(panel);
    }
    std::string uploadedUrl() const { return origin + "/avatar/up.png"; }
    // An upload has ended when a tip popup is up, which means failure, or when the preference
    // names the uploaded picture, which means success. It is true at once if either held before,
    // so a test has to start from another stored URL.
    bool replied() const {
        return !tipText(panel->mMainView().get()).empty() || SaveData::shareInstance()->getUserImgPath() == uploadedUrl();
    }
    // The image of the upload request the server saw.
    std::shared_ptr<Bitmap> uploadedImage() {
        // Looks through at most ten lines of what the server saw and skips other requests. An
        // empty line ends the search early.
        for (int i = 0; i < 10; ++i) {
            const std::string line = server.readLine();
            if (line.empty()) return nullptr;
            const size_t at = line.find("/uimg/?");
            if (at == std::string::npos) continue;
            // The value runs from after "img=" to the next ampersand, so another parameter has to
            // follow it. For "img=QUJD&" start is 0 and end is 8, which leaves 8 - 0 - 4 = 4
            // characters.
            const size_t start = line.find("img=", at);
            const size_t end = line.find('&', start);
            if (start == std::string::npos || end == std::string::npos) return nullptr;
            // The percent escapes are undone first, because they may stand for characters of the
            // Base64 text itself.
            const auto jpeg = Base64::dataWithBase64EncodedString(percentDecoded(line.substr(start + 4, end - start - 4)));
            return jpeg ? Bitmap::fromData(*jpeg) : nullptr;
        }
        return nullptr;
    }

    std::shared_ptr<SetView> panel;
    std::shared_ptr<Window> window;
    std::shared_ptr<CountingSetViewDelegate> delegate = std::make_shared<CountingSetViewDelegate>();
};

TEST_F(SetViewTest, RowsOfThePanel) {
    open();
    TableView& table = *panel->tableView();
    EXPECT_EQ(3, table.numberOfSections());
    // The table is 320 wide with 15 on either side of a 350-wide panel. Of its height of 143 the
    // first row takes 53 and the third 45, which leaves 45 for the second.
    EXPECT_EQ(Rect(15, 44, 320, 143), table.frame());
    EXPECT_EQ(53, table.cellAt(IndexPath{0, 0})->frame().size.height);
    EXPECT_EQ(45, table.cellAt(IndexPath{2, 0})->frame().size.height);
    bool nickShown = false;
    for (const auto& sub : table.cellAt(IndexPath{1, 0})->subviews())
        if (auto label = std::dynamic_pointer_cast<Label>(sub)) nickShown |= label->text() == "老王";
    EXPECT_TRUE(nickShown);
    // Converted into the panel's coordinates, the main view is centred on 667 x 375: (667 - 350) /
    // 2 = 158.5 and (375 - 190) / 2 = 92.5.
    EXPECT_EQ(Rect(158.5, 92.5, 350, 190), panel->mMainView()->convertRect(panel->mMainView()->bounds(), panel.get()));
}

TEST_F(SetViewTest, PickCropAndUploadEndToEnd) {
    addAlbumPhoto("me.jpg", 300, 200, 5);
    open();
    panel->tableView()->selectRow(IndexPath{0, 0});
    auto album = std::dynamic_pointer_cast<Album>(panel->viewWithTag(SetView::kAlbumTag));
    ASSERT_NE(nullptr, album);
    MainLoop::main().advance(0.3);
    album->selectTile(10001);
    MainLoop::main().advance(0.3);
    std::dynamic_pointer_cast<ImageCropper>(album->viewWithTag(Album::kCropperTag))->confirm();

    // The album leaves at once; the upload starts 0.5 s after the album reported.
    MainLoop::main().advance(0.49);
    EXPECT_EQ(nullptr, panel->viewWithTag(LoadData::kLoadViewTag));
    MainLoop::main().advance(0.02);
    EXPECT_NE(nullptr, panel->viewWithTag(LoadData::kLoadViewTag));
    EXPECT_EQ(nullptr, panel->viewWithTag(SetView::kAlbumTag));
    pollUntil([this] { return replied(); });

    // Rebuilt from the request the server received, so it checks the scaling, the JPEG and both
    // encodings together.
    std::shared_ptr<Bitmap> sent = uploadedImage();
    ASSERT_NE(nullptr, sent);
    EXPECT_EQ(184, sent->pixelWidth());
    EXPECT_EQ(184, sent->pixelHeight());
    // Success has to reach the preference, the session record and the cache file alike; one left
    // behind would show an old avatar or cause a new download.
    EXPECT_EQ(uploadedUrl(), SaveData::shareInstance()->getUserImgPath());
    EXPECT_EQ(uploadedUrl(), SaveLoginInfo::shareInstance()->mUserImgUrl());
    const std::string cache = CommonFunc::getPhotoImgPath();
    std::shared_ptr<Bitmap> cached = Bitmap::fromFile(cache);
    ASSERT_NE(nullptr, cached);
    EXPECT_EQ(184, cached->pixelWidth());
    EXPECT_EQ(static_cast<mode_t>(0600), stage::test::modeOf(cache));
    EXPECT_EQ("", tipText(panel->mMainView().get()));
    // The stored URL and the file agree: reopening starts no download.
    EXPECT_FALSE(SaveLoginInfo::shareInstance()->loadUserImg());
}

// The avatar row shows the uploaded picture as soon as the server has accepted it.
TEST_F(SetViewTest, AnAcceptedUploadShowsInTheRowAtOnce) {
    open();
    // Enters at the point where the album hands over its picture, so neither album nor cropper is
    // involved.
    panel->replaceImage(solidImage(300, 30, 60, 220));
    pollUntil([this] { return replied(); });
    ASSERT_EQ(uploadedUrl(), SaveData::shareInstance()->getUserImgPath());
    // Fetched after the reply, since a reload may have put a new cell in place of the one shown
    // before.
    std::shared_ptr<View> avatar = avatarUnder(panel->tableView()->cellAt(IndexPath{0, 0}));
    ASSERT_NE(nullptr, avatar);
    std::shared_ptr<Bitmap> screen = WindowServer::shared().renderScreen(1);
    ASSERT_NE(nullptr, screen);
    // A single flat colour makes the centre pixel predictable; the tolerance of 12 leaves room for
    // scaling and lossy coding.
    const Rgba shown = drawnAtCentre(*screen, *avatar);
    EXPECT_TRUE(near(shown, Rgba{30, 60, 220, 255}, 12)) << shown;
}

TEST_F(SetViewTest, FailedUploadsChangeNothing) {
    // Each word becomes the path of the base URL and selects the server's reply; beside it stands
    // the tip expected for it. The two tips differ in one character, 图 or 头, and only uimg116
    // gives the second.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"uimgnoimg", "上传图像失败"}, {"uimgftp", "上传图像失败"}, {"uimgnum", "上传图像失败"},
        {"uimg116", "上传头像失败"},   {"empty", "上传图像失败"},   {"close", "上传图像失败"},
        {"html500", "上传图像失败"},
    };
    // Both places hold an old URL beforehand, so a failed upload that cleared or replaced either
    // would be caught.
    SaveData::shareInstance()->setUserImgPath("http://127.0.0.1/old.png");
    SaveLoginInfo::shareInstance()->setMUserImgUrl(std::string("http://127.0.0.1/old.png"));
    for (const auto& [word, tip] : cases) {
        ASSERT_TRUE(LoadData::setBaseUrl(origin + "/" + word + "/"));
        // A fresh panel for each round. The tip left on the last one would make replied() true
        // before the new reply had come.
        open();
        panel->replaceImage(gradientImage(300, 200));
        // The picture is already scaled to 184 before any reply is awaited.
        EXPECT_EQ(184, panel->mPhotoImg()->pixelWidth()) << word;
        pollUntil([this] { return replied(); });
        EXPECT_EQ(tip, tipText(panel->mMainView().get())) << word;
        EXPECT_EQ("http://127.0.0.1/old.png", SaveData::shareInstance()->getUserImgPath()) << word;
        EXPECT_EQ("http://127.0.0.1/old.png", SaveLoginInfo::shareInstance()->mUserImgUrl()) << word;
        EXPECT_FALSE(FileUtils::getInstance()->isFileExist(CommonFunc::getPhotoImgPath())) << word;
    }
}

TEST_F(SetViewTest, RefusedConnectionChangesNothing) {
    // Nothing is expected to listen on this local port, so the attempt fails without any HTTP
    // reply, unlike the cases above.
    ASSERT_TRUE(LoadData::setBaseUrl("http://127.0.0.1:1/uimg/"));
    // Taken before the upload and compared as an optional, so an unset preference also has to stay
    // unset.
    const std::optional<std::string> before = SaveData::shareInstance()->getUserImgPath();
    open();
    panel->replaceImage(gradientImage(50, 80));
    pollUntil([this] { return replied(); });
    EXPECT_EQ("上传图像失败", tipText(panel->mMainView().get()));
    EXPECT_EQ(before, SaveData::shareInstance()->getUserImgPath());
    EXPECT_FALSE(FileUtils::getInstance()->isFileExist(CommonFunc::getPhotoImgPath()));
}

// An older avatar download still running when an upload succeeds must not replace the
// uploaded avatar: the file written last is the one the preference names.
TEST_F(SetViewTest, AnOlderDownloadLosesToTheUpload) {
    SaveLoginInfo::shareInstance()->setMUserImgUrl(origin + "/slowavatar/old.png");
    open();  // starts the download of the old avatar, which waits
    panel->replaceImage(gradientImage(300, 200));
    pollUntil([this] { return replied(); }, std::numeric_limits<int>::max(), 1);  // the old download waits
    ASSERT_EQ(uploadedUrl(), SaveData::shareInstance()->getUserImgPath());
    // The exact bytes of the accepted avatar, compared again once the old download has finished.
    const std::string uploaded = stage::test::readFile(CommonFunc::getPhotoImgPath());
    ASSERT_FALSE(uploaded.empty());

    // Lets the old download answer, and waits until it is over.
    std::shared_ptr<LoadData> release = LoadData::create(LoadData::kAvatarType, origin + "/avatar/release.png");
    ASSERT_TRUE(release->startLoad(nullptr, std::nullopt));
    bool closed = false;
    pollUntil([&] {
        // Drains the lines waiting at this poll. The |= keeps a CLOSED that was seen earlier,
        // whatever lines come after it.
        for (std::string line = server.readLine(0); !line.empty(); line = server.readLine(0)) closed |= line == "CLOSED";
        return closed;
    });
    // Without this stop the comparisons below could pass simply because the old download was still
    // waiting.
    ASSERT_TRUE(closed);
    // Gives work that the finished download may have left on the main loop time to run before the
    // file is compared.
    MainLoop::main().advance(1);
    EXPECT_EQ(uploaded, stage::test::readFile(CommonFunc::getPhotoImgPath()));
    EXPECT_EQ(uploadedUrl(), SaveData::shareInstance()->getUserImgPath());
    EXPECT_EQ(uploadedUrl(), SaveLoginInfo::shareInstance()->mUserImgUrl());
}

TEST_F(SetViewTest, FormScreensOpenThroughTheOpenerAndSlideBack) {
    // Collects each request to open a form. An opening carries the kind, the screen and the
    // callbacks, through which the test answers in the form's place.
    StubFormScreens forms;
    open();
    panel->tableView()->selectRow(IndexPath{1, 0});
    ASSERT_EQ(1u, forms.openings.size());
    EXPECT_EQ(FormScreenKind::SetNick, forms.openings[0].kind);
    // The panel has to show the very screen that the opener supplied, under the tag for that form.
    EXPECT_EQ(forms.openings[0].screen, panel->viewWithTag(SetView::kSetNickTag));
    MainLoop::main().advance(0.2);

    // A changed nickname shows at once; backing out leaves the table as it was.
    ASSERT_TRUE(SaveData::shareInstance()->setUserArray({UserInfo::createInstance(2, "13800000000", "小李", "D")}));
    // Holding the old cell keeps its address in use, so a different pointer later proves that a
    // new cell was made.
    std::shared_ptr<View> before = panel->tableView()->cellAt(IndexPath{1, 0});
    forms.openings[0].returns.onFlag(false);
    EXPECT_NE(before, panel->tableView()->cellAt(IndexPath{1, 0}));
    // The form is still sliding out after the callback, so its tag is looked up only once the
    // clock has moved on.
    MainLoop::main().advance(0.2);
    EXPECT_EQ(nullptr, panel->viewWithTag(SetView::kSetNickTag));

    panel->tableView()->selectRow(IndexPath{2, 0});
    ASSERT_EQ(2u, forms.openings.size());
    EXPECT_EQ(FormScreenKind::SetNewPwd, forms.openings[1].kind);
    before = panel->tableView()->cellAt(IndexPath{1, 0});
    // With this flag the password form leaves the table alone: the same cell object stays in the
    // row.
    forms.openings[1].returns.onFlag(true);
    EXPECT_EQ(before, panel->tableView()->cellAt(IndexPath{1, 0}));
    MainLoop::main().advance(0.2);
    EXPECT_EQ(nullptr, panel->viewWithTag(SetView::kSetNewPwdTag));
}

TEST_F(SetViewTest, BackWithoutADelegateLeavesThePanel) {
    open();
    // With no delegate the click has no effect, as the panel does not take itself off the screen.
    // The final count of 1 comes from the second click alone.
    panel->setDelegate(nullptr);
    panel->clickBack();
    EXPECT_NE(nullptr, panel->superview());
    panel->setDelegate(delegate);
    panel->clickBack();
    EXPECT_EQ(1, delegate->calls);
}

TEST_F(SetViewTest, CancellingTheAlbumUploadsNothing) {
    open();
    panel->tableView()->selectRow(IndexPath{0, 0});
    auto album = std::dynamic_pointer_cast<Album>(panel->viewWithTag(SetView::kAlbumTag));
    ASSERT_NE(nullptr, album);
    album->clickBack();
    // Longer than the 0.5 s between an album's report and the upload, so an upload wrongly
    // scheduled would be visible by now.
    MainLoop::main().advance(1);
    EXPECT_EQ(nullptr, panel->viewWithTag(SetView::kAlbumTag));
    EXPECT_EQ(nullptr, panel->viewWithTag(LoadData::kLoadViewTag));
    EXPECT_EQ(nullptr, panel->mPhotoImg());
}

}  // namespace
}  // namespace stage::account::test
