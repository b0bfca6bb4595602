#include "stage/scripting/lua-bindings/manual/LuaBasicConversions.h"

std::unordered_map<std::string, std::string> g_luaType;
std::unordered_map<std::string, std::string> g_typeCast;
