#include "stage/foundation/StringUtils.h"

#include "stage/foundation/UTFConvert.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace stage {
namespace StringUtils {

namespace {
constexpr size_t kFormatBufferSize = 100 * 1024;
}  // namespace

std::string format(const char* format, ...) {
    std::string ret;
    char* buf = static_cast<char*>(std::malloc(kFormatBufferSize));
    if (!buf) return ret;
    va_list args;
    va_start(args, format);
    int n = vsnprintf(buf, kFormatBufferSize, format, args);
    va_end(args);
    if (n >= 0) ret = buf;
    std::free(buf);
    return ret;
}

bool UTF8ToUTF16(const std::string& utf8, std::u16string& out) {
    if (utf8.empty()) {
        out.clear();
        return true;
    }
    // Valid input yields at most one unit per byte; the rest is the terminator.
    std::vector<char16_t> buffer(utf8.size() + 1, 0);
    char* cursor = reinterpret_cast<char*>(buffer.data());
    const UTF8* error = nullptr;
    if (!llvm::ConvertUTF8toWide(2, utf8, cursor, error)) return false;
    out.assign(buffer.data());
    return true;
}

bool UTF16ToUTF8(const std::u16string& utf16, std::string& out) {
    if (utf16.empty()) {
        out.clear();
        return true;
    }
    return llvm::convertUTF16ToUTF8String(utf16, out);
}

long getCharacterCountInUTF8String(const std::string& utf8) {
    // All of the string's bytes, a zero byte included: it is one character like any other.
    const auto* source = reinterpret_cast<const UTF8*>(utf8.data());
    if (!isLegalUTF8String(&source, source + utf8.size())) return 0;
    long count = 0;
    for (char c : utf8)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    return count;
}

bool isUnicodeSpace(char16_t ch) {
    return (ch >= 0x0009 && ch <= 0x000D) || ch == 0x0020 || ch == 0x0085 || ch == 0x00A0 ||
           ch == 0x1680 || (ch >= 0x2000 && ch <= 0x200A) || ch == 0x2028 || ch == 0x2029 ||
           ch == 0x202F || ch == 0x205F || ch == 0x3000;
}

bool isCJKUnicode(char16_t ch) {
    return (ch >= 0x2E80 && ch <= 0x2FDF)     // radicals
           || (ch >= 0x2FF0 && ch <= 0x30FF)  // description characters, punctuation, kana
           || (ch >= 0x3100 && ch <= 0x31BF)  // bopomofo, hangul compatibility jamo, kanbun
           || (ch >= 0x31C0 && ch <= 0x4DFF)  // strokes, katakana extension, extension A
           || (ch >= 0x4E00 && ch <= 0x9FBF)  // unified ideographs
           || (ch >= 0xAC00 && ch <= 0xD7AF)  // hangul syllables
           || (ch >= 0xF900 && ch <= 0xFAFF)  // compatibility ideographs
           || (ch >= 0xFE30 && ch <= 0xFE4F); // compatibility forms
}

void trimUTF16Vector(std::vector<char16_t>& str) {
    size_t len = str.size();
    if (len == 0 || !isUnicodeSpace(str[len - 1])) return;
    while (len > 0 && isUnicodeSpace(str[len - 1])) --len;
    str.resize(len);
}

int getIndexOfLastNotChar16(const std::vector<char16_t>& str, char16_t c) {
    for (int i = static_cast<int>(str.size()) - 1; i >= 0; --i)
        if (str[static_cast<size_t>(i)] != c) return i;
    return -1;
}

}  // namespace StringUtils
}  // namespace stage
