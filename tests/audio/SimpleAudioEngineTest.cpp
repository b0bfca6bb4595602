/*
 * Drives the game-facing facade for music and effects, looking behind it at the audio manager, the
 * platform engine and OpenAL where the facade alone cannot show the result. Sound is judged by
 * rendering frames and measuring their level, which also moves music time on. The manager outlives
 * the facade's end(), while the facade and its platform engine can be made again, so pointers to
 * them must be fetched afresh after end(). Failure cases check that later calls stay harmless.
 */
#include "audio/AudioFacadeHarness.h"
#include "stage/audio/linux/AudioNotifications.h"
#include "stage/audio/linux/CDBufferManager.h"
#include "stage/audio/linux/CDAudioInterruptTargetGroup.h"
#include "stage/audio/linux/CDAudioSession.h"
#include "stage/audio/linux/CDLongAudioSourceFader.h"
#include "stage/foundation/Log.h"
#include "support/MainThreadPump.h"

#include <AL/alc.h>

using namespace stage::test::audio;

using SimpleAudioEngineTest = AudioFacadeFixture;

TEST_F(SimpleAudioEngineTest, VolumesClampToZeroToOne) {
    struct Case {
        float given, kept;
    };
    // Values outside 0 to 1 are moved to the nearer limit: -0.5 becomes 0 and 2 becomes 1, while
    // 0.3 is kept as given.
    for (const Case& c : {Case{-0.5f, 0.0f}, Case{2.0f, 1.0f}, Case{1.0f, 1.0f}, Case{0.3f, 0.3f}}) {
        facade->setBackgroundMusicVolume(c.given);
        EXPECT_FLOAT_EQ(facade->getBackgroundMusicVolume(), c.kept) << c.given;
        facade->setEffectsVolume(c.given);
        EXPECT_FLOAT_EQ(facade->getEffectsVolume(), c.kept) << c.given;
    }
}

TEST_F(SimpleAudioEngineTest, PlayingOrPreloadingTheLoadedFileRestartsIt) {
    facade->playBackgroundMusic(music.c_str(), true);
    render(kMixRate / 2);
    EXPECT_NEAR(musicTime(), 0.5, 0.01);
    // The player is remembered so that its identity can show whether the file was opened again or
    // just rewound.
    sound::MusicPlayer* player = manager->backgroundMusic()->audioSourcePlayer();
    facade->playBackgroundMusic(music.c_str(), true);
    EXPECT_EQ(manager->backgroundMusic()->audioSourcePlayer(), player);  // not reopened
    EXPECT_TRUE(facade->isBackgroundMusicPlaying());
    EXPECT_LT(musicTime(), 0.01);
    render(kMixRate / 4);
    // Preloading the file that is already playing does not stop it, but does send it back to the
    // start.
    facade->preloadBackgroundMusic(music.c_str());
    EXPECT_TRUE(facade->isBackgroundMusicPlaying());
    EXPECT_LT(musicTime(), 0.01);
    // Another file replaces the player.
    const std::string other = writeMusic("other.wav", kMixRate);
    facade->playBackgroundMusic(other.c_str(), false);
    EXPECT_NE(manager->backgroundMusic()->audioSourcePlayer(), player);
    EXPECT_DOUBLE_EQ(manager->backgroundMusic()->audioSourcePlayer()->duration(), 1.0);
}

TEST_F(SimpleAudioEngineTest, ResumeOnlyAfterPause) {
    facade->playBackgroundMusic(music.c_str(), true);
    render(4096);
    facade->stopBackgroundMusic(true);
    EXPECT_FALSE(facade->isBackgroundMusicPlaying());
    // Resume answers a pause only: after a stop it must not start the music, or returning to the
    // application could revive music that the game had ended.
    facade->resumeBackgroundMusic();
    EXPECT_FALSE(facade->isBackgroundMusicPlaying());
    facade->playBackgroundMusic(music.c_str(), true);
    facade->pauseBackgroundMusic();
    facade->resumeBackgroundMusic();
    EXPECT_TRUE(facade->isBackgroundMusicPlaying());
    // Rewinding plays from the start.
    render(kMixRate / 4);
    facade->rewindBackgroundMusic();
    EXPECT_TRUE(facade->isBackgroundMusicPlaying());
    EXPECT_LT(musicTime(), 0.01);
}

namespace {
class MusicFinishListener : public stage::Ref {
public:
    void finished() { ++calls; }
    int calls = 0;
};
}  // namespace

