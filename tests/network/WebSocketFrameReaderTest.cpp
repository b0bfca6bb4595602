// The client's reading of server frames: pieces of any size, fragmentation, control frames,
// and every frame a client must refuse, each with the close code it fails with.
#include "stage/network/WebSocketFrameReader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using stage::network::WebSocketFrameReader;

namespace {

using Bytes = std::vector<unsigned char>;

// A frame as a server writes it (masked only when asked, which no server may do).
Bytes frame(int opcode, const std::string& payload, bool fin = true, int rsv = 0, bool masked = false) {
    Bytes out{static_cast<unsigned char>((fin ? 0x80 : 0) | rsv | opcode)};
    const size_t n = payload.size();
    const unsigned char mask = masked ? 0x80 : 0;
    if (n < 126) {
        out.push_back(static_cast<unsigned char>(mask | n));
    } else if (n < 65536) {
        out.push_back(mask | 126);
        out.push_back(static_cast<unsigned char>(n >> 8));
        out.push_back(static_cast<unsigned char>(n));
    } else {
        out.push_back(mask | 127);
        for (int shift = 56; shift >= 0; shift -= 8) out.push_back(static_cast<unsigned char>(uint64_t{n} >> shift));
    }
    if (masked) out.insert(out.end(), {0, 0, 0, 0});
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Joins data pieces into frames ("t:" text, "b:" binary) and lists control frames.
struct Recorder : WebSocketFrameReader::Handler {
    void onDataPiece(bool binary, const unsigned char* bytes, size_t length, uint64_t remaining) override {
        current.append(reinterpret_cast<const char*>(bytes), length);
        if (remaining == 0) {
            events.push_back(std::string(binary ? "b:" : "t:") + current);
            current.clear();
        }
    }
    void onControlFrame(int opcode, const unsigned char* payload, size_t length) override {
        events.push_back("c" + std::to_string(opcode) + ":" + std::string(reinterpret_cast<const char*>(payload), length));
    }
    std::vector<std::string> events;
    std::string current;
};

// Feeds the bytes in pieces of `step` (0: all at once).
uint16_t feedInPieces(WebSocketFrameReader& reader, const Bytes& bytes, size_t step, Recorder& recorder) {
    if (step == 0) return reader.feed(bytes.data(), bytes.size(), recorder);
    uint16_t code = 0;
    for (size_t i = 0; i < bytes.size() && code == 0; i += step)
        code = reader.feed(bytes.data() + i, std::min(step, bytes.size() - i), recorder);
    return code;
}

TEST(WebSocketFrameReader, ReadsFramesFromPiecesOfAnySize) {
    const std::string big(70000, 'x');
    const Bytes stream = frame(1, "one") + frame(2, std::string("\0\xff", 2)) + frame(1, "abc", false) +
                         frame(9, "ping") + frame(0, "def") + frame(1, "") + frame(2, big) + frame(8, "\x03\xe8");
    for (size_t step : {size_t{0}, size_t{1}, size_t{2}, size_t{7}, size_t{4096}}) {
        SCOPED_TRACE(step);
        WebSocketFrameReader reader(1 << 20);
        Recorder recorder;
        EXPECT_EQ(feedInPieces(reader, stream, step, recorder), 0);
        const std::vector<std::string> expected = {"t:one", std::string("b:\0\xff", 4), "t:abc", "c9:ping", "t:def", "t:",
                                                   "b:" + big, "c8:\x03\xe8"};
        EXPECT_EQ(recorder.events, expected);
    }
}

TEST(WebSocketFrameReader, FramesAClientMustRefuseFailWithTheirCode) {
    struct Case {
        const char* what;
        Bytes bytes;
        uint16_t code;
        std::vector<std::string> delivered = {"t:before"};  // what came before the fault
    };
    const Case cases[] = {
        {"masked", frame(1, "masked", true, 0, true), WebSocketFrameReader::PROTOCOL_ERROR},
        {"masked control", frame(9, "p", true, 0, true), WebSocketFrameReader::PROTOCOL_ERROR},
        {"reserved bit", frame(1, "r", true, 0x40), WebSocketFrameReader::PROTOCOL_ERROR},
        {"reserved opcode 3", frame(3, "r"), WebSocketFrameReader::PROTOCOL_ERROR},
        {"reserved opcode 11", frame(11, "r"), WebSocketFrameReader::PROTOCOL_ERROR},
        {"lone continuation", frame(0, "lost"), WebSocketFrameReader::PROTOCOL_ERROR},
        {"message inside a fragmented one", frame(1, "a", false) + frame(2, "b"), WebSocketFrameReader::PROTOCOL_ERROR,
         {"t:before", "t:a"}},
        {"fragmented ping", frame(9, "p", false), WebSocketFrameReader::PROTOCOL_ERROR},
        {"ping of 126 bytes", frame(9, std::string(126, 'p')), WebSocketFrameReader::PROTOCOL_ERROR},
        {"length with its top bit", Bytes{0x82, 127, 0x80, 0, 0, 0, 0, 0, 0, 1}, WebSocketFrameReader::PROTOCOL_ERROR},
        {"past the cap", frame(2, std::string(1025, 'x')), WebSocketFrameReader::MESSAGE_TOO_BIG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (size_t step : {size_t{0}, size_t{1}}) {
            WebSocketFrameReader reader(1024);
            Recorder recorder;
            // A good frame first, then the fault, then a good frame that is never read.
            const Bytes stream = frame(1, "before") + c.bytes + frame(1, "after");
            EXPECT_EQ(feedInPieces(reader, stream, step, recorder), c.code);
            EXPECT_EQ(reader.failure(), c.code);
            EXPECT_FALSE(reader.failureReason().empty());
            EXPECT_EQ(recorder.events, c.delivered);
            const Bytes more = frame(1, "later");
            EXPECT_EQ(reader.feed(more.data(), more.size(), recorder), c.code);
            EXPECT_EQ(recorder.events, c.delivered);
        }
    }
}

TEST(WebSocketFrameReader, AFrameAtTheCapAndEmptyControlFramesAreRead) {
    WebSocketFrameReader reader(1024);
    Recorder recorder;
    const Bytes stream = frame(2, std::string(1024, 'y')) + frame(10, "") + frame(8, "") + frame(9, std::string(125, 'p'));
    EXPECT_EQ(reader.feed(stream.data(), stream.size(), recorder), 0);
    ASSERT_EQ(recorder.events.size(), 4u);
    EXPECT_EQ(recorder.events[0].size(), 2u + 1024u);
    EXPECT_EQ(recorder.events[1], "c10:");
    EXPECT_EQ(recorder.events[2], "c8:");
    EXPECT_EQ(recorder.events[3], "c9:" + std::string(125, 'p'));
}

}  // namespace
