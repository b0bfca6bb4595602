// The video player widget against a recording movie player: what reaches the player and
// when, the native frame from the widget's world corners, and the play events.
#include "stage/foundation/AutoreleasePool.h"
#include "stage/platform/linux/FileUtilsLinux.h"
#include "stage/scene/Director.h"
#include "stage/scene/Scene.h"
#include "stage/ui/VideoPlayer.h"
#include "stage/ui/linux/UIVideoViewWrapperLinux.h"
#include "support/DirectorHarness.h"
#include "support/RecordingMoviePlayer.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

namespace stage::test {
namespace {

using experimental::ui::UIVideoViewWrapperLinux;
using experimental::ui::VideoPlayer;
using State = STMoviePlayer::PlaybackState;

// Drives a VideoPlayer widget in a running scene and compares the calls logged by a recording
// player with expected strings, in order. makeView installs a fake view and enters a new scene,
// player() puts a 200 x 100 widget into it, and take() empties the shared call log, so an
// expectation covers just the calls since the last take. Commands reach the log at once, while a
// changed frame rectangle and the play events wait for DirectorHarness::frame(). Platform reports
// are injected through players.current(), the newest live player, and come back as numbers in
// `events`.
class VideoPlayerTest : public ::testing::Test {
protected:
    // A fake view of `frame` pixels showing a `design` area under `policy`, at the
    // director's content scale factor `scale`.
    void makeView(const Size& frame, const Size& design, ResolutionPolicy policy, float scale = 1.0f) {
        FakeGLView* view = FakeGLView::create(frame.width, frame.height);
        view->setDesignResolutionSize(design.width, design.height, policy);
        Director::getInstance()->setOpenGLView(view);
        // The director is a singleton, so the factor is set even when it is 1. TearDown puts 1
        // back for the tests that follow.
        Director::getInstance()->setContentScaleFactor(scale);
        scene = Scene::create();
        DirectorHarness::runAndEnter(scene);
    }
    // One design unit is one pixel here, so widget coordinates can be compared with frame numbers
    // directly. The parameterized fixture below overrides this to choose its own view.
    void SetUp() override { makeView(Size(960, 640), Size(960, 640), ResolutionPolicy::EXACT_FIT); }
    void TearDown() override { Director::getInstance()->setContentScaleFactor(1.0f); }

    // A 200 x 100 player whose lower-left corner is at `corner`, in the scene, logging its events.
    VideoPlayer* player(const Vec2& corner = Vec2(100, 50)) {
        VideoPlayer* p = VideoPlayer::create();
        // Turns size adaptation off so that the widget keeps the explicit 200 x 100 set next.
        p->ignoreContentAdaptWithSize(false);
        p->setContentSize(Size(200, 100));
        p->setAnchorPoint(Vec2(0, 0));
        p->setPosition(corner);
        // Events are kept as plain integers: 0 playing, 1 paused, 2 stopped, 3 completed. The
        // lambda writes into the fixture, so a test that installs its own listener leaves `events`
        // empty.
        p->addEventListener([this](Ref*, VideoPlayer::EventType e) { events.push_back(static_cast<int>(e)); });
        scene->addChild(p);
        return p;
    }
    // The calls recorded since the last take.
    std::vector<std::string> take() {
        std::vector<std::string> calls;
        // Swapping with an empty vector reads and clears the log in one step.
        calls.swap(players.calls());
        return calls;
    }
    static bool has(const std::vector<std::string>& calls, const std::string& call) {
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    }

