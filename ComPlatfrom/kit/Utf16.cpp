/*
 * Decodes UTF-8 one code point at a time and uses that to turn text into UTF-16 unit counts and
 * unit counts into byte offsets. Both walks start at the first byte and step by the decoded
 * length, which is at least 1 even for bad input, so they end.
 */
#include "ComPlatfrom/kit/Utf16.h"

namespace stage::account {

CodePoint codePointAt(const std::string& text, size_t offset) {
    CodePoint cp;
    cp.offset = offset;
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    const uint8_t lead = byte(offset);
    // Stays 0 for a byte that cannot lead a sequence, such as 0x80 or 0xC0, and so leads to the
    // bad byte result.
    size_t need = 0;
    uint32_t value = 0, minimum = 0;
    if (lead < 0x80) {
        cp.length = 1;
        cp.value = lead;
        return cp;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        need = 1, value = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 2, value = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 3, value = lead & 0x07, minimum = 0x10000;
    }
    bool ok = need > 0;
    for (size_t i = 1; ok && i <= need; ++i) {
        if (offset + i >= text.size() || (byte(offset + i) & 0xC0) != 0x80) {
            ok = false;
            break;
        }
        // The bytes E2 82 AC give 0x2, then 0x82, then 0x20AC.
        value = value << 6 | (byte(offset + i) & 0x3F);
    }
    // The minimum refuses overlong forms: E0 80 80 decodes to 0, below 0x800. Just the lead byte
    // is used up, so the next one is tried afresh.
    if (!ok || value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        cp.length = 1;
        cp.value = 0xFFFD;
        cp.valid = false;
        return cp;
    }
    cp.length = need + 1;
    cp.value = value;
    cp.units = value > 0xFFFF ? 2 : 1;
    return cp;
}

uint64_t utf16Length(const std::string& text) {
    uint64_t units = 0;
    for (size_t i = 0; i < text.size();) {
        const CodePoint cp = codePointAt(text, i);
        units += static_cast<uint64_t>(cp.units);
        i += cp.length;
    }
    return units;
}

size_t byteOffsetOfUnit(const std::string& text, uint64_t units) {
    uint64_t done = 0;
    size_t i = 0;
    while (i < text.size()) {
        const CodePoint cp = codePointAt(text, i);
        // For "a" followed by U+1F600, unit 2 falls inside the pair, so the result is byte 1.
        if (done + static_cast<uint64_t>(cp.units) > units) break;
        done += static_cast<uint64_t>(cp.units);
        i += cp.length;
    }
    return i;
}

}  // namespace stage::account
