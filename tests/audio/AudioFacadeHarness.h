#pragma once
// The audio facade on a loopback device: tests hear its mix by rendering it.
#include "audio/AudioEngineHarness.h"
#include "stage/audio/SimpleAudioEngine.h"
#include "stage/audio/linux/CDAudioManager.h"
#include "stage/audio/linux/MusicPlayer.h"
#include "stage/audio/linux/SimpleAudioEnginePlatform.h"

namespace stage::test::audio {

constexpr int kMixRate = 44100;

class AudioFacadeFixture : public ::testing::Test {
protected:
    void SetUp() override {
        sound::CDSoundEngine::useLoopbackDevice(kMixRate);
        facade = sound::SimpleAudioEngine::getInstance();
        platform = sound::SimpleAudioEnginePlatform::sharedEngine();
        engine = platform->soundEngine();
        manager = platform->audioManager();
        ASSERT_TRUE(engine->functioning());
        effect = writeSquareEffect(dir, "square.wav");
        music = writeMusic("music.wav", 3 * kMixRate);
    }
    void TearDown() override {
        sound::SimpleAudioEngine::end();
        sound::CDSoundEngine::useLoopbackDevice(0);
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    // A steady 441 Hz stereo tone at 0.4 of full scale.
    std::string writeMusic(const std::string& name, int frames) {
        const std::string path = dir.file(name);
        WaveSpec spec;
        spec.channels = 2;
        spec.rate = kMixRate;
        writeFile(path, waveBytes(spec, int16Bytes(sineWave(frames, 441.0, kMixRate, 0.4, 2))));
        return path;
    }

    std::vector<int16_t> render(int frames) {
        std::vector<int16_t> out(size_t(frames) * 2);
        EXPECT_EQ(engine->renderLoopback(out.data(), frames), frames);
        return out;
    }
    // The mix after a settling render: gain changes and stops ramp over a render or two.
    std::vector<int16_t> settledRender(int frames) {
        for (int i = 0; i < 3; ++i) render(1024);
        return render(frames);
    }
    double musicTime() const {
        sound::MusicPlayer* player = manager->backgroundMusic()->audioSourcePlayer();
        return player ? player->currentTime() : -1.0;
    }

    TempDir dir;
    sound::SimpleAudioEngine* facade = nullptr;
    sound::SimpleAudioEnginePlatform* platform = nullptr;
    sound::CDSoundEngine* engine = nullptr;
    sound::CDAudioManager* manager = nullptr;
    std::string effect;
    std::string music;
};

// Below this peak the mix counts as silent (the output's dither stays under it).
constexpr int kSilentPeak = 8;

}  // namespace stage::test::audio
