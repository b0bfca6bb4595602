#pragma once

#include "stage/foundation/Ref.h"
#include "stage/foundation/__Array.h"
#include "stage/scripting/lua-bindings/manual/LuaValue.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <functional>
#include <string>
#include <vector>

namespace stage {

// The one Lua 5.1 state of the process: creating it opens the Lua libraries (package.path
// and package.cpath keep only their absolute entries: nothing loads from the working
// folder), the object-identity tables, the silent print, the preloaded socket and
// file-system modules, every binding module in its fixed order and the engine's module
// loader, and Lua's own file searcher is replaced by one under the same load rules (no
// precompiled chunks; with a key, enciphered files only, but for the installed Lua
// libraries).
// Native code runs script text, files and functions only through it. Main thread only.
//
// Calls into scripts are protected: errors go to the script's global
// "__G__TRACKBACK__" function when it defines one, once each (an error that function
// raises does not come back to it), and the call returns 0. An error that no such function
// takes (none is defined, it raised in turn, or the error was one of memory) is logged
// once, as "lua: error: " and the error's text followed by the traceback of the calls it
// passed through, then, when the handler raised, "(and __G__TRACKBACK__ raised: " and its
// error's text; so is script text that does not compile. Under either interpreter, an
// error raised while an error is handled (inside "__G__TRACKBACK__", or in a call into
// scripts made while a script's own message handler runs) goes the same way.
class LuaStack : public Ref {
public:
    // A new autoreleased stack, initialised.
    static LuaStack* create();
    // The stack that owns the state (or the state's main state), or null.
    static LuaStack* fromState(lua_State* L);

    ~LuaStack() override;

    lua_State* getLuaState() const { return _state; }

    // Appends "<path>/?.lua" to package.path.
    virtual void addSearchPath(const char* path);
    // Makes func entry 2 of package.loaders (after the preload searcher); null: nothing.
    virtual void addLuaLoader(lua_CFunction func);
    // Forgets the loaded module and requires it again; 1 for a null or empty name.
    virtual int reload(const char* moduleName);

    virtual void removeScriptObjectByObject(Ref* object);
    virtual void removeScriptHandler(int handler);
    // A new function id for the function of handler (left on the stack); -1 when none.
    virtual int reallocateScriptHandler(int handler);

    // Compiles and runs the text; 0 when it does not compile (logged) or fails.
    // Precompiled chunks are refused (not compiled).
    virtual int executeString(const char* code);
    // Runs `require "filename"`: once per module name, result 0 in any case.
    virtual int executeScriptFile(const char* filename);
    // Runs `require "filename"` as executeScriptFile does (errors reach the scripts'
    // "__G__TRACKBACK__"), for callers that report the outcome: false when it raised, with
    // the error's own text in *error (a file not found gives require's "module ... not
    // found" message). Nothing is logged here: when no "__G__TRACKBACK__" function took
    // the error (none is defined, or it raised), the text goes on with the traceback (and
    // what the handler raised), for the caller's report. The Lua stack is left as it was.
    bool runScriptFile(const char* filename, std::string* error);
    virtual int executeGlobalFunction(const char* functionName);
    // Drops everything on the Lua stack.
    virtual void clean();

    // Each pushes exactly one value.
    virtual void pushInt(int intValue);
    virtual void pushFloat(float floatValue);
    virtual void pushLong(long longValue);
    virtual void pushBoolean(bool boolValue);
    virtual void pushString(const char* stringValue);
    virtual void pushString(const char* stringValue, int length);
    virtual void pushNil();
    // The engine object under its id (nil for a null object or an unregistered type).
    virtual void pushObject(Ref* objectValue, const char* typeName);
    // A LuaValue as its Lua value: an integer, a number, a boolean, a text, a table for
    // a dictionary or an array, or the object under its type name.
    virtual void pushLuaValue(const LuaValue& value);
    // A new table holding every entry under its text key.
    virtual void pushLuaValueDict(const LuaValueDict& dict);
    // A new table holding the values at keys 1, 2, 3 in list order.
    virtual void pushLuaValueArray(const LuaValueArray& array);
    // Pushes the function of handler; false (nothing pushed) when there is none.
    virtual bool pushFunctionByHandler(int handler);

