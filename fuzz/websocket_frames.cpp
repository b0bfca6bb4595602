// The client's reading of server frames, from arbitrary bytes in arbitrary pieces: frames
// joined into messages, text and close frames checked.
#include "stage/foundation/UTFConvert.h"
#include "stage/network/WebSocketFrameReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

using stage::network::WebSocketFrameReader;

struct Sink : WebSocketFrameReader::Handler {
    uint16_t onMessageGrowing(uint64_t bytes) override {
        // Asked before the bytes are kept, never past the cap, never shrinking in a message.
        if (bytes > kCap || bytes < announced) std::abort();
        announced = bytes;
        // Now and then the receiver has no room: the reading stops with its code.
        return refuseAt != 0 && bytes >= refuseAt ? WebSocketFrameReader::POLICY_VIOLATION : 0;
    }
    void onMessage(bool binary, std::vector<unsigned char>& bytes) override {
        if (bytes.size() > kCap || bytes.size() != announced) std::abort();
        announced = 0;
        if (!binary && !bytes.empty()) {
            // Checked against the foundation's converter, a reading of its own.
            const UTF8* from = bytes.data();
            if (!isLegalUTF8String(&from, bytes.data() + bytes.size())) std::abort();
        }
    }
    void onControlFrame(int opcode, const unsigned char* payload, size_t length) override {
        if (length > 125 || (opcode != 8 && opcode != 9 && opcode != 10)) std::abort();
        if (opcode == 8 && length > 0) {
            if (length == 1) std::abort();
            const unsigned int code = (static_cast<unsigned int>(payload[0]) << 8) | payload[1];
            if (!WebSocketFrameReader::isValidCloseCode(code)) std::abort();
            const UTF8* from = payload + 2;
            if (!isLegalUTF8String(&from, payload + length)) std::abort();
        }
    }
    static constexpr size_t kCap = 4096;
    uint64_t announced = 0;
    uint64_t refuseAt = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte picks the piece size the bytes arrive in, and whether the receiver
    // runs out of room (at 1 to 7 times 512 bytes).
    const size_t step = data[0] % 16 + 1;
    WebSocketFrameReader reader(Sink::kCap);
    Sink sink;
    sink.refuseAt = (data[0] >> 4) % 8 * 512;
    for (size_t i = 1; i < size; i += step) {
        const uint16_t code = reader.feed(data + i, size - i < step ? size - i : step, sink);
        if (code != 0 && code != 1002 && code != 1007 && code != 1008 && code != 1009) std::abort();
        if (code != 0) {
            if (reader.pendingMessageBytes() != 0) std::abort();  // nothing kept after a fault
            break;
        }
    }
    return 0;
}
