// The script module "utils". Arguments are checked before anything is done; script
// errors unwind with longjmp, so no C++ object with a destructor lives across a check.
#include "classes/utils/binding/lua_utils.h"

#include "classes/utils/src/custom_utils.h"
#include "stage/platform/FileUtils.h"

extern "C" {
#include <lauxlib.h>
}

#include <cstdio>
#include <cstdlib>
#include <string>

namespace custom_utils {

namespace {

// Index of the last byte of the character whose lead byte is c at i, or -1 for a byte
// that cannot lead a character.
long lastByteOf(unsigned char c, long i) {
    if (c < 0x80) return i;
    if ((c & 0xE0) == 0xC0) return i + 1;
    if ((c & 0xF0) == 0xE0) return i + 2;
    if ((c & 0xF8) == 0xF0) return i + 3;
    if ((c & 0xFC) == 0xF8) return i + 4;
    if ((c & 0xFE) == 0xFC) return i + 5;
    return -1;
}

}  // namespace

int utils_md5_file(lua_State* L) {
    const char* path = luaL_checkstring(L, 1);
    const std::string digest = md5File(path);
    lua_pushlstring(L, digest.data(), digest.size());
    return 1;
}

int utils_create_dir(lua_State* L) {
    const char* path = luaL_checkstring(L, 1);
    const int error = createDirectory(path);
    if (error == 0) {
        lua_pushnil(L);
        return 1;
    }
    char text[64];
    std::snprintf(text, sizeof text, "create dir fialed error : %d", error);
    printMessage(text);
    lua_pushstring(L, text);
    return 1;
}

int utils_unzip(lua_State* L) {
    const char* zip = luaL_checkstring(L, 1);
    const char* name = luaL_checkstring(L, 2);
    ssize_t size = 0;
    unsigned char* data = stage::FileUtils::getInstance()->getFileDataFromZip(zip, name, &size);
    if (data && size > 0)
        lua_pushlstring(L, reinterpret_cast<const char*>(data), static_cast<size_t>(size));
    else
        lua_pushliteral(L, "");
    std::free(data);
    return 1;
}

int utils_utf8_iter(lua_State* L) {
    size_t len = 0;
    const char* s = luaL_checklstring(L, 1, &len);
    const lua_Integer i = luaL_checkinteger(L, 2);
    if (i < 0 || static_cast<size_t>(i) >= len) {
        lua_pushnil(L);
        return 1;
    }
    const long last = lastByteOf(static_cast<unsigned char>(s[i]), static_cast<long>(i));
    if (last < 0 || static_cast<size_t>(last) >= len) {
        printMessage("utf8_iter invalid utf-8 str.");
        lua_pushnil(L);
        return 1;
    }
    lua_pushinteger(L, static_cast<lua_Integer>(last + 1));
    lua_pushinteger(L, i + 1);
    return 2;
}

int utils_mode(lua_State* L) {
    lua_pushliteral(L, "release");
    return 1;
}

}  // namespace custom_utils

int luaopen_utils(lua_State* L) {
    static const luaL_Reg functions[] = {
        {"md5_file", custom_utils::utils_md5_file},   {"create_dir", custom_utils::utils_create_dir},
        {"unzip", custom_utils::utils_unzip},         {"utf8_iter", custom_utils::utils_utf8_iter},
        {"mode", custom_utils::utils_mode},           {nullptr, nullptr},
    };
    luaL_register(L, "utils", functions);
    return 1;
}
