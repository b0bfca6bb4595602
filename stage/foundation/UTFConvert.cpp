/*
 * Converts text between UTF-8, UTF-16 and UTF-32 and checks UTF-8 for validity. The C-style
 * converters work on caller-owned ranges and move the start pointers forward, so after a failure
 * the source pointer marks the first character not converted. Both UTF-8 decoders share one walk
 * and differ only in how they store a code point. The llvm wrappers run the converters in strict
 * mode on whole strings and turn their status into a bool.
 */
#include "stage/foundation/UTFConvert.h"

#include <cstring>

namespace {

constexpr UTF32 kReplacementChar = 0xFFFD;
constexpr UTF32 kMaxCodePoint = 0x10FFFF;
constexpr UTF32 kHighSurrogateFirst = 0xD800;
constexpr UTF32 kHighSurrogateLast = 0xDBFF;
constexpr UTF32 kLowSurrogateFirst = 0xDC00;
constexpr UTF32 kLowSurrogateLast = 0xDFFF;

// One range test is enough because the low surrogates start right after the high ones: 0xDBFF,
// then 0xDC00.
bool isSurrogate(UTF32 ch) { return ch >= kHighSurrogateFirst && ch <= kLowSurrogateLast; }

// The sequence length a first byte announces. Stray continuation bytes count as one
// (illegal) byte; F8-FB and FC-FD announce the obsolete 5- and 6-byte forms.
int sequenceLength(UTF8 first) {
    if (first < 0xC0) return 1;
    if (first < 0xE0) return 2;
    if (first < 0xF0) return 3;
    if (first < 0xF8) return 4;
    if (first < 0xFC) return 5;
    return 6;
}

// Bytes that can never start a sequence: continuation bytes, overlong two-byte leads and
// leads of values above U+10FFFF. They are illegal however many bytes follow.
bool isBadLead(UTF8 first) { return (first >= 0x80 && first < 0xC2) || first > 0xF4; }

// Decodes one sequence already known to be legal.
UTF32 decode(const UTF8* s, int length) {
    // Indexed by sequence length, the mask strips the length bits from the lead byte; each later
    // byte adds six bits. E2 82 AC gives 0x2, then 0x82, then 0x20AC.
    static const UTF8 kLeadMask[5] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    UTF32 ch = s[0] & kLeadMask[length];
    for (int i = 1; i < length; ++i) ch = (ch << 6) | (s[i] & 0x3F);
    return ch;
}

// Shared walk of the two UTF-8 decoders: put(ch) writes one code point and returns a
// UTFResult (UTF_TARGET_EXHAUSTED when there is no room).
template <typename Put>
int convertFromUTF8(const UTF8** sourceStart, const UTF8* sourceEnd, int flags, Put put) {
    const UTF8* s = *sourceStart;
    int result = UTF_OK;
    while (s < sourceEnd) {
        int length = sequenceLength(*s);
        // A plausible lead with too few bytes after it is reported as cut off, so a caller can
        // tell a split input from a bad one. The bytes that are there are not checked: E2 41 at
        // the end also counts as cut off.
        if (length > sourceEnd - s && !isBadLead(*s)) {
            result = UTF_SOURCE_EXHAUSTED;
            break;
        }
        // The length test comes first so that isLegalUTF8 does not read past the end.
        if (length > sourceEnd - s || !isLegalUTF8(s, length)) {
            result = UTF_SOURCE_ILLEGAL;
            break;
        }
        UTF32 ch = decode(s, length);
        if (isSurrogate(ch) || ch > kMaxCodePoint) {
            if (flags == UTF_STRICT) {
                result = UTF_SOURCE_ILLEGAL;
                break;
            }
            ch = kReplacementChar;
        }
        // The source moves on only after the code point is stored, so a full target leaves it at
        // the character that did not fit.
        result = put(ch);
        if (result != UTF_OK) break;
        s += length;
    }
    *sourceStart = s;
    return result;
}

}  // namespace

