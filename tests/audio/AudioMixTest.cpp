/*
 * Plays effects and music through the facade and measures the mix that the loopback device renders
 * on request. Playback advances by rendered frames and not by the clock, so 22050 frames move the
 * music by exactly half a second. Tests call settledRender where a gain change or stop must fade
 * first, and plain render where the position is checked.
 */
#include "audio/AudioFacadeHarness.h"

using namespace stage::test::audio;

using AudioMixTest = AudioFacadeFixture;

TEST_F(AudioMixTest, AnEffectIsHeardAtItsPeriodAndStopSilencesIt) {
    const unsigned id = facade->playEffect(effect.c_str(), true);
    ASSERT_LT(id, sound::kCDSoundNotPlayed);
    const std::vector<int16_t> mix = settledRender(4410);
    // A period of 50 frames at 22050 Hz is 100 frames of the 44100 Hz mix.
    EXPECT_NEAR(risingCrossings(mix, 0), 44, 2);
    // The effect is mono, so the right channel must carry it as well.
    EXPECT_NEAR(risingCrossings(mix, 1), 44, 2);
    EXPECT_GT(peak(mix), 4000);
    facade->stopEffect(id);
    EXPECT_LE(peak(settledRender(4096)), kSilentPeak);
}

TEST_F(AudioMixTest, MusicIsHeardAndItsVolumeScalesItsAmplitude) {
    facade->playBackgroundMusic(music.c_str(), true);
    ASSERT_TRUE(facade->isBackgroundMusicPlaying());
    const std::vector<int16_t> full = settledRender(8820);
    const double fullRms = channelRms(full, 0);
    // At full gain a sine of 0.4 of full scale has an RMS of about 9268, so this leaves ample room
    // for a lower mix gain.
    EXPECT_GT(fullRms, 3000.0);
    // 8820 frames are 0.2 s, and 441 Hz gives 88.2 crossings in that time.
    EXPECT_NEAR(risingCrossings(full, 0), 88, 2);
    facade->setBackgroundMusicVolume(0.25f);
    const double quarterRms = channelRms(settledRender(8820), 0);
    // Comparing with the earlier render cancels any fixed gain in the mix.
    EXPECT_NEAR(quarterRms / fullRms, 0.25, 0.02);
    // The effects volume is the effects' own: the music keeps its loudness.
    facade->setEffectsVolume(0.1f);
    EXPECT_NEAR(channelRms(settledRender(8820), 0) / quarterRms, 1.0, 0.02);
    // Mute silences both.
    facade->playEffect(effect.c_str(), true);
    platform->setMute(true);
    EXPECT_LE(peak(settledRender(4096)), kSilentPeak);
    platform->setMute(false);
    // The music is at a quarter and the effects at a tenth by now, hence a lower floor than for a
    // full-volume effect.
    EXPECT_GT(peak(settledRender(4096)), 1000);
}

TEST_F(AudioMixTest, PauseSilencesMusicAndResumeContinuesWhereItStopped) {
    facade->playBackgroundMusic(music.c_str(), false);
    render(kMixRate / 2);
    facade->pauseBackgroundMusic();
    const double pausedAt = musicTime();
    EXPECT_NEAR(pausedAt, 0.5, 0.01);
    EXPECT_FALSE(facade->isBackgroundMusicPlaying());
    EXPECT_LE(peak(settledRender(4096)), kSilentPeak);
    // The settled render pulled 7168 frames, yet the paused position has not moved.
    EXPECT_DOUBLE_EQ(musicTime(), pausedAt);
    facade->resumeBackgroundMusic();
    EXPECT_TRUE(facade->isBackgroundMusicPlaying());
    // A plain render, because the extra frames of a settled one would add to the 0.1 s expected
    // below.
    const std::vector<int16_t> resumed = render(4410);
    // The first 512 frames are skipped, as the sound may still be ramping up.
    EXPECT_GT(channelRms(resumed, 0, 512), 3000.0);
    EXPECT_NEAR(musicTime(), pausedAt + 0.1, 0.01);
}

TEST_F(AudioMixTest, ADisabledChannelStaysSilent) {
    facade->playBackgroundMusic(music.c_str(), true);
    render(kMixRate / 2);
    // Disabling stops the music at the start; it does not play it again.
    platform->setEnabled(false);
    EXPECT_FALSE(facade->isBackgroundMusicPlaying());
    EXPECT_DOUBLE_EQ(musicTime(), 0.0);
    EXPECT_LE(peak(settledRender(4096)), kSilentPeak);
    // Playing the same file while disabled stays silent too.
    facade->playBackgroundMusic(music.c_str(), true);
    EXPECT_FALSE(facade->isBackgroundMusicPlaying());
    EXPECT_LE(peak(settledRender(4096)), kSilentPeak);
    EXPECT_EQ(facade->playEffect(effect.c_str()), sound::kCDSoundNotPlayed);
    platform->setEnabled(true);
    // Music must be started anew here, which also shows that the calls refused while disabled do
    // not block later ones.
    facade->playBackgroundMusic(music.c_str(), true);
    EXPECT_GT(peak(settledRender(4096)), 1000);
}

TEST_F(AudioMixTest, MusicPlaysWhileEveryEffectSourceIsBusy) {
    // None of the 32 effects is stopped, so the music cannot rely on getting one of their sources.
    for (int i = 0; i < 32; ++i) ASSERT_LT(facade->playEffect(effect.c_str(), true), sound::kCDSoundNotPlayed);
    facade->playBackgroundMusic(music.c_str(), true);
    EXPECT_TRUE(facade->isBackgroundMusicPlaying());
    render(kMixRate / 4);
    // The position moved by the 11025 rendered frames, so the music is really being mixed and not
    // just reported as playing.
    EXPECT_NEAR(musicTime(), 0.25, 0.01);
    EXPECT_TRUE(facade->isBackgroundMusicPlaying());
}
