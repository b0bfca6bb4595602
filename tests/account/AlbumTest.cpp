// The photo picker over the album folder: listing, grid metrics and layout, lazy
// thumbnails, bad folder contents and the hand-over to the cropper and the camera.
#include "AvatarScreens.h"
#include "ComPlatfrom/common/CommonFunc.h"
#include "ComPlatfrom/kit/Button.h"
#include "ComPlatfrom/kit/ImageView.h"
#include "ComPlatfrom/kit/Label.h"
#include "ComPlatfrom/kit/ScrollView.h"
#include "ComPlatfrom/kit/Toolbar.h"
#include "ComPlatfrom/view/PhotoData.h"
#include "ComPlatfrom/view/PhotoLibrary.h"
#include "support/FileMode.h"
#include "support/LogCapture.h"

#include <unistd.h>

namespace stage::account::test {
namespace {

class AlbumTest : public AccountKitTest {
protected:
    // The base SetUp resets the Environment, so the album path has to be set after it.
    void SetUp() override {
        AccountKitTest::SetUp();
        Environment::shared().setAlbumPath(documents.file("Album"));
    }
    // Both views are released before the base class resets the window server and the main loop; as
    // members they would otherwise live on until the fixture is destroyed.
    void TearDown() override {
        window.reset();
        album.reset();
        AccountKitTest::TearDown();
    }
    // The delegate is set before the album is shown. Advancing by 0 lets work that is already due
    // run without moving the virtual clock. Calling this again replaces the album and window of
    // the previous call.
    void open() {
        album = Album::create();
        album->setDelegate(delegate);
        window = showFullScreen(album);
        MainLoop::main().advance(0);
    }
    std::vector<int> tileTags() const {
        std::vector<int> tags;
        for (const auto& tile : album->mPhotoView()->subviews()) tags.push_back(tile->tag());
        return tags;
    }

