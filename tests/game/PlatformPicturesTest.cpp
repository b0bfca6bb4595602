// The account platform's pictures in the game host: a game run from its own folder, which
// carries no copy of them, shows the login screen with its buttons drawn from the copy
// built beside the program; a game's own copy of a picture comes first.
#include "support/EncipherScript.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

#include "stage/ScriptKey.h"
#include "stage/platform/Image.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace stage::test {
namespace {

// The host's view is 960 x 640 points; the login panel (350 x 300) is centred on it,
// scaled by the longer side / 667.
constexpr double kScale = 960.0 / 667.0;
// A button centre in the panel, on the host's screenshot.
std::array<int, 2> onShot(double x, double y) {
    return {static_cast<int>(480 + (x - 175) * kScale), static_cast<int>(320 + (y - 150) * kScale)};
}
// The bottom buttons of the first login screen: 150 x 40, 15 from the sides, 30 above the bottom.
const std::array<int, 2> kLeftButton = onShot(90, 250);
const std::array<int, 2> kRightButton = onShot(260, 250);

std::array<int, 3> pixelOf(const std::string& path, const std::array<int, 2>& at) {
    Image shot;
    if (!shot.initWithImageFile(path) || at[0] >= shot.getWidth() || at[1] >= shot.getHeight()) return {-1, -1, -1};
    const unsigned char* p = shot.getData() + (static_cast<size_t>(at[1]) * shot.getWidth() + at[0]) * 4;
    return {p[0], p[1], p[2]};
}

std::string runHost(const std::string& arguments) {
    FILE* pipe = popen((std::string(gameProgramPath()) + " " + arguments + " 2>&1").c_str(), "r");
    if (!pipe) return "";
    std::string output;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    pclose(pipe);
    return output;
}

class PlatformPicturesTest : public ::testing::Test {
protected:
    // A game that opens the platform's login screen at once.
    void SetUp() override {
        const std::string start = "c_bridge.call('User', 'init', {appid = '1001', appkey = 'Key9'})\n"
                                  "c_bridge.call('User', 'login')\n";
        ASSERT_TRUE(writeFile(dir.file("game/src/main.lua"), encipherScript(start, STAGE_SCRIPT_KEY)));
    }
    std::string run() {
        return runHost("--headless --frames 60 --game " + dir.file("game") + " --writable " + dir.file("writable") +
                       " --screenshot " + dir.file("shot.png"));
    }
    TempDir dir;
};

TEST_F(PlatformPicturesTest, AGameFromItsOwnFolderShowsTheLoginScreensButtons) {
    const std::string output = run();
    EXPECT_EQ(output.find("platform picture"), std::string::npos) << output;
    EXPECT_EQ((std::array<int, 3>{60, 140, 220}), pixelOf(dir.file("shot.png"), kLeftButton)) << output;
    EXPECT_EQ((std::array<int, 3>{230, 130, 60}), pixelOf(dir.file("shot.png"), kRightButton)) << output;
}

TEST_F(PlatformPicturesTest, AGamesOwnCopyOfAPictureComesFirst) {
    std::vector<unsigned char> green(150 * 40 * 4);
    for (size_t i = 0; i < green.size(); i += 4) {
        green[i + 1] = 200;
        green[i + 3] = 255;
    }
    Image picture;
    ASSERT_TRUE(picture.initWithRawData(green.data(), static_cast<ssize_t>(green.size()), 150, 40, 8));
    ASSERT_TRUE(writeFile(dir.file("game/VADedAdedivuzResources.bundle/.keep"), ""));
    ASSERT_TRUE(picture.saveToFile(dir.file("game/VADedAdedivuzResources.bundle/yjquickregister.png"), false));
    const std::string output = run();
    EXPECT_EQ((std::array<int, 3>{0, 200, 0}), pixelOf(dir.file("shot.png"), kLeftButton)) << output;
    EXPECT_EQ((std::array<int, 3>{230, 130, 60}), pixelOf(dir.file("shot.png"), kRightButton)) << output;
}

}  // namespace
}  // namespace stage::test