TEST_F(SimpleAudioEngineTest, LoopingMusicGoesOnAndOnceMusicEndsWithTheListener) {
    // One fifth of a second is short enough for the 0.5 s render below to pass the end twice, so
    // music that did not loop would be silent by then.
    const std::string shortMusic = writeMusic("short.wav", kMixRate / 5);
    MusicFinishListener listener;
    manager->setBackgroundMusicCompletionListener(&listener,
                                                  static_cast<void (stage::Ref::*)()>(&MusicFinishListener::finished));
    facade->playBackgroundMusic(shortMusic.c_str(), true);
    // The facade's loop flag becomes a loop count: -1 repeats without end, 0 plays once with no
    // repeat.
    EXPECT_EQ(manager->backgroundMusic()->numberOfLoops(), -1);
    render(kMixRate / 2);
    EXPECT_TRUE(facade->isBackgroundMusicPlaying());
    // isBackgroundMusicPlaying() could be true with nothing heard, so the level of one channel is
    // measured as well.
    EXPECT_GT(channelRms(render(4096), 0), 3000.0);

    const std::string onceMusic = writeMusic("once.wav", kMixRate / 5);
    facade->playBackgroundMusic(onceMusic.c_str(), false);
    EXPECT_EQ(manager->backgroundMusic()->numberOfLoops(), 0);
    render(kMixRate / 2);
    EXPECT_FALSE(facade->isBackgroundMusicPlaying());
    EXPECT_LE(peak(settledRender(4096)), kSilentPeak);
    // The end is reported through the main thread, so the listener hears of it only once that is
    // pumped.
    EXPECT_TRUE(stage::test::pumpMainThreadUntil([&] { return listener.calls == 1; }));
}

TEST_F(SimpleAudioEngineTest, EffectsWithoutAFileAnswerNothingPlayed) {
    stage::setLogMuted(true);
    const unsigned id = facade->playEffect(dir.file("missing.wav").c_str());
    stage::test::writeFile(dir.file("noise.ogg"), std::string(3000, '\x5a'));
    const unsigned noise = facade->playEffect(dir.file("noise.ogg").c_str());
    stage::setLogMuted(false);
    EXPECT_EQ(id, sound::kCDSoundNotPlayed);
    EXPECT_EQ(noise, sound::kCDSoundNotPlayed);
    // The id of a failed play is an ordinary value to the caller, who may pass it on, so these
    // three calls must accept it quietly.
    facade->pauseEffect(id);
    facade->resumeEffect(id);
    facade->stopEffect(id);
    // A preloaded effect plays, pauses, resumes; unloading stops it.
    facade->preloadEffect(effect.c_str());
    // The loop makes the effect outlast the renders, so each silence below comes from the pause or
    // the unloading and not from the sound's own end.
    const unsigned playing = facade->playEffect(effect.c_str(), true, 1.0f, 0.0f, 1.0f);
    ASSERT_LT(playing, sound::kCDSoundNotPlayed);
    facade->pauseAllEffects();
    EXPECT_LE(peak(settledRender(2048)), kSilentPeak);
    facade->resumeAllEffects();
    // The measured level shows that pausing kept the sound; without this check the silence before
    // it could mean that nothing ever played.
    EXPECT_GT(peak(settledRender(2048)), 1000);
    facade->unloadEffect(effect.c_str());
    EXPECT_LE(peak(settledRender(2048)), kSilentPeak);
}

TEST_F(SimpleAudioEngineTest, MusicThatDoesNotOpenLeavesTheChannelSilent) {
    stage::setLogMuted(true);
    stage::test::writeFile(dir.file("broken.ogg"), std::string(5000, '\x11'));
    // Two failures in a row, one file that cannot be decoded and one that does not exist, must
    // leave no half-made player behind.
    facade->playBackgroundMusic(dir.file("broken.ogg").c_str(), true);
    facade->playBackgroundMusic(dir.file("absent.mp3").c_str(), true);
    stage::setLogMuted(false);
    EXPECT_FALSE(facade->isBackgroundMusicPlaying());
    // With no music loaded each control has nothing to act on, and none of them may start a sound
    // or crash.
    facade->pauseBackgroundMusic();
    facade->resumeBackgroundMusic();
    facade->rewindBackgroundMusic();
    EXPECT_FALSE(facade->isBackgroundMusicPlaying());
    EXPECT_LE(peak(settledRender(2048)), kSilentPeak);
}

TEST_F(SimpleAudioEngineTest, EndTwiceIsHarmlessAndGetInstanceStartsAfresh) {
    facade->playBackgroundMusic(music.c_str(), true);
    sound::SimpleAudioEngine::end();
    // The second call finds nothing left to close and must return quietly.
    sound::SimpleAudioEngine::end();
    // Ending the facade leaves the shared audio manager in its initialised state.
    EXPECT_EQ(sound::CDAudioManager::sharedManagerState(), sound::CDAudioManager::kLSInitialised);
    sound::SimpleAudioEngine* again = sound::SimpleAudioEngine::getInstance();
    EXPECT_FALSE(again->isBackgroundMusicPlaying());
    // The fixture's pointers were taken before end(), so they are fetched again from the new
    // platform engine before anything uses them.
    platform = sound::SimpleAudioEnginePlatform::sharedEngine();
    engine = platform->soundEngine();
    manager = platform->audioManager();
    // The effect has not been preloaded since the restart, so playing it also shows that the new
    // engine loads a file on demand.
    EXPECT_LT(again->playEffect(effect.c_str()), sound::kCDSoundNotPlayed);
    again->playBackgroundMusic(music.c_str(), true);
    EXPECT_TRUE(again->isBackgroundMusicPlaying());
    EXPECT_GT(peak(settledRender(2048)), 1000);
}