    std::shared_ptr<Album> album;
    std::shared_ptr<Window> window;
    std::shared_ptr<RecordingAlbumDelegate> delegate = std::make_shared<RecordingAlbumDelegate>();
};

// The last argument of addAlbumPhoto acts as an age: 10 comes first and 300 last. Names, insertion
// order and age all disagree here, so only sorting by age gives the expected list. The mixed
// extensions show that .JPG and .jpeg count as photos too.
TEST_F(AlbumTest, ThreePhotosGiveFourTilesNewestFirst) {
    const std::string old = addAlbumPhoto("a.jpg", 64, 48, 300);
    const std::string newest = addAlbumPhoto("b.JPG", 64, 48, 10);
    const std::string middle = addAlbumPhoto("c.jpeg", 64, 48, 100);
    open();
    ASSERT_EQ(3u, album->photoCount());
    EXPECT_EQ(newest, album->mPhotoImageData()[0]->mPhotoURL());
    EXPECT_EQ(middle, album->mPhotoImageData()[1]->mPhotoURL());
    EXPECT_EQ(old, album->mPhotoImageData()[2]->mPhotoURL());
    // Tag 10000 is the camera tile, and photo i has tag 10001 + i.
    EXPECT_EQ((std::vector<int>{10000, 10001, 10002, 10003}), tileTags());
    EXPECT_EQ("yjcamera.png", std::dynamic_pointer_cast<ImageView>(album->mPhotoView()->subviews()[0])->imageName());
    // 667 x 375: 7 columns of 90 with gaps of 4.625.
    EXPECT_EQ(Rect(4.625 + 94.625 * 3, 4.625, 90, 90), album->mPhotoView()->viewWithTag(10003)->frame());
    // One row: the content is one point taller than the grid, so it can always be dragged.
    EXPECT_EQ(Size(667, 332), album->mPhotoView()->contentSize());
    // The album folder is open to its owner only.
    EXPECT_EQ(static_cast<mode_t>(0700), stage::test::modeOf(documents.file("Album")));
    EXPECT_EQ("相机相册", std::dynamic_pointer_cast<Label>(album->viewWithTag(Album::kTitleTag))->text());
}

// The columns and the gaps around them fill the width exactly, with one gap more than there are
// columns. At 320 points, 4 tiles of 77 take 308, and the remaining 12 are shared by 5 gaps of
// 2.4.
TEST_F(AlbumTest, GridMetricsForEveryScreen) {
    struct Case {
        double w, h;
        const char* model;
        int64_t columns;
        double tile, gap;
    };
    const std::vector<Case> cases = {
        {320, 568, "iPhone", 4, 77, 2.4},  {480, 320, "iPhone", 6, 77, 18.0 / 7}, {568, 320, "iPhone", 7, 78, 2.75},
        {375, 667, "iPhone", 4, 90, 3},    {667, 375, "iPhone", 7, 90, 4.625},    {768, 1024, "iPad", 5, 150, 3},
        {1024, 768, "iPad", 7, 141, 4.625}, {375, 667, "PC", 4, 90, 3},
    };
    for (const Case& c : cases) {
        Environment::shared().setScreenSize(Size(c.w, c.h));
        Environment::shared().setModel(c.model);
        open();
        EXPECT_EQ(c.columns, album->mCol()) << c.w;
        EXPECT_EQ(c.tile, album->mImgWidth()) << c.w;
        EXPECT_NEAR(c.gap, album->mImgDistance(), 1e-12) << c.w;
    }
}

// Seven photos fill one landscape row by themselves, but the camera tile takes the first place and
// pushes the last photo into a second row. mRow is 1 here all the same, so it can't be read as the
// number of rows drawn.
TEST_F(AlbumTest, ExactlyOneRowOfPhotosMakesTwoRowsAndRotationRebuildsEveryTile) {
    for (int i = 0; i < 7; ++i) addAlbumPhoto("p" + std::to_string(i) + ".jpg", 40, 40, 100 - i);
    open();
    EXPECT_EQ(1, album->mRow());
    EXPECT_EQ(8u, album->mPhotoView()->subviews().size());
    EXPECT_EQ(Rect(4.625, 4.625 + 94.625, 90, 90), album->mPhotoView()->viewWithTag(10007)->frame());
    EXPECT_EQ(Size(667, 332), album->mPhotoView()->contentSize());

    // Portrait has 4 columns with gaps of 3, so the fifth tile, 10004, starts the second row at y
    // = 3 + 90 + 3 = 96. The grid gets the 623 points left below the 44 point title bar.
    Environment::shared().setScreenSize(Size(375, 667));
    album->runOrientation(1, Size(375, 667));
    EXPECT_EQ(4, album->mCol());
    EXPECT_EQ(8u, album->mPhotoView()->subviews().size());
    EXPECT_EQ(Rect(3, 96, 90, 90), album->mPhotoView()->viewWithTag(10004)->frame());
    EXPECT_EQ(Rect(0, 44, 375, 623), album->mPhotoView()->frame());
    EXPECT_EQ(Rect(0, 0, 375, 44), album->viewWithTag(Album::kTitleBarTag)->frame());
}

// Opening the album lists the photos without trying a thumbnail; drawing the window is what
// triggers them.
TEST_F(AlbumTest, ThumbnailsAreMadeOnlyForTilesOnTheScreen) {
    for (int i = 0; i < 40; ++i) addAlbumPhoto("p" + std::to_string(100 + i) + ".jpg", 120, 90, 1000 - i);
    open();
    for (const auto& photo : album->mPhotoImageData()) EXPECT_FALSE(photo->thumbnailTried());
    window->renderToBitmap(1, false);
    // 7 columns, tiles of 90 + 4.625 in a grid 331 points high: rows 0 to 3 show.
    size_t made = 0;
    // Row 3 starts at 4.625 + 3 x 94.625 = 288.5, inside the 331 points, while row 4 starts at
    // 383.125, outside. Four rows of 7 are 28 tiles, less the camera tile: 27 photos.
    for (const auto& photo : album->mPhotoImageData()) made += photo->thumbnailTried() ? 1 : 0;
    EXPECT_EQ(27u, made);
    const auto& first = album->mPhotoImageData()[0]->mPhotoImage();
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(90, first->pixelHeight());
}

// Listing and opening are separate hurdles. The list goes by name and file type, so a damaged
// picture still gets a tile; its content is judged when the tile is selected, and a refusal leaves
// the cropper closed.
TEST_F(AlbumTest, BadFolderContentsAreSkippedOrRefused) {
    const std::string folder = Environment::shared().albumPath();
    addAlbumPhoto("good.jpg", 32, 32, 50);
    stage::test::writeFile(folder + "notes.txt", "hello");
    stage::test::writeFile(folder + "text.jpg", "not an image at all");
    const std::string jpeg = quadrantImage(64, 64)->encodeJPEG(80);
    stage::test::writeFile(folder + "cut.jpg", jpeg.substr(0, jpeg.size() / 3));
    // A PNG header claiming 5000 x 5000 pixels: refused before decoding.
    const std::string png = quadrantImage(8, 8)->encodePNG();
    std::string huge = png;
    // A PNG header holds the width in bytes 16 to 19 and the height in bytes 20 to 23, high byte
    // first: 0x1388 is 5000.
    huge[16] = 0, huge[17] = 0, huge[18] = 0x13, huge[19] = static_cast<char>(0x88);
    huge[20] = 0, huge[21] = 0, huge[22] = 0x13, huge[23] = static_cast<char>(0x88);
    stage::test::writeFile(folder + "huge.png", huge);
    std::string empty = png;
    for (int i = 16; i < 24; ++i) empty[i] = 0;
    stage::test::writeFile(folder + "empty.png", empty);
    stage::test::TempDir outside;
    const std::string secret = outside.file("secret.jpg");
    quadrantImage(16, 16)->writeToFile(secret, 90);
    // A link with a photo's name, pointing out of the album folder, must not be listed; neither
    // must a directory named like a photo.
    ASSERT_EQ(0, ::symlink(secret.c_str(), (folder + "link.jpg").c_str()));
    ASSERT_EQ(0, ::mkdir((folder + "dir.jpg").c_str(), 0700));

    open();
    std::vector<std::string> names;
    for (const auto& photo : album->mPhotoImageData()) names.push_back(photo->mPhotoURL().substr(folder.size()));
    std::sort(names.begin(), names.end());
    EXPECT_EQ((std::vector<std::string>{"cut.jpg", "empty.png", "good.jpg", "huge.png", "text.jpg"}), names);
    window->renderToBitmap(1, false);

    // Capturing starts after the drawing above, so the refusals counted below come from selecting
    // tiles.
    stage::test::LogCapture log;
    for (size_t i = 0; i < album->photoCount(); ++i) {
        const std::string name = album->mPhotoImageData()[i]->mPhotoURL().substr(folder.size());
        album->selectTile(Album::kCameraTileTag + 1 + static_cast<int>(i));
        const bool opened = album->viewWithTag(Album::kCropperTag) != nullptr;
        EXPECT_EQ(name == "good.jpg", opened) << name;
        // Without this, the next photo's lookup by tag would find this cropper and count as
        // opened.
        if (opened) album->viewWithTag(Album::kCropperTag)->removeFromSuperview();
    }
    size_t refusals = 0;
    for (const std::string& line : log.lines()) refusals += line.find("获取原图片失败 error=") != std::string::npos;
    // Five photos are listed and only good.jpg opens, which leaves four refusals.
    EXPECT_EQ(4u, refusals);
    EXPECT_EQ(std::string::npos, stage::test::LogCapture::all().find(secret));
    // Tags that belong to no tile have to be harmless.
    album->selectTile(99999);
    album->selectTile(-5);
}

// When the folder can't be read, even the camera tile is absent at first. The rotation lays the
// grid out again, now with the camera tile alone, and the back button still reports one cancel.
TEST_F(AlbumTest, AFolderThatCannotBeReadShowsNoGridUntilARotation) {
    stage::test::writeFile(documents.file("plain"), "a file, not a folder");
    Environment::shared().setAlbumPath(documents.file("plain"));
    open();
    EXPECT_EQ(0u, album->photoCount());
    EXPECT_TRUE(album->mPhotoView()->subviews().empty());
    album->runOrientation(4, Size(667, 375));
    EXPECT_EQ((std::vector<int>{10000}), tileTags());
    std::dynamic_pointer_cast<Button>(album->viewWithTag(Album::kBackButtonTag))->sendActions();
    EXPECT_EQ(1, delegate->cancelled);
}

TEST_F(AlbumTest, PickingAPhotoOpensTheCropperWhoseAnswerEndsThePicker) {
    addAlbumPhoto("a.jpg", 400, 300, 10);
    open();
    // A tap on the tile is a selection.
    const Rect tile = album->mPhotoView()->viewWithTag(10001)->frame();
    // The tile's frame is in grid coordinates; adding the title bar's 44 points turns it into a
    // point on the screen.
    WindowServer::shared().tap(Point(tile.midX(), tile.midY() + 44));
    auto cropper = std::dynamic_pointer_cast<ImageCropper>(album->viewWithTag(Album::kCropperTag));
    ASSERT_NE(nullptr, cropper);
    EXPECT_EQ(400, cropper->originalImage()->pixelWidth());
    EXPECT_EQ(1, cropper->originalImage()->scale());
    // It slides in from the right while the picker carries it.
    MainLoop::main().advance(0.15);
    // Halfway through the 0.3 s slide the picker itself is on its way left, between 0 and one
    // screen width.
    const double carried = album->presented().frame().minX();
    EXPECT_LT(carried, 0);
    EXPECT_GT(carried, -667);
    MainLoop::main().advance(0.15);
    EXPECT_EQ(Rect(0, 0, 667, 375), cropper->convertRect(cropper->bounds(), nullptr));

    // Cancelling the cropper only returns to the picker: the delegate hears neither a result nor a
    // cancel.
    cropper->cancel();
    MainLoop::main().advance(0.3);
    EXPECT_EQ(nullptr, album->viewWithTag(Album::kCropperTag));
    EXPECT_TRUE(delegate->finished.empty());
    EXPECT_EQ(0, delegate->cancelled);

    album->selectTile(10001);
    std::dynamic_pointer_cast<ImageCropper>(album->viewWithTag(Album::kCropperTag))->confirm();
    ASSERT_EQ(1u, delegate->finished.size());
    // The square of a 400 x 300 photo enlarged to cover the screen: 375 of its 667 points.
    EXPECT_EQ(226, delegate->finished[0]->pixelWidth());
    // The photo is enlarged by 667 / 400 = 1.6675, so 375 points cover about 224.9 of its pixels.
    // Centred vertically, that span runs from 37.56 to 262.44 and touches pixels 37 to 262, which
    // makes 226.
    EXPECT_EQ(226, delegate->finished[0]->pixelHeight());
}

TEST_F(AlbumTest, TheCameraTileOpensTheCameraFromTheTop) {
    open();
    album->selectTile(Album::kCameraTileTag);
    auto camera = std::dynamic_pointer_cast<Camera>(album->viewWithTag(Album::kCameraTag));
    ASSERT_NE(nullptr, camera);
    MainLoop::main().advance(0.3);
    EXPECT_EQ(Rect(0, 0, 667, 375), camera->convertRect(camera->bounds(), nullptr));
    // Stands in for the camera's own cancel callback. As with the cropper, the picker stays open
    // and its delegate isn't told.
    album->imageCameraDidCancel(camera.get());
    MainLoop::main().advance(0.3);
    EXPECT_EQ(nullptr, album->viewWithTag(Album::kCameraTag));
    EXPECT_EQ(0, delegate->cancelled);
}

// The size is read from the encoded bytes, so a picture can be judged by its dimensions without
// decoding it.
TEST(PhotoLibraryTest, PixelSizeFromHeaders) {
    const std::string png = quadrantImage(7, 5)->encodePNG();
    EXPECT_EQ(std::make_pair(7u, 5u), *PhotoLibrary::pixelSize(png));
    const std::string jpeg = quadrantImage(33, 21)->encodeJPEG(50);
    EXPECT_EQ(std::make_pair(33u, 21u), *PhotoLibrary::pixelSize(jpeg));
    // Each cut ends before the JPEG segment that carries the dimensions, so there is no size to
    // report.
    for (size_t cut : {size_t(0), size_t(3), size_t(10), size_t(20)})
        EXPECT_EQ(std::nullopt, PhotoLibrary::pixelSize(jpeg.substr(0, cut))) << cut;
    // The segment length here is 0, though a JPEG length counts its own two bytes and can't be
    // below 2. The explicit 6 keeps the zero bytes in the string.
    EXPECT_EQ(std::nullopt, PhotoLibrary::pixelSize(std::string("\xFF\xD8\xFF\xE0\x00\x00", 6)));
    EXPECT_EQ(std::nullopt, PhotoLibrary::pixelSize("GIF89a"));
}

}  // namespace
}  // namespace stage::account::test
