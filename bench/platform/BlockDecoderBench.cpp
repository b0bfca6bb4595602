// Software texture decoding: a 1024 x 1024 image of pseudo-random blocks per format.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "stage/platform/ATITCDecoder.h"
#include "stage/platform/ETC1Decoder.h"
#include "stage/platform/S3TCDecoder.h"

namespace {

const int kSide = 1024;

std::vector<uint8_t> randomBlocks(size_t bytes) {
    std::vector<uint8_t> v(bytes);
    uint32_t x = 0x12345678u;
    for (uint8_t& b : v) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = uint8_t(x);
    }
    return v;
}

size_t blockCount() { return size_t(kSide / 4) * size_t(kSide / 4); }

void BM_S3TC(benchmark::State& state) {
    const auto flag = static_cast<stage::S3TCDecodeFlag>(state.range(0));
    const auto blocks = randomBlocks(blockCount() * (flag == stage::S3TCDecodeFlag::DXT1 ? 8 : 16));
    std::vector<uint8_t> out(size_t(kSide) * kSide * 4);
    for (auto _ : state) {
        stage::s3tc_decode(blocks.data(), out.data(), kSide, kSide, flag);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSide * kSide);
}
BENCHMARK(BM_S3TC)->Arg(1)->Arg(3)->Arg(5)->Unit(benchmark::kMillisecond);

void BM_ATITC(benchmark::State& state) {
    const auto flag = static_cast<stage::ATITCDecodeFlag>(state.range(0));
    const auto blocks = randomBlocks(blockCount() * (flag == stage::ATITCDecodeFlag::ATC_RGB ? 8 : 16));
    std::vector<uint8_t> out(size_t(kSide) * kSide * 4);
    for (auto _ : state) {
        stage::atitc_decode(blocks.data(), out.data(), kSide, kSide, flag);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSide * kSide);
}
BENCHMARK(BM_ATITC)->Arg(1)->Arg(3)->Arg(5)->Unit(benchmark::kMillisecond);

void BM_ETC1(benchmark::State& state) {
    const auto blocks = randomBlocks(blockCount() * 8);
    std::vector<uint8_t> out(size_t(kSide) * kSide * 3);
    for (auto _ : state) {
        stage::etc1_decode_image(blocks.data(), out.data(), kSide, kSide, 3, kSide * 3);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSide * kSide);
}
BENCHMARK(BM_ETC1)->Unit(benchmark::kMillisecond);

}  // namespace