    // Declared before the harness, so it is built first and destroyed last. A player that goes
    // away together with the harness can still be recorded.
    RecordingMoviePlayers players;
    DirectorHarness harness;
    Scene* scene = nullptr;
    std::vector<int> events;
};

// Without a source there is no native player to talk to, so transport commands, visibility and
// full screen leave no trace in the log, not even after a frame.
TEST_F(VideoPlayerTest, CommandsBeforeASourceReachNoPlayer) {
    VideoPlayer* p = player();
    p->play();
    p->pause();
    p->resume();
    p->stop();
    p->seekTo(3);
    p->setVisible(false);
    p->setFullScreenEnabled(true);
    p->setKeepAspectRatioEnabled(true);
    DirectorHarness::frame();
    EXPECT_TRUE(players.record->created.empty());
    EXPECT_TRUE(take().empty());
    EXPECT_FALSE(p->isFullScreenEnabled());
    EXPECT_FALSE(p->isPlaying());
    // The aspect flag is stored in the widget itself, unlike the full-screen state above, so it
    // survives until a player exists.
    EXPECT_TRUE(p->isKeepAspectRatioEnabled());
    EXPECT_EQ(p->getFileName(), "");
}

TEST_F(VideoPlayerTest, CommandsAfterASourceAreForwarded) {
    VideoPlayer* p = player();
    p->setFileName("/movies/intro.ogv");
    take();
    p->play();
    p->pause();
    p->stop();
    p->seekTo(2.5f);
    // play() sends the current rectangle before the play call. No frame has been drawn yet, so
    // that rectangle is still all zeros.
    EXPECT_EQ(take(), (std::vector<std::string>{"frame 0 0 0 0", "play", "pause", "stop", "seek 2.5"}));
}

// One view setup and the rectangle it must give. `expected` is the log text "frame x y width
// height", measured in points from the top-left corner of the view.
struct FrameCase {
    const char* name;
    Size frame;
    Size design;
    ResolutionPolicy policy;
    float contentScale;
    Vec2 corner;
    const char* expected;
};

class VideoPlayerFrameTest : public VideoPlayerTest, public ::testing::WithParamInterface<FrameCase> {
protected:
    // Replaces the base SetUp instead of calling it, so that makeView runs once, with the view of
    // this case.
    void SetUp() override {
        const FrameCase& c = GetParam();
        makeView(c.frame, c.design, c.policy, c.contentScale);
    }
};

TEST_P(VideoPlayerFrameTest, FrameComesFromTheWorldCorners) {
    const FrameCase& c = GetParam();
    VideoPlayer* p = player(c.corner);
    p->setFileName("/movies/intro.ogv");
    // The rectangle is worked out while a frame is drawn. Without this call the log would end with
    // the zero rectangle sent on creation.
    DirectorHarness::frame();
    const std::vector<std::string> calls = take();
    ASSERT_FALSE(calls.empty());
    // Just the last call counts: setting the source has already logged a scaling mode and an
    // initial rectangle.
    EXPECT_EQ(calls.back(), c.expected);
}

// The top edge is the view height minus the upper corner. For same_size the widget spans y 50 to
// 150, so y is 640 - 150 = 490; at half scale it is 320 - 75 = 245. For retina the view scale of 2
// is divided by the content scale of 2, which leaves 100 as 100. In the truncated case the upper
// corner is at 120.5, and 640 - 120.5 = 519.5 becomes 519.
INSTANTIATE_TEST_SUITE_P(
    Views, VideoPlayerFrameTest,
    ::testing::Values(
        // 960 x 640 design on a 960 x 640 frame: y flips around the centre.
        FrameCase{"same_size", Size(960, 640), Size(960, 640), ResolutionPolicy::EXACT_FIT, 1.0f, Vec2(100, 50),
                  "frame 100 490 200 100"},
        // The design shown at half size: every length halves.
        FrameCase{"half_scale", Size(480, 320), Size(960, 640), ResolutionPolicy::SHOW_ALL, 1.0f, Vec2(100, 50),
                  "frame 50 245 100 50"},
        // Twice the pixels at content scale 2: the same points.
        FrameCase{"retina", Size(1920, 1280), Size(960, 640), ResolutionPolicy::SHOW_ALL, 2.0f, Vec2(100, 50),
                  "frame 100 490 200 100"},
        // Fractions are cut off toward zero.
        FrameCase{"truncated", Size(960, 640), Size(960, 640), ResolutionPolicy::EXACT_FIT, 1.0f,
                  Vec2(10.75f, 20.5f), "frame 10 519 200 100"}),
    [](const ::testing::TestParamInfo<FrameCase>& info) { return std::string(info.param.name); });

TEST_F(VideoPlayerTest, FrameIsSentOnlyWhenTheTransformChanges) {
    VideoPlayer* p = player();
    // A frame drawn before there is a source still lets the widget remember its rectangle.
    DirectorHarness::frame();
    p->setFileName("/movies/intro.ogv");
    // The frame known before the source reaches the new player at once.
    EXPECT_EQ(take(), (std::vector<std::string>{"scaling 3", "frame 100 490 200 100"}));
    DirectorHarness::frame();
    EXPECT_TRUE(take().empty());
    // The upper corner is now at 150 + 100 = 250, so the expected y is 640 - 250 = 390.
    p->setPosition(Vec2(300, 150));
    DirectorHarness::frame();
    EXPECT_EQ(take(), (std::vector<std::string>{"frame 300 390 200 100"}));
    // A parent's move counts too.
    scene->setPosition(Vec2(-100, 0));
    // The widget's own position is untouched. Its world x becomes 300 - 100 = 200, which shows
    // that world corners are compared and not local ones.
    DirectorHarness::frame();
    EXPECT_EQ(take(), (std::vector<std::string>{"frame 200 390 200 100"}));
}

TEST_F(VideoPlayerTest, NonFiniteScaleSendsNoFrame) {
    VideoPlayer* p = player();
    p->setFileName("/movies/intro.ogv");
    DirectorHarness::frame();
    take();
    // A NaN corner has no whole-number rectangle. The update is dropped, so the player keeps the
    // last good one.
    p->setScaleX(std::numeric_limits<float>::quiet_NaN());
    DirectorHarness::frame();
    EXPECT_TRUE(take().empty());
}

// A platform report: a playback state, or the finish notification.
struct Report {
    // When true, the finish notification is posted and `state` is ignored.
    bool finish;
    State state;
};
constexpr Report kFinish{true, State::Stopped};
constexpr Report report(State s) { return Report{false, s}; }

struct EventCase {
    const char* name;
    std::vector<Report> reports;  // each delivered with a frame of its own
    // Event numbers in order of arrival over the whole case, not per report.
    std::vector<int> expected;
    // What isPlaying() must return after the last report.
    bool playing;
};

class VideoPlayerEventTest : public VideoPlayerTest, public ::testing::WithParamInterface<EventCase> {};

TEST_P(VideoPlayerEventTest, PlatformReportsBecomePlayEvents) {
    const EventCase& c = GetParam();
    VideoPlayer* p = player();
    p->setFileName("/movies/intro.ogv");
    for (const Report& r : c.reports) {
        // Taken before posting, to prove that a report does not call the listener from inside the
        // post. The event is held back until the frame that follows.
        const size_t before = events.size();
        if (r.finish)
            players.current()->postFinished();
        else
            players.current()->postState(r.state);
        EXPECT_EQ(events.size(), before) << "notifications arrive with the next frame";
        DirectorHarness::frame();
    }
    EXPECT_EQ(events, c.expected);
    EXPECT_EQ(p->isPlaying(), c.playing);
}

// In finished_after_stop the stop has already produced event 2, so the late finish adds no 3.
// Interruptions and seeking give no event and leave isPlaying() true, which is why that case ends
// with the single 0 from the first report.
INSTANTIATE_TEST_SUITE_P(
    States, VideoPlayerEventTest,
    ::testing::Values(EventCase{"playing", {report(State::Playing)}, {0}, true},
                      EventCase{"paused", {report(State::Playing), report(State::Paused)}, {0, 1}, false},
                      EventCase{"stopped", {report(State::Playing), report(State::Stopped)}, {0, 2}, false},
                      EventCase{"completed", {report(State::Playing), kFinish}, {0, 3}, false},
                      // Finishing after stop() reports the stop, not completion.
                      EventCase{"finished_after_stop",
                                {report(State::Playing), report(State::Stopped), kFinish},
                                {0, 2},
                                false},
                      EventCase{"interrupted_and_seeking",
                                {report(State::Playing), report(State::Interrupted), report(State::SeekingForward),
                                 report(State::SeekingBackward)},
                                {0},
                                true}),
    [](const ::testing::TestParamInfo<EventCase>& info) { return std::string(info.param.name); });

TEST_F(VideoPlayerTest, ResumePlaysOnlyWhenPaused) {
    VideoPlayer* p = player();
    p->setFileName("/movies/intro.ogv");
    // No frame is drawn between the posts and resume(), so resume() has to go by the player's
    // present state and not by the last event delivered.
    players.current()->postState(State::Playing);
    take();
    p->resume();
    EXPECT_TRUE(take().empty());
    players.current()->postState(State::Paused);
    p->resume();
    // Resuming is sent as a plain play, without the rectangle that play() puts in front of it.
    EXPECT_EQ(take(), (std::vector<std::string>{"play"}));
}

TEST_F(VideoPlayerTest, KeepAspectRatioReachesThePlayerOncePerChange) {
    VideoPlayer* p = player();
    p->setKeepAspectRatioEnabled(true);
    p->setFileName("/movies/intro.ogv");
    // Searches the log instead of comparing all of it, because a new player also receives a
    // rectangle. Scaling 1 goes with the aspect ratio kept, scaling 3 with it given up.
    EXPECT_TRUE(has(take(), "scaling 1")) << "a new player takes the stored flag";
    // The flag is already on, so neither of these calls may reach the player.
    p->setKeepAspectRatioEnabled(true);
    p->setKeepAspectRatioEnabled(true);
    EXPECT_TRUE(take().empty());
    p->setKeepAspectRatioEnabled(false);
    p->setKeepAspectRatioEnabled(false);
    EXPECT_EQ(take(), (std::vector<std::string>{"scaling 3"}));
    EXPECT_FALSE(p->isKeepAspectRatioEnabled());
}

TEST_F(VideoPlayerTest, VisibilityAndFullScreenFollowTheWidget) {
    VideoPlayer* p = player();
    p->setFileName("/movies/intro.ogv");
    take();
    p->setVisible(false);
    EXPECT_FALSE(p->isVisible());
    // The player stores the opposite of visible, hence "hidden 1" for setVisible(false) in the log
    // below.
    EXPECT_TRUE(players.current()->isHidden());
    p->setVisible(true);
    EXPECT_FALSE(players.current()->isHidden());
    p->setFullScreenEnabled(true);
    EXPECT_TRUE(p->isFullScreenEnabled());
    p->setFullScreenEnabled(false);
    EXPECT_FALSE(p->isFullScreenEnabled());
    EXPECT_EQ(take(), (std::vector<std::string>{"hidden 1", "hidden 0", "fullscreen 1", "fullscreen 0"}));
}

// Visibility is held by the widget and handed to each player it creates. The second source checks
// the other direction: a player made after setVisible(true) must not inherit the hidden state of
// the one it replaces.
TEST_F(VideoPlayerTest, AWidgetHiddenBeforeItsSourceHidesTheNewPlayer) {
    VideoPlayer* p = player();
    p->setVisible(false);
    p->setFileName("/movies/intro.ogv");
    EXPECT_TRUE(players.current()->isHidden());
    p->setVisible(true);
    p->setURL("http://127.0.0.1:9/intro.mp4");
    EXPECT_FALSE(players.current()->isHidden());
}

TEST_F(VideoPlayerTest, SourcesBecomeURLs) {
    TempDir bundle;
    ASSERT_TRUE(writeFile(bundle.file("videos/intro.ogv"), "x"));
    ASSERT_TRUE(writeFile(bundle.file("top.ogv"), "x"));
    // The resource root is global to the process, so it is saved here and put back below.
    const std::string oldRoot = FileUtilsLinux::getResourceRoot();
    FileUtilsLinux::setResourceRoot(bundle.path());
    // Read back through the getter because the expectations append file names to it directly and
    // need it in the form used for lookups.
    const std::string root = FileUtilsLinux::getResourceRoot();

    VideoPlayer* p = player();
    p->setURL("http://127.0.0.1:9/intro.mp4");
    p->setFileName("top.ogv");
    p->setFileName("videos/intro.ogv");
    p->setFileName("/abs/my movie.ogv");
    p->setFileName("not_in_bundle.ogv");
    // Restored before the checks, since a failing ASSERT leaves the test at once and would
    // otherwise keep the temporary root for later tests.
    FileUtilsLinux::setResourceRoot(oldRoot);

    using Type = STMoviePlayer::SourceType;
    const auto& made = players.record->created;
    // Five sources give five entries: the list keeps players that have since been replaced. This
    // is an ASSERT because the lines below index into it.
    ASSERT_EQ(made.size(), 5u);
    EXPECT_EQ(made[0], std::make_pair(std::string("http://127.0.0.1:9/intro.mp4"), Type::Streaming));
    EXPECT_EQ(made[1], std::make_pair(STMoviePlayer::fileURLWithPath(root + "top.ogv"), Type::File));
    EXPECT_EQ(made[2], std::make_pair(STMoviePlayer::fileURLWithPath(root + "videos/intro.ogv"), Type::File));
    EXPECT_EQ(made[3], std::make_pair(std::string("file:///abs/my%20movie.ogv"), Type::File));
    // Not in the bundle: the name is used as a path as it is (relative to the current folder).
    EXPECT_EQ(made[4], std::make_pair(STMoviePlayer::fileURLWithPath("not_in_bundle.ogv"), Type::File));
    // Both getters return the name as it was given, not the file URL built from it.
    EXPECT_EQ(p->getURL(), "not_in_bundle.ogv");
    EXPECT_EQ(p->getFileName(), "not_in_bundle.ogv");
}

TEST(VideoViewWrapperTest, FullPathFromRelativePath) {
    TempDir bundle;
    ASSERT_TRUE(writeFile(bundle.file("videos/intro.ogv"), "x"));
    const std::string oldRoot = FileUtilsLinux::getResourceRoot();
    FileUtilsLinux::setResourceRoot(bundle.path());
    const std::string root = FileUtilsLinux::getResourceRoot();
    EXPECT_EQ(UIVideoViewWrapperLinux::fullPathFromRelativePath("videos/intro.ogv"), root + "videos/intro.ogv");
    // A path that starts with a slash is returned as it is, although the same name exists below
    // the root.
    EXPECT_EQ(UIVideoViewWrapperLinux::fullPathFromRelativePath("/videos/intro.ogv"), "/videos/intro.ogv");
    EXPECT_EQ(UIVideoViewWrapperLinux::fullPathFromRelativePath("videos/outro.ogv"), "videos/outro.ogv");
    // A folder is no movie file.
    EXPECT_EQ(UIVideoViewWrapperLinux::fullPathFromRelativePath("videos"), "videos");
    EXPECT_EQ(UIVideoViewWrapperLinux::fullPathFromRelativePath(""), "");
    FileUtilsLinux::setResourceRoot(oldRoot);
}

TEST(MoviePlayerURLTest, FileURLsAreAbsoluteAndEscaped) {
    // A raw "#" or "?" would start the fragment or query of a URL, and a raw "%" would start an
    // escape, so all three are encoded. Slashes stay as separators.
    EXPECT_EQ(STMoviePlayer::fileURLWithPath("/a/b c/%d#e?.ogv"), "file:///a/b%20c/%25d%23e%3F.ogv");
    // "." is dropped and ".." removes the folder before it: /a/./b/../c.ogv becomes /a/c.ogv.
    EXPECT_EQ(STMoviePlayer::fileURLWithPath("/a/./b/../c.ogv"), "file:///a/c.ogv");
    const std::string relative = STMoviePlayer::fileURLWithPath("c.ogv");
    // A search limited to position 0 is a starts-with test. The folder in between depends on where
    // the tests run, so just the two ends are checked.
    EXPECT_EQ(relative.rfind("file:///", 0), 0u);
    EXPECT_EQ(relative.substr(relative.size() - 6), "/c.ogv");
}

TEST_F(VideoPlayerTest, ANewSourceOrTheWidgetsEndStopsAndDestroysThePlayer) {
    VideoPlayer* p = player();
    p->setFileName("/movies/one.ogv");
    take();
    p->setFileName("/movies/two.ogv");
    // The old player is stopped and destroyed before the new one is set up, so two players of one
    // widget do not overlap.
    EXPECT_EQ(take(), (std::vector<std::string>{"stop", "destroyed", "scaling 3", "frame 0 0 0 0"}));
    // Notifications of the old player never reach the widget.
    p->removeFromParent();
    // Drops the reference that create() left in the autorelease pool. It is the last one after the
    // removal, so the widget and its player end here.
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(take(), (std::vector<std::string>{"stop", "destroyed"}));
    EXPECT_EQ(players.current(), nullptr);
    // Draws once more after the widget is gone, so that anything still queued for it would show up
    // now.
    DirectorHarness::frame();
}

TEST_F(VideoPlayerTest, ACallbackMaySetANewSourceOrRemoveTheWidget) {
    VideoPlayer* p = player();
    p->setFileName("/movies/one.ogv");
    // The scene holds the only reference: removing the widget ends it once the event is told.
    PoolManager::getInstance()->getCurrentPool()->clear();
    // Takes the place of the logging listener installed by player(). Both actions change the
    // widget or its player while an event is still being delivered.
    p->addEventListener([](Ref* sender, VideoPlayer::EventType e) {
        auto* self = static_cast<VideoPlayer*>(sender);
        if (e == VideoPlayer::EventType::COMPLETED) self->setFileName("/movies/two.ogv");
        if (e == VideoPlayer::EventType::STOPPED) self->removeFromParent();
    });
    players.current()->postState(State::Playing);
    // Both reports wait for the same frame. The completed event then replaces the player that sent
    // it.
    players.current()->postFinished();
    DirectorHarness::frame();
    ASSERT_EQ(players.record->created.size(), 2u);
    EXPECT_EQ(players.record->created[1].first, "file:///movies/two.ogv");
    // current() is now the player for two.ogv. Its stopped event removes the widget, which has to
    // outlive that call.
    players.current()->postState(State::Playing);
    players.current()->postState(State::Stopped);
    DirectorHarness::frame();
    EXPECT_EQ(scene->getChildrenCount(), 0u);
    EXPECT_EQ(players.current(), nullptr);
}

TEST_F(VideoPlayerTest, ACloneHasItsOwnPlayerForTheSameSource) {
    VideoPlayer* p = player();
    p->setKeepAspectRatioEnabled(true);
    p->setURL("http://127.0.0.1:9/intro.mp4");
    players.current()->postState(State::Playing);
    DirectorHarness::frame();
    // Fetched before cloning, because current() returns the clone's player afterwards.
    RecordingMoviePlayer* original = players.current();

    auto* copy = dynamic_cast<VideoPlayer*>(p->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getURL(), "http://127.0.0.1:9/intro.mp4");
    EXPECT_TRUE(copy->isKeepAspectRatioEnabled());
    // The playing state carries over at once, with no frame in between.
    EXPECT_TRUE(copy->isPlaying());
    ASSERT_EQ(players.record->created.size(), 2u);
    EXPECT_EQ(players.record->created[1].second, STMoviePlayer::SourceType::Streaming);
    RecordingMoviePlayer* own = players.current();
    EXPECT_NE(own, original);
    EXPECT_EQ(own->scalingMode(), STMoviePlayer::ScalingMode::AspectFit);

    // The copied callback hears the copy.
    Ref* heard = nullptr;
    // Records the sender, so a report from the clone's player that arrived at the original widget
    // would be noticed.
    copy->addEventListener([&heard](Ref* sender, VideoPlayer::EventType) { heard = sender; });
    scene->addChild(copy);
    own->postState(State::Paused);
    DirectorHarness::frame();
    EXPECT_EQ(heard, copy);
}

}  // namespace
}  // namespace stage::test
