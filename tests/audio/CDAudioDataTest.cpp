/*
 * Writes small sound files into a temporary directory, decodes them with CDGetOpenALAudioData and
 * compares format, rate and samples with what went in. Lossless input must come back exactly,
 * while lossy input is judged by its tone and loudness. Refused files must leave a null data
 * pointer. The log mute and the decoded size limit outlive a single call, so the tests that change
 * them set them back at the end.
 */
#include "audio/AudioFixtures.h"
#include "stage/audio/linux/CDAudioData.h"
#include "stage/foundation/Log.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace stage::test::audio;
using stage::test::TempDir;
using stage::test::writeFile;

namespace {

// Owns one decoded buffer and frees it when it goes out of scope. It is handed around by
// reference, because a copy would free the same buffer twice.
struct DecodedAudio {
    void* data = nullptr;
    ALsizei size = 0;
    ALenum format = 0;
    ALsizei rate = 0;
    // The decoder's buffer must therefore come from malloc. A refused file leaves null here, which
    // free ignores.
    ~DecodedAudio() { free(data); }
};

// Overwrites the data pointer without freeing an earlier buffer, so pass a fresh DecodedAudio for
// each file.
void decodeAudioFile(const std::string& path, DecodedAudio& out) {
    out.data = sound::CDGetOpenALAudioData(path.c_str(), &out.size, &out.format, &out.rate);
}

// The size is in bytes, two to a sample, so this suits only the 16-bit formats. Check the data
// pointer for null first.
std::vector<int16_t> decodedInt16(const DecodedAudio& d) {
    std::vector<int16_t> out(size_t(d.size) / 2);
    memcpy(out.data(), d.data, out.size() * 2);
    return out;
}

}  // namespace

TEST(CDAudioData, EightBitWaveStaysUnsignedAndUnconverted) {
    TempDir dir;
    std::string samples;
    // Steps of 7 wrap around at 256 and pass through every byte value, so a shift between signed
    // and unsigned samples would show.
    for (int i = 0; i < 400; ++i) samples.push_back(char(i * 7));
    WaveSpec spec;
    spec.channels = 2;
    spec.bits = 8;
    spec.rate = 11025;
    // The upper-case extension must be accepted as well.
    ASSERT_TRUE(writeFile(dir.file("eight.WAV"), waveBytes(spec, samples)));
    DecodedAudio d;
    decodeAudioFile(dir.file("eight.WAV"), d);
    ASSERT_NE(d.data, nullptr);
    EXPECT_EQ(d.format, AL_FORMAT_STEREO8);
    EXPECT_EQ(d.rate, 11025);
    ASSERT_EQ(d.size, 400);
    EXPECT_EQ(memcmp(d.data, samples.data(), 400), 0);
}

TEST(CDAudioData, SixteenBitWaveAndFileWithoutExtensionKeepTheirSamples) {
    TempDir dir;
    const std::vector<int16_t> samples = sineWave(1000, 440.0, 22050, 0.5);
    WaveSpec spec;
    // Both files hold the same bytes, so only the name can make a difference.
    for (const char* name : {"tone.wav", "tone"}) {
        ASSERT_TRUE(writeFile(dir.file(name), waveBytes(spec, int16Bytes(samples))));
        DecodedAudio d;
        decodeAudioFile(dir.file(name), d);
        ASSERT_NE(d.data, nullptr) << name;
        EXPECT_EQ(d.format, AL_FORMAT_MONO16);
        EXPECT_EQ(d.rate, 22050);
        EXPECT_EQ(decodedInt16(d), samples) << name;
    }
}

TEST(CDAudioData, FlacDecodesToTheSameSamples) {
    TempDir dir;
    const std::vector<int16_t> samples = sineWave(3000, 1000.0, 44100, 0.7, 2);
    // widen moves each sample into the upper half of 32 bits, which the library takes as full
    // scale. Storing that as 16-bit FLAC loses nothing, so the result can be compared exactly.
    ASSERT_TRUE(writeSoundFile(dir.file("tone.flac"), SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 44100, widen(samples)));
    DecodedAudio d;
    decodeAudioFile(dir.file("tone.flac"), d);
    ASSERT_NE(d.data, nullptr);
    EXPECT_EQ(d.format, AL_FORMAT_STEREO16);
    EXPECT_EQ(d.rate, 44100);
    EXPECT_EQ(decodedInt16(d), samples);
}

