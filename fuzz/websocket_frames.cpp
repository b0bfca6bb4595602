// The client's reading of server frames, from arbitrary bytes in arbitrary pieces.
#include "stage/network/WebSocketFrameReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

struct Sink : stage::network::WebSocketFrameReader::Handler {
    void onDataPiece(bool, const unsigned char* bytes, size_t length, uint64_t remaining) override {
        // Every piece lies inside the frame the cap allows.
        if (length > kCap || remaining > kCap || (length > 0 && bytes == nullptr)) std::abort();
        frame += length;
        if (frame > kCap) std::abort();
        if (remaining == 0) frame = 0;
    }
    void onControlFrame(int opcode, const unsigned char*, size_t length) override {
        if (length > 125 || (opcode != 8 && opcode != 9 && opcode != 10)) std::abort();
    }
    static constexpr size_t kCap = 4096;
    size_t frame = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte picks the piece size the bytes arrive in.
    const size_t step = data[0] % 16 + 1;
    stage::network::WebSocketFrameReader reader(Sink::kCap);
    Sink sink;
    for (size_t i = 1; i < size; i += step) {
        const uint16_t code = reader.feed(data + i, size - i < step ? size - i : step, sink);
        if (code != 0 && code != 1002 && code != 1009) std::abort();
        if (code != 0) break;
    }
    return 0;
}
