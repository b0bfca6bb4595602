// The client's reading of server frames: pieces of any size, messages joined from their
// frames, control frames between them, and every frame a client must refuse, each with the
// close code it fails with.
#include "stage/network/WebSocketFrameReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

using stage::network::WebSocketFrameReader;

namespace {

using Bytes = std::vector<unsigned char>;

// A frame as a server writes it (masked only when asked, which no server may do).
Bytes frame(int opcode, const std::string& payload, bool fin = true, int rsv = 0, bool masked = false) {
    // The first byte carries the fin bit, the reserved bits and the opcode; rsv is passed already
    // in its place, so 0x40 sets the highest reserved bit. An unfinished text frame starts with
    // 0x01, a whole ping with 0x89.
    Bytes out{static_cast<unsigned char>((fin ? 0x80 : 0) | rsv | opcode)};
    const size_t n = payload.size();
    const unsigned char mask = masked ? 0x80 : 0;
    // The shortest length form that fits is used, high byte first. A payload of 1000 gives 126,
    // 0x03, 0xe8, so its header is four bytes long, which TextFailsAtItsFirstInvalidByte counts on
    // when it cuts a frame short.
    if (n < 126) {
        out.push_back(static_cast<unsigned char>(mask | n));
    } else if (n < 65536) {
        out.push_back(mask | 126);
        out.push_back(static_cast<unsigned char>(n >> 8));
        out.push_back(static_cast<unsigned char>(n));
    } else {
        out.push_back(mask | 127);
        // Widened to 64 bits first, because a shift by 56 is undefined on a narrower size_t. A
        // length of 70000 ends in the bytes 0x01, 0x11, 0x70 after five zeros.
        for (int shift = 56; shift >= 0; shift -= 8) out.push_back(static_cast<unsigned char>(uint64_t{n} >> shift));
    }
    if (masked) out.insert(out.end(), {0, 0, 0, 0});
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

// The left side is taken by value, so in a long chain of frames the growing buffer is passed along
// and appended to, not copied at each step.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Lists messages ("t:" text, "b:" binary) and control frames ("c<opcode>:") as they come,
// and the sizes the reader announced for the message being read.
struct Recorder : WebSocketFrameReader::Handler {
    // The size is noted before the answer is given, so a refused size is listed too. Any result
    // but 0 stops the reader, which then fails with that very code.
    uint16_t onMessageGrowing(uint64_t bytes) override {
        grown.push_back(bytes);
        return bytes > room ? WebSocketFrameReader::POLICY_VIOLATION : 0;
    }
    void onMessage(bool binary, std::vector<unsigned char>& bytes) override {
        events.push_back(std::string(binary ? "b:" : "t:") + std::string(bytes.begin(), bytes.end()));
    }
    // Built from pointer and length: a payload may hold NUL bytes, as a close code can, and an
    // empty one must still leave its "c10:" entry.
    void onControlFrame(int opcode, const unsigned char* payload, size_t length) override {
        events.push_back("c" + std::to_string(opcode) + ":" + std::string(reinterpret_cast<const char*>(payload), length));
    }
    std::vector<std::string> events;
    std::vector<uint64_t> grown;
    // No size is greater than this default, so a test that leaves it alone never refuses a
    // message.
    uint64_t room = UINT64_MAX;
};

// High byte first, both bytes written even when they are zero: 1000 becomes 0x03 0xe8, and code 0
// becomes two NUL bytes, not an empty payload.
std::string closePayload(unsigned int code, const std::string& reason = "") {
    return std::string{static_cast<char>(code >> 8), static_cast<char>(code & 0xff)} + reason;
}

// Feeds the bytes in pieces of `step` (0: all at once).
uint16_t feedInPieces(WebSocketFrameReader& reader, const Bytes& bytes, size_t step, Recorder& recorder) {
    // Handled apart because a loop with step 0 would never advance.
    if (step == 0) return reader.feed(bytes.data(), bytes.size(), recorder);
    uint16_t code = 0;
    // Stops at the first code that is not 0, so the caller gets the failure itself and not the
    // answer to a later piece. The last piece may be shorter than the step.
    for (size_t i = 0; i < bytes.size() && code == 0; i += step)
        code = reader.feed(bytes.data() + i, std::min(step, bytes.size() - i), recorder);
    return code;
}

TEST(WebSocketFrameReader, JoinsTheFramesOfAMessageFromPiecesOfAnySize) {
    const std::string big(70000, 'x');
    const std::string snowman = "\xe2\x98\x83";
    // The ping and the pong stand between the fragments of "abcdefghi", which must still join. The
    // three bytes of the snowman come in a frame each, so the UTF-8 check has to carry its state
    // from frame to frame.
    const Bytes stream = frame(1, "one") + frame(2, std::string("\0\xff", 2)) + frame(1, "abc", false) +
                         frame(9, "ping") + frame(0, "def", false) + frame(10, "") + frame(0, "ghi") + frame(1, "") +
                         frame(2, "", false) + frame(0, "") + frame(2, big.substr(0, 30000), false) +
                         frame(0, big.substr(30000)) + frame(1, snowman.substr(0, 1), false) +
                         frame(0, snowman.substr(1, 1), false) + frame(0, snowman.substr(2)) + frame(8, "\x03\xe8");
    // Single bytes split every header and extended length; 4096 cuts only through the large
    // payloads and whatever happens to lie at its borders. The result may not depend on the step.
    for (size_t step : {size_t{0}, size_t{1}, size_t{2}, size_t{7}, size_t{4096}}) {
        SCOPED_TRACE(step);
        WebSocketFrameReader reader(1 << 20);
        Recorder recorder;
        EXPECT_EQ(feedInPieces(reader, stream, step, recorder), 0);
        // Control frames are handed over as they come, in the middle of a message.
        const std::vector<std::string> expected = {"t:one",        std::string("b:\0\xff", 4),
                                                   "c9:ping",      "c10:",
                                                   "t:abcdefghi",  "t:",
                                                   "b:",           "b:" + big,
                                                   "t:" + snowman, "c8:\x03\xe8"};
        EXPECT_EQ(recorder.events, expected);
        EXPECT_EQ(reader.pendingMessageBytes(), 0u);
        // Each frame of a message tells the size the message will have.
        const std::vector<uint64_t> grown = {3, 2, 3, 6, 9, 0, 0, 0, 30000, 70000, 1, 2, 3};
        EXPECT_EQ(recorder.grown, grown);
    }
}

TEST(WebSocketFrameReader, FramesAClientMustRefuseFailWithTheirCode) {
    struct Case {
        const char* what;
        Bytes bytes;
        uint16_t code;
        std::vector<std::string> delivered = {"t:before"};  // what came before the fault
    };
    // The readers below have a cap of 1024. One frame of 1025 bytes passes it, and so do 1000 +
    // 25, where the second frame is not the last: the cap counts the joined size and does not wait
    // for the message to end. The literal "\xff" "abc" is split because a, b and c are hex digits
    // and would be taken into the escape.
    const Case cases[] = {
        {"masked", frame(1, "masked", true, 0, true), WebSocketFrameReader::PROTOCOL_ERROR},
        {"masked control", frame(9, "p", true, 0, true), WebSocketFrameReader::PROTOCOL_ERROR},
        {"reserved bit", frame(1, "r", true, 0x40), WebSocketFrameReader::PROTOCOL_ERROR},
        {"reserved opcode 3", frame(3, "r"), WebSocketFrameReader::PROTOCOL_ERROR},
        {"reserved opcode 11", frame(11, "r"), WebSocketFrameReader::PROTOCOL_ERROR},
        {"lone continuation", frame(0, "lost"), WebSocketFrameReader::PROTOCOL_ERROR},
        {"message inside a fragmented one", frame(1, "a", false) + frame(2, "b"),
         WebSocketFrameReader::PROTOCOL_ERROR},
        {"fragmented ping", frame(9, "p", false), WebSocketFrameReader::PROTOCOL_ERROR},
        {"ping of 126 bytes", frame(9, std::string(126, 'p')), WebSocketFrameReader::PROTOCOL_ERROR},
        {"length with its top bit", Bytes{0x82, 127, 0x80, 0, 0, 0, 0, 0, 0, 1}, WebSocketFrameReader::PROTOCOL_ERROR},
        {"past the cap", frame(2, std::string(1025, 'x')), WebSocketFrameReader::MESSAGE_TOO_BIG},
        {"fragments past the cap", frame(2, std::string(1000, 'x'), false) + frame(0, std::string(25, 'x'), false),
         WebSocketFrameReader::MESSAGE_TOO_BIG},
        {"text not UTF-8 at its start", frame(1, "\xff" "abc"), WebSocketFrameReader::INVALID_PAYLOAD},
        {"text not UTF-8 in a middle fragment", frame(1, "ab", false) + frame(0, "\xc0\xaf", false) + frame(0, "cd"),
         WebSocketFrameReader::INVALID_PAYLOAD},
        {"text not UTF-8 in its last fragment", frame(1, "ab", false) + frame(0, "c\xed\xa0\x80"),
         WebSocketFrameReader::INVALID_PAYLOAD},
        {"text ending inside a character", frame(1, "ab\xe2\x82"), WebSocketFrameReader::INVALID_PAYLOAD},
        {"close of one byte", frame(8, "\x03"), WebSocketFrameReader::PROTOCOL_ERROR},
        {"close code 1005", frame(8, closePayload(1005)), WebSocketFrameReader::PROTOCOL_ERROR},
        {"close reason not UTF-8", frame(8, closePayload(1000, "ok\xff")), WebSocketFrameReader::INVALID_PAYLOAD},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Fed at once, the fault and the good frame behind it are in the same call, so the reader
        // itself must stop between them. Byte by byte, feedInPieces stops feeding.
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
            // A failure is final: even a well-formed frame gets the old code back and reaches no
            // handler.
            EXPECT_EQ(reader.feed(more.data(), more.size(), recorder), c.code);
            EXPECT_EQ(recorder.events, c.delivered);
        }
    }
}

TEST(WebSocketFrameReader, AMessageAtTheCapAndEmptyControlFramesAreRead) {
    WebSocketFrameReader reader(1024);
    Recorder recorder;
    // 1000 + 24 is exactly the cap, which is therefore still allowed, and 125 bytes is the longest
    // payload a control frame may have; the refusal test has 1025 and 126.
    const Bytes stream = frame(2, std::string(1000, 'y'), false) + frame(0, std::string(24, 'y')) + frame(10, "") +
                         frame(8, "") + frame(9, std::string(125, 'p'));
    EXPECT_EQ(reader.feed(stream.data(), stream.size(), recorder), 0);
    ASSERT_EQ(recorder.events.size(), 4u);
    // The recorder's "b:" prefix accounts for the 2.
    EXPECT_EQ(recorder.events[0].size(), 2u + 1024u);
    EXPECT_EQ(recorder.events[1], "c10:");
    EXPECT_EQ(recorder.events[2], "c8:");
    EXPECT_EQ(recorder.events[3], "c9:" + std::string(125, 'p'));
}

}  // namespace

