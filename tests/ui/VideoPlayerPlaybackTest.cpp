// The video player on a headless GL view: the movie view composited over the widget's
// rectangle (with a recording player's picture, then a real movie made by the test), and
// bad sources refused with a log line.
#include "MovieClip.h"
#include "stage/foundation/AutoreleasePool.h"
#include "stage/foundation/Log.h"
#include "stage/platform/GLView.h"
#include "stage/platform/linux/GStreamerMoviePlayer.h"
#include "stage/platform/linux/Platform.h"
#include "stage/platform/linux/STEAGLLayer.h"
#include "stage/platform/linux/STEAGLView.h"
#include "stage/scene/Director.h"
#include "stage/scene/LayerColor.h"
#include "stage/scene/Scene.h"
#include "stage/ui/VideoPlayer.h"
#include "support/DirectorHarness.h"
#include "support/HeadlessView.h"
#include "support/Patience.h"
#include "support/RecordingMoviePlayer.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace stage::test {
namespace {

using experimental::ui::VideoPlayer;
using Colour = std::array<uint8_t, 3>;

// The size of the view in pixels; at() uses both numbers to find a pixel, so they must match the
// view opened in SetUp().
constexpr int kWidth = 160;
constexpr int kHeight = 120;

// The log forwarder captures nothing and reaches the lines through this static. It outlives each
// test, so SetUp() has to empty it.
std::vector<std::string>& logLines() {
    static std::vector<std::string> lines;
    return lines;
}

// Opens a headless view with an opaque black scene for each test, so that a pixel without movie
// picture reads as black. A test adds a widget with player(), steps the director with frame() or
// runUntil(), and looks at the captured picture, the recorded events and the log.
class VideoPlayerPlaybackTest : public ::testing::Test {
protected:
    void SetUp() override {
        glview = openHeadlessView("video", kWidth, kHeight);
        ASSERT_NE(glview, nullptr);
        scene = Scene::create();
        scene->addChild(LayerColor::create(Color4B(0, 0, 0, 255)));
        DirectorHarness::runAndEnter(scene);
        // Cleared after the scene has been entered, so that lines logged during start-up do not
        // count against the test.
        logLines().clear();
        setLogForwarder([](const char* line) { logLines().push_back(line); });
    }
    void TearDown() override {
        // Removed first, so that lines logged while shutting down are not collected.
        setLogForwarder(nullptr);
        Director* director = Director::getInstance();
        director->end();
        director->mainLoop();
        // GoogleTest runs TearDown() even after a fatal failure in SetUp(), so the view may be
        // null here.
        if (glview) glview->release();
        PoolManager::getInstance()->getCurrentPool()->clear();
        STEAGLLayer::setDefaultKind(STEAGLLayer::Kind::Window);
    }

    // An 80 x 40 player whose lower-left corner is at (40, 20).
    VideoPlayer* player() {
        VideoPlayer* p = VideoPlayer::create();
        p->ignoreContentAdaptWithSize(false);
        p->setContentSize(Size(80, 40));
        p->setAnchorPoint(Vec2(0, 0));
        p->setPosition(Vec2(40, 20));
        p->addEventListener([this](Ref*, VideoPlayer::EventType e) { events.push_back(static_cast<int>(e)); });
        scene->addChild(p);
        return p;
    }

