#include "stage/scripting/lua-bindings/manual/LuaStack.h"

#include "stage/foundation/__Bool.h"
#include "stage/foundation/__Double.h"
#include "stage/foundation/__String.h"
#include "stage/foundation/Log.h"
#include "stage/scripting/lua-bindings/manual/LuaBasicConversions.h"
#include "stage/scripting/lua-bindings/manual/LuaBindingModules.h"
#include "stage/scripting/lua-bindings/manual/LuaBlockPool.h"
#include "stage/scripting/lua-bindings/manual/LuaExtensions.h"
#include "stage/scripting/lua-bindings/manual/LuaLoader.h"
#include "stage/scripting/lua-bindings/manual/ToluaFix.h"
#include "stage/scripting/lua-bindings/manual/Xxtea.h"

extern "C" {
#include <lauxlib.h>
#include <lualib.h>
}

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>
#include <string>

namespace stage {

namespace {

// Registry key (its address) of the stack that owns a state.
const char kStackKey = 0;

const char* const kTraceback = "__G__TRACKBACK__";

// Registry key (its address) of the library's debug.traceback, kept when the state starts.
const char kLibraryTracebackKey = 0;

// An error outside any protected call: said before the interpreter ends the program.
int unprotectedError(lua_State* L) {
    const char* message = lua_tostring(L, -1);
    std::fprintf(stderr, "PANIC: unprotected error in call to Lua API (%s)\n", message ? message : "?");
    return 0;
}

// Compiles script text. Lua would take a chunk that starts with the first byte of its
// precompiled signature (ESC "Lua") as bytecode, which it does not verify, so crafted
// bytecode could corrupt memory; script files and script text are text only, and such a
// chunk is a load error naming chunkName.
// A chunk name as messages show it: without the mark of a file ("@") or a literal ("=").
const char* shownName(const char* chunkName) {
    if (!chunkName) return "?";
    return *chunkName == '@' || *chunkName == '=' ? chunkName + 1 : chunkName;
}

int loadScriptText(lua_State* L, const char* chunk, size_t size, const char* chunkName) {
    if (size > 0 && chunk[0] == LUA_SIGNATURE[0]) {
        lua_pushfstring(L, "cannot load '%s': precompiled chunks are not accepted", shownName(chunkName));
        return LUA_ERRSYNTAX;
    }
    return luaL_loadbuffer(L, chunk, size, chunkName);
}

// A Lua string literal of the text in the given quotes (names are not code).
std::string quoted(const char* text, char quote) {
    std::string literal(1, quote);
    for (const char* c = text; *c; ++c) {
        if (*c == quote || *c == '\\') literal += '\\';
        if (*c == '\n') {
            literal += "\\n";
            continue;
        }
        literal += *c;
    }
    return literal + quote;
}

// Lua's own file searcher (entry 2 of a fresh package.loaders) would compile
// precompiled chunks, and plain files once a key is set; the engine's version of it
// takes its place. The installed Lua libraries stay reachable as plain text.
void replaceLuaFileSearcher(lua_State* L) {
    stage_lua_keep_library_entries(L);
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "loaders");
    if (lua_istable(L, -1)) {
        lua_pushcfunction(L, stage_lua_file_searcher);
        lua_rawseti(L, -2, 2);
    }
    lua_pop(L, 2);
}

// Pushes the text of the error value at index (an absolute index): a text or a number as
// itself, anything else named by its type.
void pushErrorText(lua_State* L, int index) {
    if (lua_type(L, index) == LUA_TSTRING || lua_type(L, index) == LUA_TNUMBER)
        lua_pushvalue(L, index);
    else
        lua_pushfstring(L, "an error value of type %s", luaL_typename(L, index));
}

// Replaces the error value at index 1 by its text followed by Lua's own traceback of the
// calls active from level on (the caller, a message handler, is level 0). The library's
// function is the one the stack kept at its start, whatever scripts did to `debug` since;
// a state no stack started uses its own `debug.traceback`.
void withTraceback(lua_State* L, int level) {
    pushErrorText(L, 1);
    lua_replace(L, 1);
    lua_pushlightuserdata(L, const_cast<char*>(&kLibraryTracebackKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        lua_getglobal(L, "debug");
        if (lua_istable(L, -1)) lua_getfield(L, -1, "traceback");
        else lua_pushnil(L);
        lua_remove(L, -2);
        if (!lua_isfunction(L, -1)) {
            lua_pop(L, 1);
            return;
        }
    }
    lua_pushvalue(L, 1);
    lua_pushinteger(L, level + 1);  // the traceback function is one call deeper
    lua_call(L, 2, 1);
    lua_replace(L, 1);
}

int raiseNil(lua_State* L) {
    lua_pushnil(L);
    return lua_error(L);
}

// LuaJIT marks a thread that runs a message handler as handling an error (lua_status gives
// LUA_ERRERR) until the next error is thrown; while it is marked, an error that would go
// to a message handler ends its call at once as "error in error handling", its own text
// lost. One error raised and caught here takes the mark off, so that script functions run
// from inside a handler ("__G__TRACKBACK__", or a call into scripts made while a script's
// own handler runs) have their errors handled as in any other call. PUC Lua never marks a
// running thread. A deep chain of such calls ends at the interpreter's stack limit.
void leaveErrorHandling(lua_State* L) {
    if (lua_status(L) != LUA_ERRERR || !lua_checkstack(L, 2)) return;
    lua_pushcfunction(L, raiseNil);
    lua_pcall(L, 0, 0, 0);
    lua_pop(L, 1);
}

int pushTracebackGlobal(lua_State* L) {
    lua_getglobal(L, kTraceback);
    return 1;
}

// Hands the error value at index 1 to the script's "__G__TRACKBACK__", once, inside a
// protected call of its own: Lua would call a message handler again for an error the
// handler raises, over and over, and end with a message that has lost the first error.
// True when the handler returned, its result at index 2. Otherwise (none is defined, or it
// raised) only index 1 is left: the error's text and the traceback of the calls it passed
// through, then what the handler raised. Called by a message handler (level 0).
bool handToScriptHandler(lua_State* L) {
    lua_settop(L, 1);
    leaveErrorHandling(L);
    // Looked up in a protected call too: a metatable on the globals may raise for a name
    // that is not defined.
    lua_pushcfunction(L, pushTracebackGlobal);
    if (lua_pcall(L, 0, 1, 0) != 0 || !lua_isfunction(L, 2)) {
        lua_settop(L, 1);
        withTraceback(L, 1);
        return false;
    }
    lua_pushvalue(L, 1);
    if (lua_pcall(L, 1, 1, 0) == 0) return true;
    // Below the handler's error value: the original error, with its traceback.
    withTraceback(L, 1);
    lua_pushfstring(L, "%s\n(and %s raised: ", lua_tostring(L, 1), kTraceback);
    pushErrorText(L, 2);
    lua_pushliteral(L, ")");
    lua_concat(L, 3);
    lua_replace(L, 1);
    lua_settop(L, 1);
    return false;
}

// Message handler of calls whose caller wants the error's own text: the error goes to
// "__G__TRACKBACK__" as in every call and stays the call's error value whatever that
// handler returns; when no handler took it, the value is the text handToScriptHandler
// makes, for the caller to report.
int passOnAndKeepError(lua_State* L) {
    if (lua_checkstack(L, LUA_MINSTACK) && handToScriptHandler(L)) lua_settop(L, 1);
    return 1;
}

// The JIT interpreter offers its foreign-function module, which reads and writes any
// memory and calls any native function: scripts get what Lua 5.1 offers, under either
// interpreter.
void withholdForeignFunctions(lua_State* L) {
    lua_getglobal(L, "package");
    if (lua_istable(L, -1)) {
        for (const char* table : {"preload", "loaded"}) {
            lua_getfield(L, -1, table);
            if (lua_istable(L, -1)) {
                lua_pushnil(L);
                lua_setfield(L, -2, "ffi");
            }
            lua_pop(L, 1);
        }
    }
    lua_pop(L, 1);
}

// Output of the script function print is discarded by design.
int lua_print(lua_State*) { return 0; }

const luaL_Reg kGlobalFunctions[] = {
    {"print", lua_print},
    {nullptr, nullptr},
};

}  // namespace

int LuaStack::handOverError(lua_State* L) {
    if (!lua_checkstack(L, LUA_MINSTACK)) return 1;
    if (handToScriptHandler(L)) {
        LuaStack* stack = fromState(L);
        if (stack) stack->_errorTaken = true;
    }
    return 1;
}

int addScriptTraceback(lua_State* L) {
    lua_settop(L, 1);
    if (lua_checkstack(L, LUA_MINSTACK)) withTraceback(L, 1);
    return 1;
}

LuaStack* LuaStack::create() {
    LuaStack* stack = new (std::nothrow) LuaStack();
    if (!stack) return nullptr;
    stack->init();
    stack->autorelease();
    return stack;
}

LuaStack* LuaStack::fromState(lua_State* L) {
    if (!L) return nullptr;
    lua_pushlightuserdata(L, const_cast<char*>(&kStackKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    auto* stack = static_cast<LuaStack*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return stack;
}

LuaStack::~LuaStack() {
    if (_state) {
        void* pool = nullptr;
        lua_getallocf(_state, &pool);
        lua_close(_state);
        _state = nullptr;
        delete static_cast<LuaBlockPool*>(pool);
    }
    cleanupXXTEAKeyAndSign();
}

bool LuaStack::init() {
    auto* pool = new (std::nothrow) LuaBlockPool();
    if (!pool) return false;
    _state = lua_newstate(LuaBlockPool::allocate, pool);
    if (!_state) {
        delete pool;
        return false;
    }
    lua_atpanic(_state, unprotectedError);
    luaL_openlibs(_state);
    lua_pushlightuserdata(_state, const_cast<char*>(&kLibraryTracebackKey));
    lua_getglobal(_state, "debug");
    lua_getfield(_state, -1, "traceback");
    lua_remove(_state, -2);
    lua_rawset(_state, LUA_REGISTRYINDEX);
    stage_lua_keep_absolute_entries(_state);
    withholdForeignFunctions(_state);

    lua_pushlightuserdata(_state, const_cast<char*>(&kStackKey));
    lua_pushlightuserdata(_state, this);
    lua_rawset(_state, LUA_REGISTRYINDEX);
    // Made once: every call takes its message handler from the registry.
    lua_pushcfunction(_state, handOverError);
    _handOverError = luaL_ref(_state, LUA_REGISTRYINDEX);

    toluafix_open(_state);
    toluafix_open_runtime(_state);

    luaL_register(_state, "_G", kGlobalFunctions);
    lua_pop(_state, 1);

    luaopen_lua_extensions(_state);

    // Both type maps describe this state's registrations only.
    g_luaType.clear();
    g_typeCast.clear();
    registerLuaBindingModules(_state);

    replaceLuaFileSearcher(_state);
    stage_lua_replace_file_functions(_state);
    addLuaLoader(stage_lua_loader);
    lua_settop(_state, 0);
    return true;
}

void LuaStack::addSearchPath(const char* path) {
    lua_getglobal(_state, "package");
    lua_getfield(_state, -1, "path");
    const char* current = lua_tostring(_state, -1);
    lua_pushfstring(_state, "%s;%s/?.lua", current ? current : "", path ? path : "");
    lua_setfield(_state, -3, "path");
    lua_pop(_state, 2);
}

void LuaStack::addLuaLoader(lua_CFunction func) {
    if (!func) return;
    lua_getglobal(_state, "package");
    lua_getfield(_state, -1, "loaders");  // package loaders
    if (!lua_istable(_state, -1)) {
        lua_pop(_state, 2);
        return;
    }
    lua_pushcfunction(_state, func);
    for (int i = static_cast<int>(lua_objlen(_state, -2)) + 1; i > 2; --i) {
        lua_rawgeti(_state, -2, i - 1);
        lua_rawseti(_state, -3, i);
    }
    lua_rawseti(_state, -2, 2);
    lua_pop(_state, 2);
}

int LuaStack::reload(const char* moduleName) {
    if (!moduleName || !*moduleName) return 1;
    lua_getglobal(_state, "package");
    lua_getfield(_state, -1, "loaded");
    if (lua_istable(_state, -1)) {
        lua_getfield(_state, -1, moduleName);
        bool loaded = !lua_isnil(_state, -1);
        lua_pop(_state, 1);
        if (loaded) {
            lua_pushnil(_state);
            lua_setfield(_state, -2, moduleName);
        }
    }
    lua_pop(_state, 2);
    std::string statement = "require " + quoted(moduleName, '\'');
    return executeString(statement.c_str());
}

void LuaStack::removeScriptObjectByObject(Ref* object) {
    if (object) toluafix_remove_stobject_by_refid(_state, object->_luaID);
}

void LuaStack::removeScriptHandler(int handler) { toluafix_remove_function_by_refid(_state, handler); }

int LuaStack::reallocateScriptHandler(int handler) {
    if (!pushFunctionByHandler(handler)) return -1;
    return toluafix_ref_function(_state, -1, 0);
}

int LuaStack::executeString(const char* code) {
    if (!code) return 0;
    if (loadScriptText(_state, code, std::strlen(code), code) != 0) {
        // No script function sees a compile error: it is logged.
        logUncaughtError();
        lua_pop(_state, 1);
        return 0;
    }
    return executeFunction(0);
}

int LuaStack::executeScriptFile(const char* filename) {
    if (!filename) return 0;
    std::string statement = "require " + quoted(filename, '"');
    return executeString(statement.c_str());
}

bool LuaStack::runScriptFile(const char* filename, std::string* error) {
    std::string message;
    bool ran = false;
    if (!filename) {
        message = "no file name";
    } else {
        lua_getglobal(_state, "require");
        lua_pushstring(_state, filename);
        bool handlerPushed = false;
        const int status = protectedCall(1, 0, &handlerPushed, &message);
        if (status == 0 && handlerPushed) lua_pop(_state, 1);
        if (status < 0) message = "require is not a function";
        ran = status == 0;
    }
    if (!ran && error) *error = message;
    return ran;
}

int LuaStack::executeGlobalFunction(const char* functionName) {
    lua_getglobal(_state, functionName);
    if (!lua_isfunction(_state, -1)) {
        lua_pop(_state, 1);
        return 0;
    }
    return executeFunction(0);
}

void LuaStack::clean() { lua_settop(_state, 0); }

void LuaStack::pushInt(int intValue) { lua_pushinteger(_state, intValue); }
void LuaStack::pushFloat(float floatValue) { lua_pushnumber(_state, floatValue); }
void LuaStack::pushLong(long longValue) { lua_pushnumber(_state, static_cast<lua_Number>(longValue)); }
void LuaStack::pushBoolean(bool boolValue) { lua_pushboolean(_state, boolValue); }
void LuaStack::pushString(const char* stringValue) { lua_pushstring(_state, stringValue); }

void LuaStack::pushString(const char* stringValue, int length) {
    if (!stringValue || length < 0) {
        lua_pushnil(_state);
        return;
    }
    lua_pushlstring(_state, stringValue, static_cast<size_t>(length));
}

void LuaStack::pushNil() { lua_pushnil(_state); }

void LuaStack::pushObject(Ref* objectValue, const char* typeName) {
    if (!objectValue) {
        lua_pushnil(_state);
        return;
    }
    toluafix_pushusertype_stobject(_state, static_cast<int>(objectValue->_ID), &objectValue->_luaID, objectValue,
                                   typeName);
}

namespace {

// Deepest LuaValue container nesting pushed as tables.
constexpr int kMaxLuaValueNesting = 200;

}  // namespace

void LuaStack::pushLuaValue(const LuaValue& value) { pushNestedValue(value, 0); }
void LuaStack::pushLuaValueDict(const LuaValueDict& dict) { pushNestedDict(dict, 0); }
void LuaStack::pushLuaValueArray(const LuaValueArray& array) { pushNestedArray(array, 0); }

void LuaStack::pushNestedValue(const LuaValue& value, int depth) {
    switch (value.getType()) {
        case LuaValueType::INT:
            lua_pushinteger(_state, value.intValue());
            break;
        case LuaValueType::FLOAT:
            lua_pushnumber(_state, value.floatValue());
            break;
        case LuaValueType::BOOLEAN:
            lua_pushboolean(_state, value.booleanValue());
            break;
        case LuaValueType::STRING:
            lua_pushlstring(_state, value.stringValue().data(), value.stringValue().size());
            break;
        case LuaValueType::DICT:
            pushNestedDict(value.dictValue(), depth + 1);
            break;
        case LuaValueType::ARRAY:
            pushNestedArray(value.arrayValue(), depth + 1);
            break;
        case LuaValueType::OBJECT:
            pushObject(value.ccobjectValue(), value.getObjectTypename().c_str());
            break;
    }
}

void LuaStack::pushNestedDict(const LuaValueDict& dict, int depth) {
    if (depth > kMaxLuaValueNesting || !lua_checkstack(_state, 4)) {
        lua_pushnil(_state);
        return;
    }
    lua_createtable(_state, 0, static_cast<int>(dict.size()));
    for (const auto& entry : dict) {
        lua_pushlstring(_state, entry.first.data(), entry.first.size());
        pushNestedValue(entry.second, depth);
        lua_rawset(_state, -3);
    }
}

void LuaStack::pushNestedArray(const LuaValueArray& array, int depth) {
    if (depth > kMaxLuaValueNesting || !lua_checkstack(_state, 4)) {
        lua_pushnil(_state);
        return;
    }
    lua_createtable(_state, static_cast<int>(array.size()), 0);
    int index = 1;
    for (const LuaValue& value : array) {
        pushNestedValue(value, depth);
        lua_rawseti(_state, -2, index++);
    }
}

bool LuaStack::pushFunctionByHandler(int handler) {
    toluafix_get_function_by_refid(_state, handler);
    if (!lua_isfunction(_state, -1)) {
        lua_pop(_state, 1);
        return false;
    }
    return true;
}

int LuaStack::protectedCall(int numArgs, int numResults, bool* handlerPushed, std::string* error) {
    *handlerPushed = false;
    if (numArgs < 0 || lua_gettop(_state) < numArgs + 1) {
        lua_settop(_state, 0);
        return -1;
    }
    const int functionIndex = -(numArgs + 1);
    if (!lua_isfunction(_state, functionIndex)) {
        lua_pop(_state, numArgs + 1);
        return -1;
    }
    // The script's "__G__TRACKBACK__" receives the error, once; without one, or when it
    // raises, the error gets its traceback for the report.
    if (error)
        lua_pushcfunction(_state, passOnAndKeepError);
    else
        lua_rawgeti(_state, LUA_REGISTRYINDEX, _handOverError);
    const int handler = functionIndex - 1;
    lua_insert(_state, handler);
    *handlerPushed = true;
    leaveErrorHandling(_state);
    ++_callFromLua;
    int status = lua_pcall(_state, numArgs, numResults, handler);
    --_callFromLua;
    // Marked by handOverError when the script's handler returned; calls made from inside
    // this one, the handler's own included, have each cleared their marks before.
    const bool taken = status == LUA_ERRRUN && _errorTaken;
    _errorTaken = false;
    if (status != 0) {
        if (error) {
            const char* text = lua_tostring(_state, -1);
            *error = text ? text : std::string("an error value of type ") + luaL_typename(_state, -1);
        } else if (!taken) {
            // No script function has reported this error: none is defined, it raised in
            // turn, or the error was one of memory, which reaches no handler.
            logUncaughtError();
        }
        lua_pop(_state, 2);  // the error value and the handler
    }
    return status;
}

void LuaStack::logUncaughtError() {
    const char* text = lua_tostring(_state, -1);
    log("lua: error: %s", text ? text : luaL_typename(_state, -1));
}

int LuaStack::executeFunction(int numArgs) {
    bool handlerPushed = false;
    if (protectedCall(numArgs, 1, &handlerPushed) != 0) return 0;
    int ret = 0;
    if (lua_isnumber(_state, -1)) {
        ret = static_cast<int>(lua_tointeger(_state, -1));
    } else if (lua_isboolean(_state, -1)) {
        ret = lua_toboolean(_state, -1) ? 1 : 0;
    }
    lua_pop(_state, handlerPushed ? 2 : 1);
    return ret;
}

int LuaStack::executeFunctionByHandler(int handler, int numArgs) {
    int ret = 0;
    if (pushFunctionByHandler(handler)) {
        if (numArgs > 0) lua_insert(_state, -(numArgs + 1));
        ret = executeFunction(numArgs);
    }
    lua_settop(_state, 0);
    return ret;
}

namespace {

// The engine object a userdata stands for: one the identity tables hold and that has not
// been destroyed. Null for anything else.
Ref* engineObjectAt(lua_State* L, int index) {
    if (lua_type(L, index) != LUA_TUSERDATA || lua_objlen(L, index) < sizeof(void*)) return nullptr;
    void* address = *static_cast<void**>(lua_touserdata(L, index));
    if (!address) return nullptr;
    index = lua_gettop(L) + index + 1;
    lua_pushstring(L, TOLUA_VALUE_ROOT);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return nullptr;
    }
    lua_pushlightuserdata(L, address);
    lua_rawget(L, -2);
    bool rooted = lua_rawequal(L, -1, index);
    lua_pop(L, 2);
    return rooted ? static_cast<Ref*>(address) : nullptr;
}

}  // namespace

int LuaStack::executeFunctionReturnValues(int handler, int numArgs, int numResults,
                                          std::vector<ReturnValue>& values) {
    const int top = lua_gettop(_state);
    if (!pushFunctionByHandler(handler)) {
        lua_settop(_state, top);
        return 1;
    }
    const int base = top > numArgs ? top - numArgs : 0;  // below the arguments, which the call consumes
    if (numArgs > 0) lua_insert(_state, -(numArgs + 1));
    bool handlerPushed = false;
    int status = protectedCall(numArgs, numResults, &handlerPushed);
    if (status != 0 || numResults <= 0) {
        if (lua_gettop(_state) > base) lua_settop(_state, base);
        return 0;
    }
    for (int i = 0; i < numResults; ++i) {
        ReturnValue value;
        bool keep = true;
        switch (lua_type(_state, -1)) {
            case LUA_TBOOLEAN:
                value.kind = ReturnValue::Kind::Boolean;
                value.boolean = lua_toboolean(_state, -1) != 0;
                break;
            case LUA_TNUMBER:
                value.kind = ReturnValue::Kind::Number;
                value.number = lua_tonumber(_state, -1);
                break;
            case LUA_TSTRING: {
                size_t length = 0;
                const char* text = lua_tolstring(_state, -1, &length);
                value.kind = ReturnValue::Kind::String;
                value.string.assign(text, length);
                break;
            }
            default:
                value.kind = ReturnValue::Kind::Object;
                value.object = engineObjectAt(_state, -1);
                keep = value.object != nullptr;
                break;
        }
        if (keep) values.push_back(std::move(value));
        lua_pop(_state, 1);
    }
    if (lua_gettop(_state) > base) lua_settop(_state, base);
    return 1;
}

int LuaStack::executeFunctionReturnArray(int handler, int numArgs, int numResults, __Array& resultArray) {
    std::vector<ReturnValue> values;
    int result = executeFunctionReturnValues(handler, numArgs, numResults, values);
    for (const ReturnValue& value : values) {
        switch (value.kind) {
            case ReturnValue::Kind::Boolean:
                resultArray.addObject(__Bool::create(value.boolean));
                break;
            case ReturnValue::Kind::Number:
                resultArray.addObject(__Double::create(value.number));
                break;
            case ReturnValue::Kind::String:
                resultArray.addObject(__String::create(value.string));
                break;
            case ReturnValue::Kind::Object:
                resultArray.addObject(value.object);
                break;
        }
    }
    return result;
}

int LuaStack::executeFunction(int handler, int numArgs, int numResults,
                              const std::function<void(lua_State*, int)>& func) {
    const int top = lua_gettop(_state);
    if (!pushFunctionByHandler(handler)) return 1;
    const int base = top > numArgs ? top - numArgs : 0;
    if (numArgs > 0) lua_insert(_state, -(numArgs + 1));
    bool handlerPushed = false;
    if (protectedCall(numArgs, numResults, &handlerPushed) != 0) return 0;
    if (numResults > 0 && func) func(_state, numResults);
    // The handler, and whatever results func left behind.
    if (lua_gettop(_state) > base) lua_settop(_state, base);
    return 1;
}

int LuaStack::handleAssert(const char* msg) {
    if (_callFromLua == 0) return 0;
    lua_pushfstring(_state, "ASSERT FAILED ON LUA EXECUTE: %s", msg ? msg : "unknown");
    lua_error(_state);
    return 0;
}

void LuaStack::setXXTEAKeyAndSign(const char* key, int keyLen, const char* sign, int signLen) {
    cleanupXXTEAKeyAndSign();
    if (key && keyLen > 0) {
        _xxteaKey = static_cast<char*>(std::malloc(static_cast<size_t>(keyLen)));
        if (_xxteaKey) {
            std::memcpy(_xxteaKey, key, static_cast<size_t>(keyLen));
            _xxteaKeyLen = keyLen;
        }
    }
    _xxteaEnabled = _xxteaKey != nullptr;
}

void LuaStack::cleanupXXTEAKeyAndSign() {
    if (_xxteaKey) {
        std::free(_xxteaKey);
        _xxteaKey = nullptr;
        _xxteaKeyLen = 0;
    }
}

int LuaStack::luaLoadText(lua_State* L, const char* chunk, int chunkSize, const char* chunkName) {
    if (!chunk || chunkSize < 0) {
        lua_pushfstring(L, "cannot load '%s': no data", shownName(chunkName));
        return LUA_ERRSYNTAX;
    }
    return loadScriptText(L, chunk, static_cast<size_t>(chunkSize), chunkName);
}

int LuaStack::luaLoadBuffer(lua_State* L, const char* chunk, int chunkSize, const char* chunkName) {
    if (!_xxteaEnabled || !chunk || chunkSize < 0) return luaLoadText(L, chunk, chunkSize, chunkName);

    unsigned int length = 0;
    unsigned char* text = xxtea_decrypt(reinterpret_cast<unsigned char*>(const_cast<char*>(chunk)),
                                        static_cast<unsigned int>(chunkSize),
                                        reinterpret_cast<unsigned char*>(_xxteaKey),
                                        static_cast<unsigned int>(_xxteaKeyLen), &length);
    if (!text) {
        // Reported, not loaded as an empty chunk: a wrong key, a plain or a cut file.
        lua_pushfstring(L, "cannot decrypt '%s': not a script file enciphered with this key", shownName(chunkName));
        return LUA_ERRSYNTAX;
    }
    int status = loadScriptText(L, reinterpret_cast<const char*>(text), length, chunkName);
    std::free(text);
    return status;
}

}  // namespace stage
