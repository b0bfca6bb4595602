#pragma once

// Conversions between UTF-8, UTF-16 and UTF-32 with validation.
//
// The converters move *sourceStart and *targetStart forward as they go. On any result but
// UTF_OK the source cursor is left at the start of the character that could not be handled
// and the target cursor after the last unit written.

#include <string>

typedef char32_t UTF32;
typedef char16_t UTF16;
typedef unsigned char UTF8;

enum UTFResult {
    UTF_OK = 0,                // conversion complete
    UTF_SOURCE_EXHAUSTED = 1,  // the source ends in the middle of a character
    UTF_TARGET_EXHAUSTED = 2,  // no room for the next character
    UTF_SOURCE_ILLEGAL = 3     // an illegal sequence
};

enum UTFFlags {
    UTF_STRICT = 0,   // unpaired surrogates and out-of-range values are errors
    UTF_LENIENT = 1   // they are encoded as they are (UTF-16 input) or become U+FFFD
};

extern "C" {

int ConvertUTF16toUTF8(const UTF16** sourceStart, const UTF16* sourceEnd,
                       UTF8** targetStart, UTF8* targetEnd, int flags);
int ConvertUTF8toUTF16(const UTF8** sourceStart, const UTF8* sourceEnd,
                       UTF16** targetStart, UTF16* targetEnd, int flags);
int ConvertUTF8toUTF32(const UTF8** sourceStart, const UTF8* sourceEnd,
                       UTF32** targetStart, UTF32* targetEnd, int flags);

// Whether the 1-4 bytes at source form one well-formed sequence. length must be the
// sequence length its first byte announces, and that many bytes must be readable.
bool isLegalUTF8(const UTF8* source, int length);
// Walks sequence by sequence; false at the first truncated or illegal one, with *source
// left there; true at sourceEnd.
bool isLegalUTF8String(const UTF8** source, const UTF8* sourceEnd);
// Characters in a NUL-terminated string; 0 when any sequence is truncated or illegal.
int getUTF8StringLength(const char* utf8);

}  // extern "C"

// Whether all of text is well-formed UTF-8.
bool isLegalUTF8String(const std::string& text);

namespace llvm {

// Converts UTF-8 to wide text of wideCharWidth bytes per unit (1: validated copy, 2: UTF-16,
// 4: UTF-32), strictly. On success result is advanced past the written units and true
// returned; on failure errorPtr points at the offending source byte. For n source bytes the
// caller's buffer must hold n units (n + 1 with room for a terminator).
bool ConvertUTF8toWide(unsigned wideCharWidth, const std::string& source, char*& result,
                       const UTF8*& errorPtr);

// UTF-16 to UTF-8, strictly. A leading U+FFFE marks byte-swapped input; a leading U+FEFF is
// skipped. Empty input: true, out untouched. On failure out is cleared and false returned.
bool convertUTF16ToUTF8String(const std::u16string& source, std::string& out);
}  // namespace llvm
