// Software texture decoding: a 1024 x 1024 image of pseudo-random blocks per format.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "stage/platform/ATITCDecoder.h"
#include "stage/platform/ETC1Decoder.h"
#include "stage/platform/S3TCDecoder.h"

namespace {

const int kSide = 1024;

// A xorshift generator with a fixed seed, so runs decode the same bytes and their times compare.
// The seed must not be zero: the shifts would then yield only zeros.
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

// A block covers 4 x 4 pixels, so this is 256 * 256 = 65,536; kSide must stay a multiple of 4.
size_t blockCount() { return size_t(kSide / 4) * size_t(kSide / 4); }

// A stream of the variant in the benchmark's argument (1: 8-byte colour blocks only;
// 3 and 5: an 8-byte alpha block before each colour block) through one decoder.
template <class Flag>
void decodeBlocks(benchmark::State& state, void (*decode)(const uint8_t*, uint8_t*, int, int, Flag)) {
    const auto flag = static_cast<Flag>(state.range(0));
    // 512 KiB of input for variant 1, 1 MiB for 3 and 5.
    const auto blocks = randomBlocks(blockCount() * (state.range(0) == 1 ? 8 : 16));
    std::vector<uint8_t> out(size_t(kSide) * kSide * 4);
    for (auto _ : state) {
        decode(blocks.data(), out.data(), kSide, kSide, flag);
        benchmark::DoNotOptimize(out.data());
    }
    // Items are pixels. The cast comes first because 2,048 iterations of 1,048,576 pixels already
    // overflow a 32-bit int.
    state.SetItemsProcessed(int64_t(state.iterations()) * kSide * kSide);
}

// Flag is deduced from the decoder's last parameter.
void BM_S3TC(benchmark::State& state) { decodeBlocks(state, stage::s3tc_decode); }
BENCHMARK(BM_S3TC)->Arg(1)->Arg(3)->Arg(5)->Unit(benchmark::kMillisecond);

void BM_ATITC(benchmark::State& state) { decodeBlocks(state, stage::atitc_decode); }
BENCHMARK(BM_ATITC)->Arg(1)->Arg(3)->Arg(5)->Unit(benchmark::kMillisecond);

void BM_ETC1(benchmark::State& state) {
    const auto blocks = randomBlocks(blockCount() * 8);
    std::vector<uint8_t> out(size_t(kSide) * kSide * 3);
    for (auto _ : state) {
        // Three bytes a pixel and 3,072 a row, without padding, which is what out has room for.
        stage::etc1_decode_image(blocks.data(), out.data(), kSide, kSide, 3, kSide * 3);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSide * kSide);
}
BENCHMARK(BM_ETC1)->Unit(benchmark::kMillisecond);

}  // namespace
