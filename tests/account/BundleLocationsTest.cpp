// Where the platform's pictures are found: the bundle folder on the search paths (a game's
// own copy) first, then the host's folders in order; a picture found nowhere is logged
// once, naming every place looked in.
#include "AccountKitFixture.h"
#include "ComPlatfrom/kit/BundleLocations.h"
#include "support/LogCapture.h"

#include <string>
#include <vector>

namespace stage::account::test {
namespace {

// Checks the order in which pictures are looked up, using temporary folders for the game and two
// host folders. Copies of one picture differ in side length, so the width that comes back tells
// which folder it was read from. Removing the winning copy then exposes the next folder in line.
// The second case counts log lines for pictures that are in none of the places.
class BundleLocationsTest : public AccountKitTest {
protected:
    void SetUp() override {
        AccountKitTest::SetUp();
        FileUtils::getInstance()->setSearchPaths({game.path()});
    }
    void TearDown() override {
        // The folders are set through a static call and would otherwise carry over into later
        // tests.
        BundleLocations::setFallbackFolders({});
        AccountKitTest::TearDown();
    }
    // A side x side picture at `path`.
    static void picture(const std::string& path, int side) {
        std::vector<uint8_t> rgba(static_cast<size_t>(side) * side * 4, 255);
        // A failed assertion here leaves just this helper; the calling test goes on.
        ASSERT_TRUE(Bitmap::fromRGBA(side, side, std::move(rgba))->writeToFile(path));
    }
    static double widthOf(const std::string& name) {
        // Without this a picture loaded earlier could be returned from the cache after its file
        // was removed.
        Bitmap::clearNamedCache();
        std::shared_ptr<Bitmap> found = Bitmap::named(name);
        return found ? found->size().width : 0;
    }
    stage::test::TempDir game, first, second;
};

TEST_F(BundleLocationsTest, TheGamesCopyComesFirstThenTheHostsFoldersInOrder) {
    // Creates the bundle folder, so that it is there when the picture is written into it.
    ASSERT_TRUE(stage::test::writeFile(game.file("VADedAdedivuzResources.bundle/.keep"), ""));
    picture(game.file("VADedAdedivuzResources.bundle/yjok.png"), 10);
    picture(first.file("yjok.png"), 20);
    picture(second.file("yjok.png"), 30);
    picture(second.file("yjset.png"), 40);
    // One folder is given without a closing slash and one with it; both forms must work.
    BundleLocations::setFallbackFolders({first.path(), second.path() + "/"});
    EXPECT_EQ(10, widthOf("yjok.png"));
    // Only the second host folder has this picture, so the search has to go on past the game and
    // the first folder.
    EXPECT_EQ(40, widthOf("yjset.png"));
    ASSERT_EQ(0, std::remove(game.file("VADedAdedivuzResources.bundle/yjok.png").c_str()));
    EXPECT_EQ(20, widthOf("yjok.png"));
    ASSERT_EQ(0, std::remove(first.file("yjok.png").c_str()));
    EXPECT_EQ(30, widthOf("yjok.png"));
}

TEST_F(BundleLocationsTest, AMissingPictureIsLoggedOnceWithThePlacesLookedIn) {
    BundleLocations::setFallbackFolders({first.path()});
    stage::test::LogCapture log;
    EXPECT_EQ(nullptr, Bitmap::named("yjok.png"));
    EXPECT_EQ(nullptr, Bitmap::named("yjok.png"));
    EXPECT_EQ(nullptr, Bitmap::named("yjset.png"));
    const std::vector<std::string> lines = stage::test::LogCapture::lines();
    // Three lookups but two names: the repeated yjok.png adds no line, while yjset.png gets its
    // own.
    ASSERT_EQ(2u, lines.size()) << stage::test::LogCapture::all();
    EXPECT_NE(std::string::npos, lines[0].find("platform picture yjok.png is missing")) << lines[0];
    EXPECT_NE(std::string::npos, lines[0].find(game.path() + "/VADedAdedivuzResources.bundle/yjok.png")) << lines[0];
    EXPECT_NE(std::string::npos, lines[0].find(first.path())) << lines[0];
    EXPECT_NE(std::string::npos, lines[1].find("platform picture yjset.png is missing")) << lines[1];
}

}  // namespace
}  // namespace stage::account::test
