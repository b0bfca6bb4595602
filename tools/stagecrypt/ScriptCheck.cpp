#include "ScriptCheck.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace stagecrypt {
namespace {

// The length of the UTF-8 sequence at text[i], or 0 when it is not a valid one
// (overlong forms, surrogates and code points above U+10FFFF are invalid).
size_t utf8SequenceLength(const std::string& text, size_t i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) return 1;
    size_t length;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (i + length > text.size()) return 0;
    if (byte(i + 1) < low || byte(i + 1) > high) return 0;
    for (size_t k = 2; k < length; ++k) {
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
    }
    return length;
}

std::string checkUtf8(const std::string& text, const std::string& shownName) {
    size_t line = 1, lineStart = 0;
    for (size_t i = 0; i < text.size();) {
        const size_t length = utf8SequenceLength(text, i);
        if (length == 0) {
            char detail[96];
            std::snprintf(detail, sizeof detail, ":%zu: not UTF-8 text (byte 0x%02X at byte %zu of the line)", line,
                          static_cast<unsigned>(static_cast<unsigned char>(text[i])), i - lineStart + 1);
            return shownName + detail;
        }
        if (text[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
        i += length;
    }
    return {};
}

}  // namespace

std::string checkScript(const std::string& text, const std::string& shownName) {
    if (text.empty()) return shownName + ": empty: an empty script cannot be enciphered (a comment will do)";
    std::string fault = checkUtf8(text, shownName);
    if (!fault.empty()) return fault;
    // A zero byte is valid UTF-8 but no text; Lua would read a string literal across it.
    const size_t zero = text.find('\0');
    if (zero != std::string::npos) {
        const size_t line = 1 + static_cast<size_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(zero), '\n'));
        return shownName + ":" + std::to_string(line) + ": not text (a zero byte)";
    }
    // Lua would take it for precompiled code, which the loader refuses.
    if (text[0] == LUA_SIGNATURE[0]) return shownName + ":1: precompiled chunks are not accepted";
    lua_State* L = luaL_newstate();
    if (!L) return shownName + ": out of memory checking the script";
    const std::string chunkName = "@" + shownName;
    if (luaL_loadbuffer(L, text.data(), text.size(), chunkName.c_str()) != 0) {
        const char* message = lua_tostring(L, -1);
        fault = message ? message : shownName + ": does not compile";
    }
    lua_close(L);
    return fault;
}

}  // namespace stagecrypt
