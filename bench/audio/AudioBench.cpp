// Audio decoding against the sound-file library's own converter, and the cost of one
// effect play. The benchmark makes a 60-second stereo 44.1 kHz tone as Ogg Vorbis and as
// MP3, decodes each with the engine's decoder and times `sndfile-convert -pcm16` on the
// same file; the line of each format carries ratio = our time / the converter's time.
// Effects play on OpenAL's null output.
#include "stage/audio/SimpleAudioEngine.h"
#include "stage/audio/linux/CDAudioData.h"
#include "stage/foundation/AutoreleasePool.h"
#include "stage/foundation/Log.h"

#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using Clock = std::chrono::steady_clock;

namespace {

constexpr int kBenchRate = 44100;
constexpr int kBenchSeconds = 60;

const std::string& benchFolder() {
    static const std::string folder = [] {
        char path[] = "/tmp/stage-audio-bench-XXXXXX";
        if (!mkdtemp(path)) std::abort();
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(benchFolder(), ignored);
        });
        return std::string(path);
    }();
    return folder;
}

// A minute of a chord that moves, so the encoders have real work.
std::string writeBenchMusic(const char* name, int format) {
    const std::string path = benchFolder() + "/" + name;
    SF_INFO info{};
    info.channels = 2;
    info.samplerate = kBenchRate;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) std::abort();
    std::vector<short> block(size_t(kBenchRate) * 2);
    for (int second = 0; second < kBenchSeconds; ++second) {
        for (int i = 0; i < kBenchRate; ++i) {
            const double t = double(second * kBenchRate + i) / kBenchRate;
            const double v = 0.3 * std::sin(2 * M_PI * (220 + second) * t) + 0.2 * std::sin(2 * M_PI * 331 * t) +
                             0.1 * std::sin(2 * M_PI * (440 + 3 * second) * t);
            block[size_t(i) * 2] = short(v * 32767);
            block[size_t(i) * 2 + 1] = short(v * 0.8 * 32767);
        }
        sf_writef_short(file, block.data(), kBenchRate);
    }
    sf_close(file);
    return path;
}

double referenceSeconds(const std::string& input) {
    const std::string output = benchFolder() + "/reference.wav";
    const std::string command = "sndfile-convert -pcm16 '" + input + "' '" + output + "'";
    const int runs = 3;
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        const Clock::time_point start = Clock::now();
        if (std::system(command.c_str()) != 0) return 0.0;
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
        std::remove(output.c_str());
    }
    return best;
}

void benchDecode(benchmark::State& state, const char* name, int format) {
    const std::string path = writeBenchMusic(name, format);
    double best = 1e9;
    for (auto _ : state) {
        ALsizei size = 0;
        ALenum alFormat = 0;
        ALsizei rate = 0;
        const Clock::time_point start = Clock::now();
        void* data = sound::CDGetOpenALAudioData(path.c_str(), &size, &alFormat, &rate);
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
        if (!data || rate != kBenchRate) state.SkipWithError("the file did not decode");
        std::free(data);
    }
    const double reference = referenceSeconds(path);
    state.counters["decode_ms"] = best * 1000.0;
    state.counters["reference_ms"] = reference * 1000.0;
    state.counters["ratio"] = reference > 0.0 ? best / reference : 0.0;
}

void BM_DecodeOggVorbis60s(benchmark::State& state) {
    benchDecode(state, "minute.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS);
}
BENCHMARK(BM_DecodeOggVorbis60s)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_DecodeMp360s(benchmark::State& state) {
    benchDecode(state, "minute.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III);
}
BENCHMARK(BM_DecodeMp360s)->Unit(benchmark::kMillisecond)->Iterations(5);

// One playEffect of a loaded effect: the facade, the buffer manager's lookup and a few
// OpenAL calls on a pooled source.
void BM_PlayEffect(benchmark::State& state) {
    setenv("ALSOFT_DRIVERS", "null", 0);
    stage::setLogMuted(true);
    const std::string path = benchFolder() + "/effect.wav";
    {
        SF_INFO info{};
        info.channels = 1;
        info.samplerate = 22050;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
        std::vector<short> samples(4410);
        for (size_t i = 0; i < samples.size(); ++i) samples[i] = (i / 25) % 2 ? 8000 : -8000;
        sf_writef_short(file, samples.data(), sf_count_t(samples.size()));
        sf_close(file);
    }
    sound::SimpleAudioEngine* audio = sound::SimpleAudioEngine::getInstance();
    audio->preloadEffect(path.c_str());
    for (auto _ : state) benchmark::DoNotOptimize(audio->playEffect(path.c_str()));
    audio->stopAllEffects();
    sound::SimpleAudioEngine::end();
    stage::PoolManager::getInstance()->getCurrentPool()->clear();
}
BENCHMARK(BM_PlayEffect);

}  // namespace