extern "C" {

// The caller must make sure that `length` bytes can be read. The length has to match the one the
// lead byte announces, so this tests exactly one whole sequence.
bool isLegalUTF8(const UTF8* source, int length) {
    if (length < 1 || length > 4 || sequenceLength(source[0]) != length) return false;
    for (int i = 1; i < length; ++i)
        if (source[i] < 0x80 || source[i] > 0xBF) return false;
    UTF8 first = source[0];
    if (first >= 0x80 && first < 0xC2) return false;
    if (first > 0xF4) return false;
    if (length > 1) {
        UTF8 second = source[1];
        // These leads narrow the range of the second byte. E0 9F BF would be U+07FF, which fits in
        // two bytes; ED A0 80 would be U+D800; F4 90 80 80 would be U+110000.
        switch (first) {
        case 0xE0: if (second < 0xA0) return false; break;  // overlong
        case 0xED: if (second >= 0xA0) return false; break;  // surrogates
        case 0xF0: if (second < 0x90) return false; break;   // overlong
        case 0xF4: if (second >= 0x90) return false; break;  // above U+10FFFF
        default: break;
        }
    }
    return true;
}

// On failure *source stays at the start of the bad or cut-off sequence, which ConvertUTF8toWide
// reports as the error position.
bool isLegalUTF8String(const UTF8** source, const UTF8* sourceEnd) {
    while (*source < sourceEnd) {
        int length = sequenceLength(**source);
        if (length > sourceEnd - *source || !isLegalUTF8(*source, length)) return false;
        *source += length;
    }
    return true;
}

// Counts code points up to the terminator. Null, empty and invalid text all give 0, so 0 alone
// does not tell them apart.
int getUTF8StringLength(const char* utf8) {
    if (!utf8) return 0;
    int count = 0;
    const UTF8* s = reinterpret_cast<const UTF8*>(utf8);
    while (*s) {
        int length = sequenceLength(*s);
        if (length > 4) return 0;
        // Stop at the terminator rather than reading past it.
        for (int i = 1; i < length; ++i)
            if (s[i] == 0) return 0;
        if (!isLegalUTF8(s, length)) return 0;
        s += length;
        ++count;
    }
    return count;
}

// *targetStart moves past whatever was written, on failure too. No terminator is added.
int ConvertUTF8toUTF16(const UTF8** sourceStart, const UTF8* sourceEnd,
                       UTF16** targetStart, UTF16* targetEnd, int flags) {
    UTF16* t = *targetStart;
    int result = convertFromUTF8(sourceStart, sourceEnd, flags, [&](UTF32 ch) {
        if (ch <= 0xFFFF) {
            if (t >= targetEnd) return static_cast<int>(UTF_TARGET_EXHAUSTED);
            *t++ = static_cast<UTF16>(ch);
        } else {
            // Room for both halves is checked before either is written, so a pair is not split at
            // the end of the target.
            if (targetEnd - t < 2) return static_cast<int>(UTF_TARGET_EXHAUSTED);
            // What remains is 20 bits, ten for each half. U+1F600 leaves 0xF600, which gives 0x3D
            // and 0x200, hence D83D DE00.
            ch -= 0x10000;
            *t++ = static_cast<UTF16>(kHighSurrogateFirst + (ch >> 10));
            *t++ = static_cast<UTF16>(kLowSurrogateFirst + (ch & 0x3FF));
        }
        return static_cast<int>(UTF_OK);
    });
    *targetStart = t;
    return result;
}

int ConvertUTF8toUTF32(const UTF8** sourceStart, const UTF8* sourceEnd,
                       UTF32** targetStart, UTF32* targetEnd, int flags) {
    UTF32* t = *targetStart;
    int result = convertFromUTF8(sourceStart, sourceEnd, flags, [&](UTF32 ch) {
        if (t >= targetEnd) return static_cast<int>(UTF_TARGET_EXHAUSTED);
        *t++ = ch;
        return static_cast<int>(UTF_OK);
    });
    *targetStart = t;
    return result;
}

int ConvertUTF16toUTF8(const UTF16** sourceStart, const UTF16* sourceEnd,
                       UTF8** targetStart, UTF8* targetEnd, int flags) {
    const UTF16* s = *sourceStart;
    UTF8* t = *targetStart;
    int result = UTF_OK;
    while (s < sourceEnd) {
        // Remembered so that each failure can step back to the start of the character, even after
        // both halves of a pair were consumed.
        const UTF16* charStart = s;
        UTF32 ch = *s++;
        if (ch >= kHighSurrogateFirst && ch <= kHighSurrogateLast) {
            // A high surrogate as the last unit is reported as cut off whatever the flags, since
            // its other half may be in the next piece of input.
            if (s == sourceEnd) {
                s = charStart;
                result = UTF_SOURCE_EXHAUSTED;
                break;
            }
            // Only peeked at. If it is not a low surrogate and the mode is not strict, the lone
            // high one is encoded by itself in three bytes and this unit is handled on the next
            // round.
            UTF32 low = *s;
            if (low >= kLowSurrogateFirst && low <= kLowSurrogateLast) {
                // Undoes the split into halves: D83D DE00 gives 0xF400 + 0x200 + 0x10000 =
                // 0x1F600.
                ch = ((ch - kHighSurrogateFirst) << 10) + (low - kLowSurrogateFirst) + 0x10000;
                ++s;
            } else if (flags == UTF_STRICT) {
                s = charStart;
                result = UTF_SOURCE_ILLEGAL;
                break;
            }
        } else if (ch >= kLowSurrogateFirst && ch <= kLowSurrogateLast && flags == UTF_STRICT) {
            s = charStart;
            result = UTF_SOURCE_ILLEGAL;
            break;
        }

        int bytes = ch < 0x80 ? 1 : ch < 0x800 ? 2 : ch < 0x10000 ? 3 : 4;
        // Checked for the whole sequence up front, so the target does not end in a partial
        // character.
        if (targetEnd - t < bytes) {
            s = charStart;
            result = UTF_TARGET_EXHAUSTED;
            break;
        }
        switch (bytes) {
        case 1:
            *t++ = static_cast<UTF8>(ch);
            break;
        // The lead byte holds the top bits and each following byte the next six: U+00E9 becomes C3
        // A9.
        case 2:
            *t++ = static_cast<UTF8>(0xC0 | (ch >> 6));
            *t++ = static_cast<UTF8>(0x80 | (ch & 0x3F));
            break;
        case 3:
            *t++ = static_cast<UTF8>(0xE0 | (ch >> 12));
            *t++ = static_cast<UTF8>(0x80 | ((ch >> 6) & 0x3F));
            *t++ = static_cast<UTF8>(0x80 | (ch & 0x3F));
            break;
        default:
            *t++ = static_cast<UTF8>(0xF0 | (ch >> 18));
            *t++ = static_cast<UTF8>(0x80 | ((ch >> 12) & 0x3F));
            *t++ = static_cast<UTF8>(0x80 | ((ch >> 6) & 0x3F));
            *t++ = static_cast<UTF8>(0x80 | (ch & 0x3F));
            break;
        }
    }
    *sourceStart = s;
    *targetStart = t;
    return result;
}

}  // extern "C"