    // Calls the function below numArgs arguments; the integer value of its result
    // (numbers truncated, booleans 1 or 0, anything else 0), or 0 on error.
    virtual int executeFunction(int numArgs);
    // Calls the function of handler with the numArgs arguments already pushed, then
    // empties the whole Lua stack. 0 when there is no such function.
    virtual int executeFunctionByHandler(int handler, int numArgs);
    // Calls the function of handler and appends its numResults results to resultArray,
    // last result first: booleans as __Bool, numbers as __Double, texts as __String and
    // engine objects as themselves; nil, tables, functions and emptied objects are
    // skipped. Returns as executeFunctionReturnValues does.
    virtual int executeFunctionReturnArray(int handler, int numArgs, int numResults, __Array& resultArray);
    // One result of a script function as executeFunctionReturnValues reads it.
    struct ReturnValue {
        enum class Kind { Boolean, Number, String, Object } kind;
        bool boolean = false;
        double number = 0;
        std::string string;
        Ref* object = nullptr;
    };
    // Calls the function of handler and appends its numResults results to values, last
    // result first: booleans, numbers, texts and engine objects; other values (nil,
    // tables, functions, emptied objects) are skipped. 1 when results were read or there
    // is no such function, 0 on error or when numResults <= 0. The stack is restored.
    int executeFunctionReturnValues(int handler, int numArgs, int numResults, std::vector<ReturnValue>& values);
    // Calls the function of handler; func(L, numResults) reads and pops the results.
    // 1 on success or when there is no function, 0 on error.
    virtual int executeFunction(int handler, int numArgs, int numResults,
                                const std::function<void(lua_State*, int)>& func);

    // Inside a call into scripts: raises a script error with the message (does not
    // return). Outside: returns 0.
    virtual int handleAssert(const char* msg);

    // Script files loaded from now on are deciphered with the key (none: decryption off).
    // The sign is not used.
    virtual void setXXTEAKeyAndSign(const char* key, int keyLen, const char* sign, int signLen);
    virtual void cleanupXXTEAKeyAndSign();
    // Whether a key is set: script files are then deciphered.
    bool isXXTEAEnabled() const { return _xxteaEnabled; }

    // Compiles a chunk (deciphering it first when a key is set) and pushes the function
    // or the error text; the result code of the compiler. A chunk that cannot be
    // deciphered, and a precompiled chunk (deciphered or not), is a load error naming
    // chunkName.
    int luaLoadBuffer(lua_State* L, const char* chunk, int chunkSize, const char* chunkName);
    // Compiles script text as it stands, whether or not a key is set (the installed Lua
    // libraries); a precompiled chunk is a load error naming chunkName.
    int luaLoadText(lua_State* L, const char* chunk, int chunkSize, const char* chunkName);

protected:
    LuaStack() = default;
    bool init();

    // Protected call of the function below numArgs arguments with numResults results.
    // Returns the lua_pcall status, or -1 when there was no function (everything popped);
    // *handlerPushed tells whether a message handler sits below the results. An error that
    // no script function received is logged; with `error`, a failed call leaves the error's
    // text there instead, and logs nothing.
    int protectedCall(int numArgs, int numResults, bool* handlerPushed, std::string* error = nullptr);
    // Logs the error value on top of the stack.
    void logUncaughtError();
    // Message handler of every call into scripts: hands the error to "__G__TRACKBACK__",
    // once, and marks the call when that function returned; otherwise the error value
    // becomes the text the call logs.
    static int handOverError(lua_State* L);

    // The three pushes of LuaValues at a nesting depth; containers nested too deep for
    // the Lua stack push nil.
    void pushNestedValue(const LuaValue& value, int depth);
    void pushNestedDict(const LuaValueDict& dict, int depth);
    void pushNestedArray(const LuaValueArray& array, int depth);

    lua_State* _state = nullptr;
    int _callFromLua = 0;
    // Registry reference of handOverError.
    int _handOverError = LUA_NOREF;
    // Whether "__G__TRACKBACK__" took the error of the call that just ended.
    bool _errorTaken = false;
    bool _xxteaEnabled = false;
    char* _xxteaKey = nullptr;
    int _xxteaKeyLen = 0;
    char* _xxteaSign = nullptr;
    int _xxteaSignLen = 0;
};

// A message handler for lua_pcall: turns the error value into its text followed by
// "stack traceback:" and the calls the error passed through. Native modules that call
// script functions themselves report their callbacks' errors with it.
int addScriptTraceback(lua_State* L);

}  // namespace stage
