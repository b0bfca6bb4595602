#pragma once
// Calls class methods of the native class registry by class and method name, and
// delivers native action events to the script function registered with c_bridge.
#include <map>
#include <string>

extern "C" {
#include <lua.h>
}

namespace bridge {

// Each returns 0 and the method's string result ("" for nil) in `result`, or 1 and the
// reason ("Can not find Class.", "Can not find Method.", "GetClassMethod fail." or the
// native exception's text).
int call_with_none(const std::string& cls, const std::string& method, std::string& result);
int call_with_int(const std::string& cls, const std::string& method, int value, std::string& result);
int call_with_string(const std::string& cls, const std::string& method, const std::string& value,
                     std::string& result);
int call_with_string_map(const std::string& cls, const std::string& method,
                         const std::map<std::string, std::string>& values, std::string& result);

// Calls the registered action function with (cls, method, result) on the main state.
void on_action(std::string cls, std::string method, std::string result);

// The state events are delivered on (the state the module was opened on) and the
// registry reference of the action function (-1: none).
void set_action_state(lua_State* L);
lua_State* action_state();
int action_ref();
void set_action_ref(int ref);

}  // namespace bridge
