#pragma once

#include <sstream>
#include <string>
#include <vector>

namespace stage {
namespace StringUtils {

// printf-style formatting into a string. Output longer than 102,399 characters is cut.
std::string format(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// The value as a default-configured string stream writes it (floats: six significant
// digits, general notation).
template <typename T>
std::string toString(T arg) {
    std::stringstream ss;
    ss << arg;
    return ss.str();
}

// Strict UTF-8 to UTF-16. Text after an embedded NUL is dropped. Invalid input: false,
// out unchanged.
bool UTF8ToUTF16(const std::string& utf8, std::u16string& out);
// Strict UTF-16 to UTF-8 (see llvm::convertUTF16ToUTF8String). Invalid input: false, out
// cleared.
bool UTF16ToUTF8(const std::u16string& utf16, std::string& out);

// Characters in a UTF-8 text, over all its bytes (a zero byte is one); 0 when it is not
// valid UTF-8.
long getCharacterCountInUTF8String(const std::string& utf8);

// The white space that text layout breaks at.
bool isUnicodeSpace(char16_t ch);
// Ideographs, kana, hangul and CJK punctuation: characters a line may break after.
bool isCJKUnicode(char16_t ch);

// Removes a run of white space at the end, if the last unit is white space.
void trimUTF16Vector(std::vector<char16_t>& str);
// Index of the last unit that is not c; -1 when there is none.
int getIndexOfLastNotChar16(const std::vector<char16_t>& str, char16_t c);

}  // namespace StringUtils
}  // namespace stage