// Advances only a local pointer, so the caller learns whether the text is valid but not where it
// goes wrong.
bool isLegalUTF8String(const std::string& text) {
    const auto* source = reinterpret_cast<const UTF8*>(text.data());
    return isLegalUTF8String(&source, source + text.size());
}

namespace llvm {

// `result` must point to room for source.size() units of the given width, suitably aligned. It
// moves past the output on success only; after a failed 2- or 4-byte conversion the buffer may
// already hold the part before the error. errorPtr is set only on failure.
bool ConvertUTF8toWide(unsigned wideCharWidth, const std::string& source, char*& result,
                       const UTF8*& errorPtr) {
    const UTF8* src = reinterpret_cast<const UTF8*>(source.data());
    const UTF8* srcEnd = src + source.size();
    // Valid input never needs more units than it has bytes, so that is the limit.
    const size_t limit = source.size();
    // Stays in force for a width other than 1, 2 or 4, which therefore fails with errorPtr at the
    // start of the source.
    int status = UTF_SOURCE_ILLEGAL;
    if (wideCharWidth == 1) {
        const UTF8* pos = src;
        if (!isLegalUTF8String(&pos, srcEnd)) {
            errorPtr = pos;
            return false;
        }
        std::memcpy(result, source.data(), source.size());
        result += source.size();
        return true;
    } else if (wideCharWidth == 2) {
        UTF16* target = reinterpret_cast<UTF16*>(result);
        status = ConvertUTF8toUTF16(&src, srcEnd, &target, target + limit, UTF_STRICT);
        if (status == UTF_OK) result = reinterpret_cast<char*>(target);
    } else if (wideCharWidth == 4) {
        UTF32* target = reinterpret_cast<UTF32*>(result);
        status = ConvertUTF8toUTF32(&src, srcEnd, &target, target + limit, UTF_STRICT);
        if (status == UTF_OK) result = reinterpret_cast<char*>(target);
    }
    if (status != UTF_OK) {
        errorPtr = src;
        return false;
    }
    return true;
}

// An empty source returns true without touching `out`, so a caller that wants it emptied must do
// that itself, as StringUtils::UTF16ToUTF8 does.
bool convertUTF16ToUTF8String(const std::u16string& source, std::string& out) {
    if (source.empty()) return true;

    const UTF16* src = source.data();
    const UTF16* srcEnd = src + source.size();

    // A byte-order mark read as U+FFFE means the whole text has its bytes swapped.
    std::u16string swapped;
    if (src[0] == 0xFFFE) {
        // Swapped in a copy because the source is const. The copy is declared outside this block
        // since src points into it until the conversion ends.
        swapped = source;
        for (char16_t& unit : swapped)
            unit = static_cast<char16_t>(((unit & 0xFF) << 8) | (unit >> 8));
        src = swapped.data();
        srcEnd = src + swapped.size();
    }
    // Swapping has turned 0xFFFE into 0xFEFF, so this drops the mark in either byte order. Text
    // that is only a mark gives an empty result and true.
    if (src[0] == 0xFEFF) ++src;

    // More than enough: a lone unit takes at most three bytes and a pair four, so the target
    // cannot run out and a failure means bad input.
    out.resize(source.size() * 4 + 1);
    UTF8* dst = reinterpret_cast<UTF8*>(&out[0]);
    UTF8* const dstBegin = dst;
    if (ConvertUTF16toUTF8(&src, srcEnd, &dst, dstBegin + out.size(), UTF_STRICT) != UTF_OK) {
        out.clear();
        return false;
    }
    // Cuts the oversized buffer down to the bytes written.
    out.resize(static_cast<size_t>(dst - dstBegin));
    return true;
}

}  // namespace llvm