TEST_F(SimpleAudioEngineTest, ModesChooseTheCategoryAndWhetherMusicPlays) {
    struct Case {
        int mode;
        const char* category;
        bool music;
    };
    const Case cases[] = {
        {0, sound::kCDAudioSessionCategoryAmbient, false},
        {1, sound::kCDAudioSessionCategorySoloAmbient, true},
        {2, sound::kCDAudioSessionCategorySoloAmbient, true},
        {3, sound::kCDAudioSessionCategoryPlayback, true},
        {4, sound::kCDAudioSessionCategoryPlayAndRecord, true},
        {17, sound::kCDAudioSessionCategorySoloAmbient, true},
    };
    // Mode 17 is not a known mode and is treated like 1 and 2. Only mode 0 leaves background music
    // off; the category is checked both in the manager and in the session it sets.
    for (const Case& c : cases) {
        manager->setMode(c.mode);
        EXPECT_EQ(manager->audioSessionCategory(), c.category) << c.mode;
        EXPECT_EQ(sound::CDAudioSession::category(), c.category) << c.mode;
        EXPECT_EQ(facade->willPlayBackgroundMusic(), c.music) << c.mode;
    }
    manager->setMode(0);
    // In mode 0 the request must not fail loudly: the call returns and the music simply does not
    // play.
    facade->playBackgroundMusic(music.c_str(), true);
    EXPECT_EQ(manager->backgroundMusic()->state(), 1);
    EXPECT_FALSE(facade->isBackgroundMusicPlaying());
    manager->setMode(2);
}

TEST_F(SimpleAudioEngineTest, InterruptTargetGroupsPassMuteOnAndFadersMoveAChannel) {
    auto* group = new sound::CDAudioInterruptTargetGroup();
    group->init();
    // The group is muted while still empty, to show that a target added later takes on the mute at
    // once.
    group->setMute(true);
    sound::CDLongAudioSource* channel = manager->audioSourceForChannel(1);
    ASSERT_NE(channel, nullptr);
    group->addAudioInterruptTarget(channel);
    EXPECT_TRUE(channel->mute());
    group->setMute(false);
    EXPECT_FALSE(channel->mute());
    // After removal the link is cut, so the group's next mute must not reach the channel.
    group->removeAudioInterruptTarget(channel);
    group->setMute(true);
    EXPECT_FALSE(channel->mute());
    group->release();

    manager->audioSourceLoad(music, 1);
    channel->play();
    auto* fader = new sound::CDLongAudioSourceFader();
    // The run from 1 to 0 puts the volume at 0.5 half way.
    ASSERT_TRUE(fader->init(channel, 0, 1.0f, 0.0f));
    fader->modify(0.5f);
    EXPECT_FLOAT_EQ(channel->volume(), 0.5f);
    fader->setStopTargetWhenComplete(true);
    fader->modify(1.0f);
    // The fader stops its channel by pausing it, so paused() is true here.
    EXPECT_TRUE(channel->paused());
    EXPECT_FALSE(channel->isPlaying());
    fader->release();
}

TEST_F(SimpleAudioEngineTest, AnInterruptionDropsTheContextAndABadContextBringsItBack) {
    bool badContext = false;
    sound::AudioNotifications::addObserver(sound::kCDN_BadAlContext, [&] { badContext = true; });
    // The effect is loaded before the interruption, so the refusal below is due to the missing
    // context and not to a missing buffer.
    facade->preloadEffect(effect.c_str());
    manager->audioSessionInterrupted();
    EXPECT_TRUE(manager->interrupted());
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
    // This play is lost, but it reports the bad context before it returns, and the manager
    // restores the context in answer. That is why the next checks need no pumping and the next
    // play succeeds.
    EXPECT_EQ(facade->playEffect(effect.c_str()), sound::kCDNoSourceAvailable);
    EXPECT_TRUE(badContext);
    EXPECT_FALSE(manager->interrupted());
    EXPECT_EQ(alcGetCurrentContext(), engine->openALContext());
    EXPECT_LT(facade->playEffect(effect.c_str()), sound::kCDSoundNotPlayed);
}

TEST_F(SimpleAudioEngineTest, ASecondManagerOrPlatformEngineIsRefused) {
    stage::setLogMuted(true);
    auto* manager2 = new sound::CDAudioManager();
    // One manager already exists, so a second must refuse to initialise. Releasing the refused
    // object must also leave the shared manager and the platform engine working, which the last
    // three checks confirm.
    EXPECT_FALSE(manager2->init(sound::CDAudioManager::kAMM_FxOnly));
    manager2->release();
    auto* platform2 = new sound::SimpleAudioEnginePlatform();
    EXPECT_FALSE(platform2->init());
    platform2->release();
    stage::setLogMuted(false);
    EXPECT_EQ(sound::CDAudioManager::sharedManager(), manager);
    EXPECT_EQ(platform->bufferManager()->bufferForFile(effect, true), 0);
    EXPECT_LT(facade->playEffect(effect.c_str()), sound::kCDSoundNotPlayed);
}