TEST(CDAudioData, TwentyFourBitComesOutAsTheTopSixteenBits) {
    TempDir dir;
    std::vector<int32_t> wide;
    std::vector<int16_t> top;
    for (int i = 0; i < 2000; ++i) {
        // Runs from -4000000 to just under 4000000, inside the 24-bit range, and the product with
        // 4099 stays within 32 bits.
        const int32_t v24 = (i * 4099) % 8000000 - 4000000;
        wide.push_back(v24 * 256);
        // The shift rounds down, also below zero: for i = 1 the value is -3995901, and a 256th of
        // it, about -15608.99, becomes -15609. Cutting toward zero would give -15608.
        top.push_back(int16_t(v24 >> 8));
    }
    for (const auto& [name, format] : {std::pair<const char*, int>{"deep.caf", SF_FORMAT_CAF | SF_FORMAT_PCM_24},
                                       std::pair<const char*, int>{"deep.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24}}) {
        ASSERT_TRUE(writeSoundFile(dir.file(name), format, 1, 32000, wide)) << name;
        DecodedAudio d;
        decodeAudioFile(dir.file(name), d);
        ASSERT_NE(d.data, nullptr) << name;
        EXPECT_EQ(d.format, AL_FORMAT_MONO16) << name;
        EXPECT_EQ(d.rate, 32000) << name;
        EXPECT_EQ(decodedInt16(d), top) << name;
    }
}

// Lossy files keep their rate and channel count, and the tone: its zero crossings.
TEST(CDAudioData, LossyFilesKeepRateChannelsAndTone) {
    TempDir dir;
    const int rate = 44100;
    const std::vector<int16_t> samples = sineWave(rate, 441.0, rate, 0.5, 2);
    struct Case {
        const char* name;
        int format;
    };
    for (const Case& c : {Case{"tone.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS},
                          Case{"tone.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III}}) {
        // Also fails when the sound-file library cannot write the format, as writeSoundFile then
        // returns false.
        ASSERT_TRUE(writeSoundFile(dir.file(c.name), c.format, 2, rate, widen(samples))) << c.name;
        DecodedAudio d;
        decodeAudioFile(dir.file(c.name), d);
        ASSERT_NE(d.data, nullptr) << c.name;
        EXPECT_EQ(d.format, AL_FORMAT_STEREO16) << c.name;
        EXPECT_EQ(d.rate, rate) << c.name;
        const std::vector<int16_t> out = decodedInt16(d);
        // Lossy codecs may change the length a little, so nine tenths of the samples are enough.
        // Both sizes count the two channels together.
        EXPECT_GE(out.size(), samples.size() * 9 / 10) << c.name;
        // 441 Hz over the first 0.8 s: 352 rising crossings, give or take the codec's edges.
        std::vector<int16_t> part(out.begin(), out.begin() + std::min<size_t>(out.size(), size_t(rate * 8 / 10) * 2));
        EXPECT_NEAR(risingCrossings(part, 0), 352, 3) << c.name;
        // A sine at half scale has an RMS of about 11585. The first 4000 frames are left out to
        // pass the codec's start.
        EXPECT_NEAR(channelRms(part, 0, 4000), 0.5 * 32767 / std::sqrt(2.0), 1500.0) << c.name;
    }
}

// Bad input of every kind gives no data and a log line, never a crash.
TEST(CDAudioData, BadFilesGiveNoData) {
    TempDir dir;
    stage::setLogMuted(true);
    std::string noise;
    uint32_t seed = 12345;
    for (int i = 0; i < 4096; ++i) {
        // A fixed seed makes the same noise on every run. The unsigned arithmetic wraps around,
        // and the byte is taken from bit 16 up because the lowest bits of such a generator repeat
        // quickly.
        seed = seed * 1103515245u + 12345u;
        noise.push_back(char(seed >> 16));
    }
    const std::string tone = int16Bytes(sineWave(500, 440.0, 22050, 0.5));
    auto wave = [&](WaveSpec spec, const std::string& samples) { return waveBytes(spec, samples); };
    // Each of these specs departs from a good file in one respect. This one claims 1000000 data
    // bytes, while the tone has 1000.
    WaveSpec claimsTooMuch;
    claimsTooMuch.claimedDataBytes = 1000000;
    WaveSpec deep;
    deep.bits = 24;
    WaveSpec floating;
    floating.tag = 3;
    floating.bits = 32;
    WaveSpec surround;
    surround.channels = 6;
    WaveSpec noRate;
    noRate.rate = 0;
    const std::string good = wave(WaveSpec(), tone);
    struct Case {
        const char* name;
        std::string bytes;
    };
    // The 20 bytes of header.wav end right after the length of the format chunk, before any of its
    // fields. The explicit length of 8 for header.flac keeps the zero bytes, where a plain C
    // string would end at the first one.
    const std::vector<Case> cases = {
        {"empty.wav", ""},
        {"empty.ogg", ""},
        {"header.wav", good.substr(0, 20)},
        {"header.flac", std::string("fLaC\0\0\0\x22", 8)},
        {"claims.wav", wave(claimsTooMuch, tone)},
        {"noise.wav", noise},
        {"noise.ogg", noise},
        {"noise.mp3", noise},
        {"noise.flac", noise},
        {"noise.caf", noise},
        {"deep.wav", wave(deep, tone)},
        {"float.wav", wave(floating, tone)},
        {"surround.wav", wave(surround, tone)},
        {"norate.wav", wave(noRate, tone)},
        {"nodata.wav", wave(WaveSpec(), "")},
        {"missing.wav", std::string()},
    };
    for (const Case& c : cases) {
        // This case is never written to disk, and the name decoded for it belongs to no file.
        const bool missing = std::string(c.name) == "missing.wav";
        if (!missing) {
            ASSERT_TRUE(writeFile(dir.file(c.name), c.bytes));
        }
        DecodedAudio d;
        decodeAudioFile(dir.file(missing ? "not-there.wav" : c.name), d);
        EXPECT_EQ(d.data, nullptr) << c.name;
    }
    // More than two channels through the converting decoder too.
    ASSERT_TRUE(writeSoundFile(dir.file("surround.flac"), SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 3, 22050,
                               std::vector<int32_t>(300, 0)));
    DecodedAudio d;
    // The file itself is well formed, with 100 frames of three channels, so the channel count is
    // what must get it refused.
    decodeAudioFile(dir.file("surround.flac"), d);
    EXPECT_EQ(d.data, nullptr);
    stage::setLogMuted(false);
}

// Decoded sizes are counted in 64 bits and capped: a file past the cap gives no data,
// whichever decoder reads it (the cap is lowered here to keep the files small).
TEST(CDAudioData, FilesPastTheDecodedSizeLimitAreRefused) {
    TempDir dir;
    const std::vector<int16_t> samples = sineWave(40000, 300.0, 22050, 0.5, 2);  // 160,000 bytes
    WaveSpec spec;
    spec.channels = 2;
    ASSERT_TRUE(writeFile(dir.file("big.wav"), waveBytes(spec, int16Bytes(samples))));
    ASSERT_TRUE(writeSoundFile(dir.file("big.flac"), SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 22050, widen(samples)));
    // Kept so that later tests get the old limit back.
    const int64_t before = sound::CDDecodedByteLimit();
    stage::setLogMuted(true);
    // Below, exactly at and above the decoded 160000 bytes: a file that just reaches the limit is
    // still accepted.
    for (const int64_t limit : {int64_t(100000), int64_t(160000), int64_t(170000)}) {
        sound::CDSetDecodedByteLimit(limit);
        for (const char* name : {"big.wav", "big.flac"}) {
            DecodedAudio d;
            decodeAudioFile(dir.file(name), d);
            EXPECT_EQ(d.data != nullptr, limit >= 160000) << name << " " << limit;
            if (d.data) {
                EXPECT_EQ(d.size, 160000) << name;
            }
        }
    }
    stage::setLogMuted(false);
    sound::CDSetDecodedByteLimit(before);
    // With the old value back in place, this checks the default of 256 MiB. It holds as long as no
    // earlier test left another limit behind.
    EXPECT_EQ(sound::CDDecodedByteLimit(), int64_t(256) * 1024 * 1024);
}
