#pragma once
// An effect engine on OpenAL's null output (or a loopback device) with a few loaded
// effects, for the engine's tests.
#include "audio/AudioFixtures.h"
#include "stage/audio/linux/CDSoundEngine.h"
#include "stage/foundation/AutoreleasePool.h"

#include <gtest/gtest.h>

namespace stage::test::audio {

// A looping-length square wave (mono 16-bit, 22050 Hz) written as a wave file.
inline std::string writeSquareEffect(const TempDir& dir, const std::string& name, int frames = 22050,
                                     int period = 50) {
    const std::string path = dir.file(name);
    WaveSpec spec;
    writeFile(path, waveBytes(spec, int16Bytes(squareWave(frames, period, 12000))));
    return path;
}

class EngineFixture : public ::testing::Test {
protected:
    void SetUp() override {
        engine = new sound::CDSoundEngine();
        ASSERT_TRUE(engine->init());
        ASSERT_TRUE(engine->functioning());
        effect = writeSquareEffect(dir, "square.wav");
        ASSERT_TRUE(engine->loadBuffer(0, effect));
    }
    void TearDown() override {
        PoolManager::getInstance()->getCurrentPool()->clear();
        engine->release();
    }

    TempDir dir;
    sound::CDSoundEngine* engine = nullptr;
    std::string effect;
};

}  // namespace stage::test::audio
