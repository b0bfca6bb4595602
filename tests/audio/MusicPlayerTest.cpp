/*
 * Plays long audio files and checks position, looping, silence and end reports. Time moves by
 * rendering frames, kMixRate of them to the second, so positions can be worked out from the amount
 * rendered. End callbacks and notifications arrive on the main thread, and the tests pump it
 * before judging them. The last tests cover the audio manager: its pause when the application
 * resigns, and its creation on a worker thread.
 */
#include "audio/AudioFacadeHarness.h"
#include "stage/audio/linux/AudioNotifications.h"
#include "stage/foundation/Log.h"
#include "support/MainThreadPump.h"

using namespace stage::test::audio;

using MusicPlayerTest = AudioFacadeFixture;

TEST_F(MusicPlayerTest, NumberOfLoopsPlaysTheFileThatManyTimesMoreThenReportsTheEnd) {
    const std::string tenth = writeMusic("tenth.wav", kMixRate / 10);
    sound::MusicPlayer* player = sound::MusicPlayer::create(tenth);
    ASSERT_NE(player, nullptr);
    EXPECT_DOUBLE_EQ(player->duration(), 0.1);
    EXPECT_EQ(player->channels(), 2);
    int finished = 0;
    // Adding the flag counts only the ends reported as successful; an end reported with false
    // would leave the count at 0.
    player->setDidFinishCallback([&](bool successfully) { finished += successfully; });
    // Two loops mean two plays after the first, so the 0.1 s file lasts 0.3 s.
    player->setNumberOfLoops(2);
    ASSERT_TRUE(player->prepareToPlay());
    ASSERT_TRUE(player->play());
    render(kMixRate / 4);  // 0.25 s of the 0.3 s the three plays take
    EXPECT_TRUE(player->isPlaying());
    // Position is counted within the current pass: 0.25 s less two full passes of 0.1 s leaves
    // 0.05 s.
    EXPECT_NEAR(player->currentTime(), 0.05, 0.01);
    // This brings the total to 0.35 s, past the end at 0.3 s.
    render(kMixRate / 10);
    // The player learns that its last slice has played at its next refill: the worker's,
    // within 10 ms, or this one, so a busy machine cannot leave the check ahead of it.
    sound::MusicPlayer::serviceAll();
    EXPECT_FALSE(player->isPlaying());
    EXPECT_DOUBLE_EQ(player->currentTime(), 0.0);
    EXPECT_LE(peak(settledRender(2048)), kSilentPeak);
    EXPECT_TRUE(stage::test::pumpMainThreadUntil([&] { return finished == 1; }));
}

TEST_F(MusicPlayerTest, SeekingStopAndPauseKeepThePosition) {
    sound::MusicPlayer* player = sound::MusicPlayer::create(music);
    ASSERT_NE(player, nullptr);
    // A seek must hold even before the first play(), which then starts from there.
    player->setCurrentTime(2.0);
    EXPECT_DOUBLE_EQ(player->currentTime(), 2.0);
    player->play();
    render(kMixRate / 10);
    EXPECT_NEAR(player->currentTime(), 2.1, 0.01);
    // stop() does not rewind: the position stays at 2.1, and the next 0.1 s of play takes it to
    // 2.2.
    player->stop();
    EXPECT_FALSE(player->isPlaying());
    EXPECT_NEAR(player->currentTime(), 2.1, 0.01);
    EXPECT_LE(peak(settledRender(2048)), kSilentPeak);
    player->play();
    render(kMixRate / 10);
    EXPECT_NEAR(player->currentTime(), 2.2, 0.01);
    player->setCurrentTime(99.0);  // past the end: the end
    EXPECT_LE(player->currentTime(), 3.0);
    player->setCurrentTime(-4.0);
    EXPECT_LT(player->currentTime(), 0.01);
    player->setVolume(3.0f);
    EXPECT_FLOAT_EQ(player->volume(), 1.0f);
}

TEST_F(MusicPlayerTest, FilesThatDoNotOpenOrDecodeGiveNoPlayer) {
    stage::setLogMuted(true);
    stage::test::writeFile(dir.file("noise.ogg"), std::string(4000, '\x33'));
    WaveSpec surround;
    // This file is well formed but has four channels, so it is refused for its layout; the others
    // are undecodable, empty or absent.
    surround.channels = 4;
    stage::test::writeFile(dir.file("surround.wav"), waveBytes(surround, std::string(800, '\0')));
    stage::test::writeFile(dir.file("empty.flac"), "");
    for (const char* name : {"noise.ogg", "surround.wav", "empty.flac", "absent.mp3"})
        EXPECT_EQ(sound::MusicPlayer::create(dir.file(name)), nullptr) << name;
    stage::setLogMuted(false);
}

TEST_F(MusicPlayerTest, ResignStopsPlayingChannelsAndActivationStartsThemWhereTheyWere) {
    manager->setResignBehavior(sound::CDAudioManager::kAMRBStopPlay, true);
    facade->playBackgroundMusic(music.c_str(), true);
    render(kMixRate / 2);
    manager->applicationWillResignActive();
    sound::CDLongAudioSource* channel = manager->backgroundMusic();
    // The pause made by the system is recorded apart from the user's own, with its place, so that
    // activation can tell which channels to restart.
    EXPECT_FALSE(channel->isPlaying());
    EXPECT_TRUE(channel->systemPaused());
    EXPECT_NEAR(channel->systemPauseLocation(), 0.5, 0.01);
    EXPECT_LE(peak(settledRender(2048)), kSilentPeak);
    manager->applicationDidBecomeActive();
    EXPECT_TRUE(channel->isPlaying());
    EXPECT_FALSE(channel->systemPaused());
    // The render between the two calls must not move the position: it is still the 0.5 s at which
    // playing stopped.
    EXPECT_NEAR(musicTime(), 0.5, 0.01);
}

// The manager made on a worker thread: its notification reaches the main thread.
TEST(CDAudioManagerAsync, InitialisesOffTheMainThreadAndTellsTheMainThread) {
    // The manager is shared, so this needs a start with none alive.
    ASSERT_EQ(sound::CDAudioManager::sharedManagerState(), sound::CDAudioManager::kLSUninitialised);
    bool told = false;
    sound::AudioNotifications::addObserver(sound::kCDN_AudioManagerInitialised, [&] { told = true; });
    sound::CDAudioManager::initAsynchronously(sound::CDAudioManager::kAMM_MediaPlayback);
    EXPECT_TRUE(stage::test::pumpMainThreadUntil([&] { return told; }));
    // The state has already changed when the notice arrives, so an observer may use the shared
    // manager at once.
    EXPECT_EQ(sound::CDAudioManager::sharedManagerState(), sound::CDAudioManager::kLSInitialised);
    EXPECT_EQ(sound::CDAudioManager::sharedManager()->mode(), sound::CDAudioManager::kAMM_MediaPlayback);
    sound::AudioNotifications::removeObservers(sound::kCDN_AudioManagerInitialised);
    // Ends the shared manager so that it does not carry over into later tests.
    sound::CDAudioManager::end();
}