namespace {

// Text fails at its first byte that cannot be UTF-8: the rest of the frame is not waited for.
TEST(WebSocketFrameReader, TextFailsAtItsFirstInvalidByte) {
    struct Case {
        const char* what;
        Bytes bytes;  // ends at the bad byte; the frame announces more
    };
    Bytes announced = frame(1, std::string(1000, 'a'));
    // Four header bytes and one payload byte stay. The header still announces 1000 bytes, so the
    // reader has to fail while 999 are outstanding.
    announced.resize(4 + 1);
    announced.back() = 0xff;
    Bytes split = frame(1, "\xe2", false) + frame(0, std::string(1000, 'a'));
    // The first frame is two header bytes and the lead byte 0xe2, the second has a four-byte
    // header, and one payload byte follows. 0x28 is wrong only because of the lead byte in the
    // frame before.
    split.resize(3 + 4 + 1);
    split.back() = 0x28;  // no continuation byte
    const Case cases[] = {{"at the start of a long frame", announced},
                          {"after a lead byte in the last frame", split}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WebSocketFrameReader reader(1 << 20);
        Recorder recorder;
        EXPECT_EQ(reader.feed(c.bytes.data(), c.bytes.size(), recorder), WebSocketFrameReader::INVALID_PAYLOAD);
        EXPECT_TRUE(recorder.events.empty());
        // What was kept of the broken message is let go as well, here the lead byte from the first
        // frame.
        EXPECT_EQ(reader.pendingMessageBytes(), 0u);
    }
}

TEST(WebSocketFrameReader, CloseCodesAPeerMaySendAndMayNot) {
    // Covers both ends of the range 3000 to 4999. The reason ends in a two-byte character, so a
    // valid one has to pass the UTF-8 check, and the handler gets code and reason as they came.
    for (unsigned int code :
         {1000u, 1001u, 1002u, 1003u, 1007u, 1008u, 1009u, 1010u, 1011u, 1012u, 1013u, 1014u, 3000u, 3999u, 4000u, 4999u}) {
        SCOPED_TRACE(code);
        WebSocketFrameReader reader(1024);
        Recorder recorder;
        const Bytes bytes = frame(8, closePayload(code, "b\xc3\xbc"));
        EXPECT_EQ(reader.feed(bytes.data(), bytes.size(), recorder), 0);
        ASSERT_EQ(recorder.events.size(), 1u);
        EXPECT_EQ(recorder.events[0], "c8:" + closePayload(code, "b\xc3\xbc"));
    }
    // The neighbours of the allowed ranges (999, 1015, 2999, 5000), the gap from 1004 to 1006, and
    // the smallest and largest values two bytes can hold.
    for (unsigned int code : {0u, 999u, 1004u, 1005u, 1006u, 1015u, 1016u, 1100u, 2000u, 2999u, 5000u, 65535u}) {
        SCOPED_TRACE(code);
        WebSocketFrameReader reader(1024);
        Recorder recorder;
        const Bytes bytes = frame(8, closePayload(code));
        EXPECT_EQ(reader.feed(bytes.data(), bytes.size(), recorder), WebSocketFrameReader::PROTOCOL_ERROR);
        // A refused close frame is not handed over; the caller learns of it from the returned code
        // alone.
        EXPECT_TRUE(recorder.events.empty());
    }
}

// A receiver without room for the message stops the reading with its own code, before the
// frame's bytes are kept.
TEST(WebSocketFrameReader, AReceiverWithoutRoomStopsTheMessage) {
    WebSocketFrameReader reader(1 << 20);
    Recorder recorder;
    // Far below the reader's own cap, so the refusal must come from the handler: the cap would
    // give MESSAGE_TOO_BIG instead.
    recorder.room = 100;
    const Bytes bytes = frame(1, "small") + frame(1, std::string(60, 'a'), false) + frame(0, std::string(60, 'b'));
    EXPECT_EQ(reader.feed(bytes.data(), bytes.size(), recorder), WebSocketFrameReader::POLICY_VIOLATION);
    EXPECT_EQ(recorder.events, std::vector<std::string>{"t:small"});
    // 5 for the whole small message, 60 for the first fragment, then 60 + 60 = 120, which is more
    // than the room of 100 and is refused.
    EXPECT_EQ(recorder.grown, (std::vector<uint64_t>{5, 60, 120}));
    // The 60 bytes already kept from the first fragment are dropped too, not just the refused
    // frame.
    EXPECT_EQ(reader.pendingMessageBytes(), 0u);
}

}  // namespace