    // One director frame; returns the presented picture (rows bottom first).
    std::vector<uint8_t> frame() {
        std::vector<uint8_t> top;
        int width = 0, height = 0;
        // The capture has to be requested before the frame is run. The callback writes to locals
        // by reference, so it must fire inside that frame; if it does not, the returned picture is
        // empty.
        glview->getEAGLView()->captureNextFrame([&](const uint8_t* rgba, int w, int h) {
            top.assign(rgba, rgba + static_cast<size_t>(w) * h * 4);
            width = w;
            height = h;
        });
        DirectorHarness::frame();
        std::vector<uint8_t> bottom(top.size());
        const size_t row = static_cast<size_t>(width) * 4;
        // The capture has its top row first, while the tests count y upwards as the scene does. At
        // a height of 120, captured row 0 goes to row 119.
        for (int y = 0; y < height; ++y)
            std::copy(top.begin() + y * row, top.begin() + (y + 1) * row, bottom.begin() + (height - 1 - y) * row);
        return bottom;
    }
    static Colour at(const std::vector<uint8_t>& picture, int x, int y) {
        // A picture that is too small, such as the empty one left when no capture came, reads as
        // black instead of being indexed past its end.
        if (picture.size() < static_cast<size_t>(kWidth) * kHeight * 4) return {0, 0, 0};
        // Four bytes per pixel, of which alpha is left out. Point (41, 21) starts at byte (21 *
        // 160 + 41) * 4 = 13604.
        const size_t i = (static_cast<size_t>(y) * kWidth + x) * 4;
        return {picture[i], picture[i + 1], picture[i + 2]};
    }
    // Compares channel by channel, and a difference equal to the tolerance still passes. The wide
    // default suits decoded movie frames, whose colours drift in compression; plain pictures are
    // checked with 8.
    static bool near(const Colour& a, const Colour& b, int tolerance = 48) {
        for (int c = 0; c < 3; ++c)
            if (std::abs(int(a[c]) - int(b[c])) > tolerance) return false;
        return true;
    }
    // Runs frames (real time passing between them) until `done` holds; false only after a
    // hang (kPatience): the real player takes its own time.
    bool runUntil(const std::function<bool(const std::vector<uint8_t>&)>& done) {
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        // The condition is tested on a fresh frame each time round. The sleep gives the player
        // real time to work, which stepping the director alone would not.
        while (std::chrono::steady_clock::now() < deadline) {
            if (done(frame())) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    bool logged(const std::string& text) const {
        for (const std::string& line : logLines())
            if (line.find(text) != std::string::npos) return true;
        return false;
    }

    GLView* glview = nullptr;
    Scene* scene = nullptr;
    FakeClock clock;
    // Event types as integers, in order of arrival. The tests below expect 0 first after play()
    // and 3 when the movie has ended.
    std::vector<int> events;
};

const Colour kBlack{0, 0, 0};
const Colour kRed{255, 0, 0};
const Colour kBlue{0, 0, 255};

TEST_F(VideoPlayerPlaybackTest, ThePictureCoversTheWidgetsRectangle) {
    // Must exist before the widget is made, so that the widget's player is a recording one whose
    // picture the test can set.
    RecordingMoviePlayers players;
    VideoPlayer* p = player();
    p->setFileName("/movies/intro.ogv");
    players.current()->showPicture(8, 8, 255, 0, 0);
    // The widget covers x 40 to 119 and y 20 to 59. The first two points lie just inside opposite
    // corners, the other two just outside the left and top edges.
    std::vector<uint8_t> picture = frame();
    // Filled: the whole 80 x 40 rectangle, nothing outside it.
    EXPECT_TRUE(near(at(picture, 41, 21), kRed, 8));
    EXPECT_TRUE(near(at(picture, 118, 58), kRed, 8));
    EXPECT_TRUE(near(at(picture, 38, 40), kBlack, 8));
    EXPECT_TRUE(near(at(picture, 80, 62), kBlack, 8));

    // Keeping the aspect ratio: a centred 40 x 40 square.
    p->setKeepAspectRatioEnabled(true);
    // The 8 x 8 picture grows to the widget's height of 40 and is centred, covering x 60 to 99. So
    // x 50 falls in the empty bar and x 62 in the picture.
    picture = frame();
    EXPECT_TRUE(near(at(picture, 50, 40), kBlack, 8));
    EXPECT_TRUE(near(at(picture, 62, 40), kRed, 8));

    // Full screen, filled: the whole view.
    p->setKeepAspectRatioEnabled(false);
    p->setFullScreenEnabled(true);
    picture = frame();
    EXPECT_TRUE(near(at(picture, 2, 2), kRed, 8));
    EXPECT_TRUE(near(at(picture, 157, 117), kRed, 8));

    // Hidden with the widget.
    p->setVisible(false);
    picture = frame();
    EXPECT_TRUE(near(at(picture, 80, 40), kBlack, 8));
}

TEST_F(VideoPlayerPlaybackTest, ARealMoviePlaysInTheWidget) {
    TempDir folder;
    // Three seconds of each colour, so that a loaded machine that stalls the frames for
    // a while still catches both pictures.
    std::vector<ClipColour> colours(18, ClipColour{255, 0, 0});
    // Growing the vector adds blue entries after the 18 red ones. At 6 frames a second each colour
    // lasts three seconds.
    colours.resize(36, ClipColour{0, 0, 255});
    const std::string clip = folder.file("clip.ogv");
    // The writer returns an error text, and an empty one means success. The 32 x 16 clip has the
    // same 2 to 1 shape as the widget.
    ASSERT_EQ(writeMovieClip(clip, 32, 16, 6, colours), "");

    VideoPlayer* p = player();
    p->setFileName(clip);
    std::vector<uint8_t> picture = frame();
    EXPECT_TRUE(near(at(picture, 80, 40), kBlack, 8)) << "nothing shows before play";
    p->play();
    EXPECT_TRUE(runUntil([](const std::vector<uint8_t>& f) { return near(at(f, 80, 40), kRed); }))
        << "the first frames never showed";
    EXPECT_TRUE(near(at(frame(), 30, 40), kBlack, 8)) << "the movie stays inside the widget";
    EXPECT_TRUE(runUntil([](const std::vector<uint8_t>& f) { return near(at(f, 80, 40), kBlue); }))
        << "the picture never changed";
    // The picture is ignored here; frames are run just to let the end event arrive.
    EXPECT_TRUE(runUntil([this](const std::vector<uint8_t>&) { return !events.empty() && events.back() == 3; }))
        << "the end was not reported";
    EXPECT_EQ(events.front(), 0);
    EXPECT_FALSE(p->isPlaying());
    // front() is evaluated only when the check fails, and then there is at least one line.
    EXPECT_TRUE(logLines().empty()) << logLines().front();
}

// One source that cannot be played. `url` picks between setURL() and setFileName().
struct BadSource {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    bool url;
    const char* source;  // for files, "%" stands for a temporary folder
    // An empty string still creates a file, one of zero bytes, while null leaves the path without
    // a file.
    const char* contents;  // written to the file when not null
};

class VideoPlayerBadSourceTest : public VideoPlayerPlaybackTest, public ::testing::WithParamInterface<BadSource> {};

TEST_P(VideoPlayerBadSourceTest, IsRefusedWithALogLine) {
    const BadSource& c = GetParam();
    TempDir folder;
    std::string source = c.source;
    // "%/none.ogv" becomes the folder's path followed by "/none.ogv".
    if (source[0] == '%') source = folder.path() + source.substr(1);
    if (c.contents) ASSERT_TRUE(writeFile(source, c.contents));

    VideoPlayer* p = player();
    if (c.url)
        p->setURL(source);
    else
        p->setFileName(source);
    p->play();
    // The refusal may come some frames after play(), so the test waits for the log line instead of
    // checking at once.
    EXPECT_TRUE(runUntil([this](const std::vector<uint8_t>&) { return logged("VideoPlayer: cannot play "); }))
        << "no refusal was logged";
    // Every control is used again after the refusal: none may crash, show a picture or leave the
    // widget playing.
    p->play();
    p->seekTo(2);
    p->pause();
    p->resume();
    std::vector<uint8_t> picture = frame();
    EXPECT_TRUE(near(at(picture, 80, 40), kBlack, 8));
    EXPECT_FALSE(p->isPlaying());
    // Nothing completed: at most a play and the stop that the refusal caused.
    for (int e : events) EXPECT_NE(e, 3);
}

INSTANTIATE_TEST_SUITE_P(
    Sources, VideoPlayerBadSourceTest,
    ::testing::Values(BadSource{"missing_file", false, "%/none.ogv", nullptr},
                      BadSource{"text_file", false, "%/notes.ogv", "these are not the frames of a movie\n"},
                      BadSource{"empty_file", false, "%/empty.ogv", ""},
                      BadSource{"not_a_url", true, "not a url", nullptr},
                      BadSource{"unknown_scheme", true, "nosuchscheme://host/intro.ogv", nullptr}),
    [](const ::testing::TestParamInfo<BadSource>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace stage::test
