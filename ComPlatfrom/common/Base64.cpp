/*
 * Converts bytes to base64 text and back by gathering 24 bits in one word, which is read as three
 * bytes or as four 6-bit values. The decoder sorts characters with a table built on first use, and
 * both directions treat an incomplete last group separately.
 */
#include "ComPlatfrom/common/Base64.h"

#include <array>
#include <cstdint>

namespace stage::account {

namespace {

const char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// 0..63 for alphabet characters, 64 for skipped ones, 255 for the rest.
constexpr uint8_t kSkip = 64, kBad = 255;
std::array<uint8_t, 256> base64DecodeTable() {
    // Everything starts as bad; the alphabet and then the skipped characters overwrite their own
    // entries.
    std::array<uint8_t, 256> table{};
    table.fill(kBad);
    for (int i = 0; i < 64; ++i) table[static_cast<uint8_t>(kBase64Alphabet[i])] = static_cast<uint8_t>(i);
    for (char c : {' ', '\t', '\n', '\v', '\f', '\r', '='}) table[static_cast<uint8_t>(c)] = kSkip;
    return table;
}

}  // namespace

std::string Base64::base64Encoding(const std::string& bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    const auto byte = [&](size_t k) { return static_cast<uint32_t>(static_cast<uint8_t>(bytes[k])); };
    for (; i + 3 <= bytes.size(); i += 3) {
        // For example "Man" packs to 0x4D616E, which splits into 19, 22, 5 and 46 and gives
        // "TWFu".
        const uint32_t v = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
        for (int s = 18; s >= 0; s -= 6) out += kBase64Alphabet[(v >> s) & 63];
    }
    const size_t rest = bytes.size() - i;
    if (rest == 1) {
        // One byte fills 8 of 12 bits, the rest being zero: "M" gives 19 and 16, so "TQ==".
        const uint32_t v = byte(i) << 16;
        out += kBase64Alphabet[(v >> 18) & 63];
        out += kBase64Alphabet[(v >> 12) & 63];
        out += "==";
    } else if (rest == 2) {
        const uint32_t v = byte(i) << 16 | byte(i + 1) << 8;
        out += kBase64Alphabet[(v >> 18) & 63];
        out += kBase64Alphabet[(v >> 12) & 63];
        out += kBase64Alphabet[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

std::optional<std::string> Base64::dataWithBase64EncodedString(const std::string& text) {
    static const std::array<uint8_t, 256> table = base64DecodeTable();
    std::string out;
    out.reserve(text.size() / 4 * 3 + 3);
    uint32_t group = 0;
    int count = 0;
    for (unsigned char c : text) {
        if (c >= 0x80) return std::nullopt;
        const uint8_t v = table[c];
        if (v == kSkip) continue;
        if (v == kBad) return std::nullopt;
        group = group << 6 | v;
        if (++count == 4) {
            out += static_cast<char>((group >> 16) & 0xFF);
            out += static_cast<char>((group >> 8) & 0xFF);
            out += static_cast<char>(group & 0xFF);
            group = 0;
            count = 0;
        }
    }
    // One left-over character carries 6 bits, too few for a byte.
    if (count == 1) return std::nullopt;
    // Two characters hold 12 bits and three hold 18; the low 4 or 2 are dropped unchecked. "TQ"
    // gives 1232, and 1232 >> 4 is 77, "M".
    if (count == 2) {
        out += static_cast<char>((group >> 4) & 0xFF);
    } else if (count == 3) {
        out += static_cast<char>((group >> 10) & 0xFF);
        out += static_cast<char>((group >> 2) & 0xFF);
    }
    return out;
}

}  // namespace stage::account
