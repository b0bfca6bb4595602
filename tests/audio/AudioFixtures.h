#pragma once
// Sound files the audio tests make for themselves: plain wave files written byte by byte
// (so that broken headers can be made too), other formats through the sound-file library,
// and measures of rendered audio.
#include "support/TempDir.h"

#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace stage::test::audio {

inline void putLE(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(char((value >> (8 * i)) & 0xFF));
}

struct WaveSpec {
    unsigned tag = 1;
    unsigned channels = 1;
    uint32_t rate = 22050;
    unsigned bits = 16;
    // The data chunk's claimed size; -1 takes the real one.
    int64_t claimedDataBytes = -1;
};

// A RIFF wave file around the given sample bytes.
inline std::string waveBytes(const WaveSpec& spec, const std::string& samples) {
    std::string fmt;
    putLE(fmt, spec.tag, 2);
    putLE(fmt, spec.channels, 2);
    putLE(fmt, spec.rate, 4);
    const unsigned block = spec.channels * spec.bits / 8;
    putLE(fmt, spec.rate * block, 4);
    putLE(fmt, block, 2);
    putLE(fmt, spec.bits, 2);
    std::string out = "RIFF";
    const uint32_t dataBytes = spec.claimedDataBytes < 0 ? uint32_t(samples.size()) : uint32_t(spec.claimedDataBytes);
    putLE(out, uint32_t(4 + 8 + fmt.size() + 8 + samples.size()), 4);
    out += "WAVEfmt ";
    putLE(out, uint32_t(fmt.size()), 4);
    out += fmt;
    out += "data";
    putLE(out, dataBytes, 4);
    out += samples;
    return out;
}

inline std::string int16Bytes(const std::vector<int16_t>& samples) {
    std::string out;
    for (int16_t s : samples) putLE(out, uint16_t(s), 2);
    return out;
}

// A square wave of `period` frames, interleaved over `channels`.
inline std::vector<int16_t> squareWave(int frames, int period, int16_t amplitude, int channels = 1) {
    std::vector<int16_t> out;
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) out.push_back((i % period) < period / 2 ? amplitude : int16_t(-amplitude));
    return out;
}

inline std::vector<int16_t> sineWave(int frames, double hertz, int rate, double amplitude, int channels = 1) {
    std::vector<int16_t> out;
    for (int i = 0; i < frames; ++i) {
        const auto v = int16_t(std::lround(amplitude * 32767.0 * std::sin(2.0 * M_PI * hertz * i / rate)));
        for (int c = 0; c < channels; ++c) out.push_back(v);
    }
    return out;
}

// Writes 32-bit samples (full scale) through the sound-file library in the given format.
inline bool writeSoundFile(const std::string& path, int format, int channels, int rate,
                           const std::vector<int32_t>& samples) {
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = rate;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) return false;
    const sf_count_t frames = sf_count_t(samples.size()) / channels;
    const bool ok = sf_writef_int(file, samples.data(), frames) == frames;
    sf_close(file);
    return ok;
}

inline std::vector<int32_t> widen(const std::vector<int16_t>& samples) {
    std::vector<int32_t> out;
    for (int16_t s : samples) out.push_back(int32_t(s) * 65536);
    return out;
}

// Root mean square of one channel of interleaved stereo.
inline double channelRms(const std::vector<int16_t>& stereo, int channel, size_t skipFrames = 0) {
    double sum = 0.0;
    size_t n = 0;
    for (size_t i = skipFrames; i * 2 + size_t(channel) < stereo.size(); ++i) {
        const double v = stereo[i * 2 + size_t(channel)];
        sum += v * v;
        ++n;
    }
    return n ? std::sqrt(sum / double(n)) : 0.0;
}

inline int peak(const std::vector<int16_t>& samples) {
    int most = 0;
    for (int16_t s : samples) most = std::max(most, std::abs(int(s)));
    return most;
}

// Rising zero crossings of one channel of interleaved stereo.
inline int risingCrossings(const std::vector<int16_t>& stereo, int channel) {
    int count = 0;
    for (size_t i = 1; i * 2 + size_t(channel) < stereo.size(); ++i)
        if (stereo[(i - 1) * 2 + size_t(channel)] < 0 && stereo[i * 2 + size_t(channel)] >= 0) ++count;
    return count;
}

}  // namespace stage::test::audio
