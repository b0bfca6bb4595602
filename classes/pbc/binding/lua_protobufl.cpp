// The script module "protobufl" over the codec (classes/pbc/src/pbc.h).
//
// Objects travel as light userdata holding a token, never the object's address: each
// object handed out gets a token that no later object gets again, even one the allocator
// puts at a freed object's address. The module keeps the tokens of the objects that are
// still alive, so that a stale, foreign or made-up value is refused ("userdata %d is
// nil") instead of being followed. Slices given as a light userdata and a length name a
// byte buffer by its token (classes/net/src/known_buffers.h), never by its address: an
// encoding handed out by _wmessage_buffer (valid until that write message changes or
// goes), a body during its net callback, or a sub-message handed out by _pattern_unpack
// (valid until the next unpack with that pattern or its deletion). A token whose buffer
// is gone names nothing, even when a new buffer took the old one's address, so stale,
// foreign and made-up slices are refused ("userdata %d is nil") in every build. A full
// userdata is a slice of its own bytes.
//
// Script errors unwind with longjmp, so the functions here check their arguments before
// they allocate anything and keep no C++ objects with destructors on frames that raise.
#include "classes/pbc/binding/lua_protobufl.h"

#include "classes/net/src/known_buffers.h"
#include "classes/pbc/src/pbc.h"

extern "C" {
#include <lauxlib.h>
}

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// What a token was issued for. find compares it, so the token of a write message is refused where
// a pattern or an env is expected, although all of them reach C as plain light userdata.
enum Kind { kEnv, kRMessage, kWMessage, kPattern };

// A live object, keyed by its address.
struct Live {
    int kind;
    // The env an object was made from, which forgetTree compares when a whole env goes.
    pbc_env* env;
    void* root;   // the root message of a nested one; itself for a root
    void* token;  // what scripts hold
};

// Built on first use and shared by every Lua state in the process that opens this module. It
// mirrors tokens(): remember adds to both and forget removes from both. Using live()[p] on an
// unrecorded address would insert an empty record, so callers first look the object up with
// checkObj or objectOf.
std::map<void*, Live>& live() {
    static std::map<void*, Live> objects;
    return objects;
}

// Token -> address of the live objects. Tokens count up from 3 * 2^48, above every user
// address and apart from the byte buffers' tokens.
std::unordered_map<uintptr_t, void*>& tokens() {
    static std::unordered_map<uintptr_t, void*> t;
    return t;
}
uintptr_t g_nextToken = uintptr_t(3) << 48;

// The token of the encoding handed out per write message.
std::map<void*, void*>& handedBuffers() {
    // Holds at most one token per write message: _wmessage_buffer drops the earlier one before it
    // stores the next.
    static std::map<void*, void*> buffers;
    return buffers;
}

// A sub-message copy handed out by a pattern, with its token.
struct Copy {
    // Held by pointer so that the bytes stay put when the vector grows: a short std::string may
    // keep its characters inside the object itself, and moving it would leave the registered
    // address behind.
    std::string* bytes;
    void* token;
};
std::map<void*, std::vector<Copy>>& patternCopies() {
    static std::map<void*, std::vector<Copy>> copies;
    return copies;
}

// Ends the token of the encoding last handed out for w, or does nothing when there is none. The
// write functions call it before they touch the message, so a script that kept the old token is
// refused instead of reading bytes that may have changed.
void dropBuffer(void* w) {
    auto it = handedBuffers().find(w);
    if (it == handedBuffers().end()) return;
    kb_remove(it->second);
    handedBuffers().erase(it);
}

void dropCopies(void* p) {
    auto it = patternCopies().find(p);
    if (it == patternCopies().end()) return;
    for (const Copy& c : it->second) {
        // Unregistering comes before the delete, so that there is no moment at which a token still
        // names freed bytes.
        kb_remove(c.token);
        delete c.bytes;
    }
    patternCopies().erase(it);
}

// Removes the record, the token and the byte buffers tied to the object, but not the object: the
// caller does the pbc delete afterwards. The two belong together, because remember looks objects
// up by address. A record left behind would give a new object at a reused address the old token
// and kind.
void forget(void* p) {
    auto it = live().find(p);
    if (it == live().end()) return;
    if (it->second.kind == kWMessage) dropBuffer(p);
    if (it->second.kind == kPattern) dropCopies(p);
    tokens().erase(reinterpret_cast<uintptr_t>(it->second.token));
    live().erase(it);
}

// Forgets a root message with every nested one, or an env with everything made from it.
void forgetTree(void* p, bool isEnv) {
    // Two passes are needed: forget erases from live(), which would invalidate the iterator of a
    // loop still running over it.
    std::vector<void*> doomed;
    for (const auto& kv : live())
        if (isEnv ? kv.second.env == p : kv.second.root == p) doomed.push_back(kv.first);
    for (void* d : doomed) forget(d);
}

// Records a live object (again: a nested message handed out twice keeps its token) and
// returns its token.
void* remember(void* p, int kind, pbc_env* env, void* root) {
    auto it = live().find(p);
    if (it != live().end()) return it->second.token;
    void* token = reinterpret_cast<void*>(g_nextToken++);
    // A null root makes p its own root. The delete functions rely on this when they compare root
    // with the object to tell a root from a nested message.
    live()[p] = Live{kind, env, root ? root : p, token};
    tokens()[reinterpret_cast<uintptr_t>(token)] = p;
    return token;
}

const Live* find(void* p, int kind) {
    auto it = live().find(p);
    return it != live().end() && it->second.kind == kind ? &it->second : nullptr;
}

// The live object of that kind that token names, or null.
void* objectOf(const void* token, int kind) {
    // The token is looked up as a number and never followed. lua_touserdata gives null for a value
    // that is no userdata, and null is not a token, so callers that want to ignore bad arguments
    // can pass its result straight in.
    auto it = tokens().find(reinterpret_cast<uintptr_t>(token));
    return it != tokens().end() && find(it->second, kind) ? it->second : nullptr;
}

// The raising counterpart of objectOf. luaL_error does not return, so callers use the result
// without a null check. The number in the message is the script's argument position.
void* checkObj(lua_State* L, int idx, int kind) {
    if (!lua_isuserdata(L, idx)) luaL_error(L, "userdata %d is nil", idx);
    void* p = objectOf(lua_touserdata(L, idx), kind);
    if (!p) luaL_error(L, "userdata %d is nil", idx);
    return p;
}

// A slice at idx: a string, or an address with its length at idx + 1.
pbc_slice checkSlice(lua_State* L, int idx) {
    // The slice borrows its bytes and copies nothing: it holds while the argument stays on the Lua
    // stack and, for a token, while the buffer behind it stays registered.
    pbc_slice s{nullptr, 0};
    int t = lua_type(L, idx);
    // A string brings its own length, so argument idx + 1 is not read. Testing lua_type instead of
    // lua_isstring keeps numbers out, which lua_tolstring would convert in place.
    if (t == LUA_TSTRING) {
        size_t n;
        s.buffer = const_cast<char*>(lua_tolstring(L, idx, &n));
        s.len = static_cast<int>(n);
        return s;
    }
    if (t != LUA_TUSERDATA && t != LUA_TLIGHTUSERDATA) luaL_error(L, "userdata %d is nil", idx);
    const void* bytes = lua_touserdata(L, idx);
    size_t available = 0;
    // The limit for a full userdata is the size of its own block. For a light one, kb_find
    // replaces the token by the address and the length of the bytes it names, so the script's
    // length is measured against the real one.
    if (t == LUA_TUSERDATA) available = lua_objlen(L, idx);
    else if (!kb_find(bytes, &bytes, &available)) luaL_error(L, "userdata %d is nil", idx);
    lua_Integer len = luaL_checkinteger(L, idx + 1);
    // With 10 bytes available, lengths 0 to 10 pass and 11 raises. The last test keeps the cast to
    // the int in pbc_slice from overflowing.
    if (len < 0 || static_cast<unsigned long long>(len) > available || len > 0x7fffffff)
        luaL_error(L, "slice of %d bytes at argument %d is out of range", static_cast<int>(len), idx);
    s.buffer = const_cast<void*>(bytes);
    s.len = static_cast<int>(len);
    return s;
}

// --- environment --------------------------------------------------------------

int l_env_new(lua_State* L) {
    pbc_env* env = pbc_new();
    // The env is recorded as its own env, so forgetTree(env, true) finds this record together with
    // those of its messages and patterns.
    lua_pushlightuserdata(L, remember(env, kEnv, env, nullptr));
    return 1;
}

int l_env_register(lua_State* L) {
    pbc_env* env = static_cast<pbc_env*>(checkObj(L, 1, kEnv));
    size_t n;
    const char* s = luaL_checklstring(L, 2, &n);
    pbc_slice slice{const_cast<char*>(s), static_cast<int>(n)};
    // The script error carries a fixed text; pbc's own error text is available through
    // _last_error.
    if (pbc_register(env, &slice) != 0) return luaL_error(L, "register fail");
    return 0;
}

int l_env_type(lua_State* L) {
    pbc_env* env = static_cast<pbc_env*>(checkObj(L, 1, kEnv));
    const char* type = luaL_checkstring(L, 2);
    // Without a key the script gets one boolean, true when pbc_type returns nonzero. With a key it
    // gets the numeric code, followed by the type name when pbc_type supplies one.
    if (lua_isnoneornil(L, 3)) {
        lua_pushboolean(L, pbc_type(env, type, nullptr, nullptr));
        return 1;
    }
    const char* key = luaL_checkstring(L, 3);
    const char* typeName = nullptr;
    int code = pbc_type(env, type, key, &typeName);
    lua_pushinteger(L, code);
    if (!typeName) return 1;
    lua_pushstring(L, typeName);
    return 2;
}

int l_last_error(lua_State* L) {
    pbc_env* env = static_cast<pbc_env*>(checkObj(L, 1, kEnv));
    lua_pushstring(L, pbc_error(env));
    return 1;
}

// --- gc object ------------------------------------------------------------------

const char kGcMarker = 0;  // metatable key (its address) that marks a gc object

// Holds tokens: what was deleted meanwhile is passed over, and never confused with a
// newer object at the same address.
struct GcObj {
    // The token of the env. Null means that clearGcObj has already run, and the object is then
    // refused by checkGcObj.
    void* env;
    int patternCap, patternNum;
    void** patterns;
    int messageCap, messageNum;
    void** messages;
};

// Installed as the __gc metamethod. One env can be wrapped by several gc objects: the first one
// cleared deletes it, and for the others its token no longer resolves, so the delete is skipped.
int clearGcObj(lua_State* L) {
    GcObj* g = static_cast<GcObj*>(lua_touserdata(L, 1));
    if (!g || !g->env) return 0;
    // Patterns and messages go before the env. forgetTree(env, true) erases their records too,
    // after which objectOf could not resolve these tokens and their pbc deletes would be left out.
    for (int i = 0; i < g->patternNum; ++i)
        if (void* p = objectOf(g->patterns[i], kPattern)) {
            forget(p);
            pbc_pattern_delete(static_cast<pbc_pattern*>(p));
        }
    for (int i = 0; i < g->messageNum; ++i)
        if (void* m = objectOf(g->messages[i], kRMessage)) {
            forgetTree(m, false);
            pbc_rmessage_delete(static_cast<pbc_rmessage*>(m));
        }
    std::free(g->patterns);
    std::free(g->messages);
    if (void* env = objectOf(g->env, kEnv)) {
        forgetTree(env, true);
        pbc_delete(static_cast<pbc_env*>(env));
    }
    // A second run now returns at the env test above, so the lists are not freed twice.
    std::memset(g, 0, sizeof *g);
    return 0;
}

int l_gc(lua_State* L) {
    if (!lua_isuserdata(L, 1) || !objectOf(lua_touserdata(L, 1), kEnv)) return luaL_error(L, "userdata %d is nil", 1);
    GcObj* g = static_cast<GcObj*>(lua_newuserdata(L, sizeof(GcObj)));
    std::memset(g, 0, sizeof *g);
    g->patterns = static_cast<void**>(std::malloc(4 * sizeof(void*)));
    g->messages = static_cast<void**>(std::malloc(4 * sizeof(void*)));
    // A failed malloc is tolerated here: a null list with capacity 0 makes append allocate four
    // slots on the first add.
    g->patternCap = g->patterns ? 4 : 0;
    g->messageCap = g->messages ? 4 : 0;
    g->env = lua_touserdata(L, 1);
    lua_createtable(L, 0, 2);
    lua_pushcfunction(L, clearGcObj);
    lua_setfield(L, -2, "__gc");
    // The marker entry is stored under the address of kGcMarker, and checkGcObj recognises the
    // object by it. lua_rawset takes key and value from the top, which leaves the metatable at -3.
    lua_pushlightuserdata(L, const_cast<char*>(&kGcMarker));
    lua_pushboolean(L, 1);
    lua_rawset(L, -3);
    // Attached last, when the fields are filled in, because from here on the collector may call
    // clearGcObj on the object.
    lua_setmetatable(L, -2);
    return 1;
}

GcObj* checkGcObj(lua_State* L) {
    GcObj* g = static_cast<GcObj*>(lua_touserdata(L, 1));
    // The type test matters because lua_touserdata also returns light userdata, which in this
    // module are tokens and must not be dereferenced as a GcObj. lua_getmetatable stands last
    // because it pushes a value when it succeeds; the lua_pop of two below removes that metatable
    // along with the marker.
    bool ok = g && lua_type(L, 1) == LUA_TUSERDATA && lua_getmetatable(L, 1);
    if (ok) {
        lua_pushlightuserdata(L, const_cast<char*>(&kGcMarker));
        lua_rawget(L, -2);
        ok = lua_toboolean(L, -1);
        lua_pop(L, 2);
    }
    if (!ok || !g->env) luaL_error(L, "userdata %d is not a gc object", 1);
    return g;
}

// Appends to a malloc'ed list that grows 4, 8, 16 and so on. The list pointer is replaced only
// after realloc succeeded: on failure the old block is still owned and unchanged, the item is not
// stored, and the caller raises.
template <typename T>
bool append(T**& list, int& cap, int& num, T* item) {
    if (num == cap) {
        int ncap = cap ? cap * 2 : 4;
        T** grown = static_cast<T**>(std::realloc(list, static_cast<size_t>(ncap) * sizeof(T*)));
        if (!grown) return false;
        list = grown;
        cap = ncap;
    }
    list[num++] = item;
    return true;
}

int l_add_pattern(lua_State* L) {
    GcObj* g = checkGcObj(L);
    void* token = lua_touserdata(L, 2);
    if (!objectOf(token, kPattern)) return luaL_error(L, "userdata %d is nil", 2);
    // A pattern added twice is still deleted once: clearGcObj forgets it at the first entry, and
    // the second entry then resolves to null.
    if (!append(g->patterns, g->patternCap, g->patternNum, token)) return luaL_error(L, "out of memory");
    return 0;
}

int l_add_rmessage(lua_State* L) {
    GcObj* g = checkGcObj(L);
    void* token = lua_touserdata(L, 2);
    void* m = objectOf(token, kRMessage);
    // Nested messages are refused because clearGcObj hands its entries to pbc_rmessage_delete,
    // which this module calls for roots alone. The objectOf test has to come first, or live()[m]
    // would insert a record.
    if (!m || live()[m].root != m) return luaL_error(L, "userdata %d is nil", 2);
    if (!append(g->messages, g->messageCap, g->messageNum, token)) return luaL_error(L, "out of memory");
    return 0;
}

// --- read messages ----------------------------------------------------------------

int l_rmessage_new(lua_State* L) {
    pbc_env* env = static_cast<pbc_env*>(checkObj(L, 1, kEnv));
    const char* type = luaL_checkstring(L, 2);
    pbc_slice s = checkSlice(L, 3);
    pbc_rmessage* m = pbc_rmessage_new(env, type, &s);
    // When pbc returns no message the script gets no result instead of an error, and no token is
    // issued.
    if (!m) return 0;
    lua_pushlightuserdata(L, remember(m, kRMessage, env, nullptr));
    return 1;
}

int l_rmessage_delete(lua_State* L) {
    void* m = checkObj(L, 1, kRMessage);
    if (live()[m].root != m) return 0;  // nested messages go with their root
    // The records go before the memory does. Nested messages that the script still holds are cut
    // off here as well: their tokens raise in checkObj from now on.
    forgetTree(m, false);
    pbc_rmessage_delete(static_cast<pbc_rmessage*>(m));
    return 0;
}

// Common arguments of the numeric getters. The index is required here, while the string and
// message getters take a missing one as 0. The key points into the Lua string at argument 2 and
// holds while that stays on the stack.
pbc_rmessage* readArgs(lua_State* L, const char** key, int* index) {
    pbc_rmessage* m = static_cast<pbc_rmessage*>(checkObj(L, 1, kRMessage));
    *key = luaL_checkstring(L, 2);
    *index = static_cast<int>(luaL_checkinteger(L, 3));
    return m;
}

// pbc returns a 64-bit value in two halves: low 5 and high 1 give 4294967301. The integer getters
// below share this and differ in how they present the 64 bits to the script.
uint64_t readInt(lua_State* L) {
    const char* key;
    int index;
    pbc_rmessage* m = readArgs(L, &key, &index);
    uint32_t hi = 0;
    uint32_t low = pbc_rmessage_integer(m, key, index, &hi);
    return uint64_t(low) | uint64_t(hi) << 32;
}

int l_rmessage_integer(lua_State* L) {
    // Keeps the low 32 bits and reads them as signed, so 0xFFFFFFFF becomes -1. The high half is
    // dropped; wider values need one of the 64-bit or 52-bit getters.
    lua_pushinteger(L, static_cast<int32_t>(static_cast<uint32_t>(readInt(L))));
    return 1;
}

int l_rmessage_int32(lua_State* L) {
    // The low 32 bits travel as a pointer value, zero-extended: 0xFFFFFFFF arrives as 4294967295
    // and not as -1. This light userdata is a number in disguise, not a token.
    lua_pushlightuserdata(L, reinterpret_cast<void*>(static_cast<uintptr_t>(static_cast<uint32_t>(readInt(L)))));
    return 1;
}

int l_rmessage_int64(lua_State* L) {
    uint64_t v = readInt(L);
    char b[8];
    // Least significant byte first, whatever the byte order of the host: 258 becomes the bytes 2
    // and 1 followed by six zeros. _wmessage_int64 takes the same string back.
    for (int i = 0; i < 8; ++i) b[i] = static_cast<char>(v >> (8 * i));
    lua_pushlstring(L, b, 8);
    return 1;
}

int l_rmessage_int52(lua_State* L) {
    // The bits are read as signed before they become a Lua number. A double holds integers exactly
    // up to 2^53 in magnitude; beyond that the script sees a rounded value.
    lua_pushnumber(L, static_cast<lua_Number>(static_cast<int64_t>(readInt(L))));
    return 1;
}

int l_rmessage_uint52(lua_State* L) {
    // The same bits read as unsigned: all ones gives about 1.8e19 here, but -1 through
    // _rmessage_int52.
    lua_pushnumber(L, static_cast<lua_Number>(readInt(L)));
    return 1;
}

int l_rmessage_real(lua_State* L) {
    const char* key;
    int index;
    pbc_rmessage* m = readArgs(L, &key, &index);
    lua_pushnumber(L, pbc_rmessage_real(m, key, index));
    return 1;
}

int l_rmessage_string(lua_State* L) {
    pbc_rmessage* m = static_cast<pbc_rmessage*>(checkObj(L, 1, kRMessage));
    const char* key = luaL_checkstring(L, 2);
    // A missing or non-numeric index means the first element, 0.
    int index = lua_isnumber(L, 3) ? static_cast<int>(lua_tointeger(L, 3)) : 0;
    int sz = 0;
    const char* s = pbc_rmessage_string(m, key, index, &sz);
    // The explicit length lets zero bytes inside the value survive. A null from pbc becomes the
    // empty string, so the script gets a string in both cases.
    if (s) lua_pushlstring(L, s, static_cast<size_t>(sz));
    else lua_pushliteral(L, "");
    return 1;
}

int l_rmessage_message(lua_State* L) {
    pbc_rmessage* m = static_cast<pbc_rmessage*>(checkObj(L, 1, kRMessage));
    const char* key = luaL_checkstring(L, 2);
    int index = lua_isnumber(L, 3) ? static_cast<int>(lua_tointeger(L, 3)) : 0;
    pbc_rmessage* child = pbc_rmessage_message(m, key, index);
    if (!child) return 0;
    // The child takes the parent's root, not the parent itself: where A holds B and B holds C, the
    // root of C is A, so deleting A forgets all three in one sweep. The reference survives the
    // insertion in remember, since std::map does not move its elements.
    const Live& parent = live()[m];
    lua_pushlightuserdata(L, remember(child, kRMessage, parent.env, parent.root));
    return 1;
}

int l_rmessage_size(lua_State* L) {
    pbc_rmessage* m = static_cast<pbc_rmessage*>(checkObj(L, 1, kRMessage));
    lua_pushinteger(L, pbc_rmessage_size(m, luaL_checkstring(L, 2)));
    return 1;
}

// --- write messages ---------------------------------------------------------------

int l_wmessage_new(lua_State* L) {
    pbc_env* env = static_cast<pbc_env*>(checkObj(L, 1, kEnv));
    pbc_wmessage* w = pbc_wmessage_new(env, luaL_checkstring(L, 2));
    if (!w) return 0;
    lua_pushlightuserdata(L, remember(w, kWMessage, env, nullptr));
    return 1;
}

int l_wmessage_delete(lua_State* L) {
    // Uses objectOf, so a stale or foreign value is ignored quietly, whereas _rmessage_delete
    // raises for one. Nested messages are ignored as well, because they go with their root.
    void* w = objectOf(lua_touserdata(L, 1), kWMessage);
    if (!w || live()[w].root != w) return 0;
    forgetTree(w, false);
    pbc_wmessage_delete(static_cast<pbc_wmessage*>(w));
    return 0;
}

pbc_wmessage* writeArgs(lua_State* L, const char** key) {
    pbc_wmessage* w = static_cast<pbc_wmessage*>(checkObj(L, 1, kWMessage));
    *key = luaL_checkstring(L, 2);
    return w;
}

void writeInt(pbc_wmessage* w, const char* key, uint64_t v) {
    // Writing changes the encoding: what was handed out before is no longer valid.
    dropBuffer(w);
    pbc_wmessage_integer(w, key, static_cast<uint32_t>(v), static_cast<uint32_t>(v >> 32));
}

int l_wmessage_integer(lua_State* L) {
    const char* key;
    pbc_wmessage* w = writeArgs(L, &key);
    // Narrowed to 32 bits, then sign-extended to 64: -2 is written as low 0xFFFFFFFE and high
    // 0xFFFFFFFF, so a 64-bit reader also sees -2.
    int32_t v = static_cast<int32_t>(luaL_checkinteger(L, 3));
    writeInt(w, key, static_cast<uint64_t>(static_cast<int64_t>(v)));
    return 0;
}

int l_wmessage_real(lua_State* L) {
    const char* key;
    pbc_wmessage* w = writeArgs(L, &key);
    // The value is read before dropBuffer, so a bad argument raises while the message and its
    // handed-out encoding are still untouched.
    double v = luaL_checknumber(L, 3);
    dropBuffer(w);
    pbc_wmessage_real(w, key, v);
    return 0;
}

int l_wmessage_string(lua_State* L) {
    const char* key;
    pbc_wmessage* w = writeArgs(L, &key);
    size_t n;
    const char* s = luaL_checklstring(L, 3, &n);
    dropBuffer(w);
    // The length is passed separately, so bytes after an embedded zero are handed over too. The
    // error text uses %s and therefore stops at the first zero.
    if (pbc_wmessage_string(w, key, s, static_cast<int>(n)) != 0) return luaL_error(L, "Write string error : %s", s);
    return 0;
}

int l_wmessage_message(lua_State* L) {
    const char* key;
    pbc_wmessage* w = writeArgs(L, &key);
    dropBuffer(w);
    pbc_wmessage* child = pbc_wmessage_message(w, key);
    if (!child) return 0;
    // As with read messages, the child joins the root of its parent, so a script deletes the root
    // and the tokens of the nested messages end with it.
    const Live& parent = live()[w];
    lua_pushlightuserdata(L, remember(child, kWMessage, parent.env, parent.root));
    return 1;
}

int l_wmessage_int32(lua_State* L) {
    const char* key;
    pbc_wmessage* w = writeArgs(L, &key);
    // Expects the form that _rmessage_int32 returns, the integer itself as a pointer value; a
    // plain number is refused. The value is zero-extended, so the high half written is 0 even for
    // 0xFFFFFFFF.
    if (!lua_islightuserdata(L, 3)) return luaL_error(L, "Need a lightuserdata for int32");
    writeInt(w, key, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(lua_touserdata(L, 3))));
    return 0;
}

int l_wmessage_int64(lua_State* L) {
    const char* key;
    pbc_wmessage* w = writeArgs(L, &key);
    // Two carriers are accepted: a light userdata whose pointer value is the integer, or a string
    // of exactly 8 bytes, lowest byte first. lua_type tells a number from a string, so plain
    // numbers end in the default case and raise.
    switch (lua_type(L, 3)) {
    case LUA_TLIGHTUSERDATA:
        writeInt(w, key, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(lua_touserdata(L, 3))));
        return 0;
    case LUA_TSTRING: {
        size_t n;
        const unsigned char* s = reinterpret_cast<const unsigned char*>(lua_tolstring(L, 3, &n));
        if (n != 8) return luaL_error(L, "Need an 8 length string for int64");
        uint64_t v = 0;
        for (int i = 0; i < 8; ++i) v |= uint64_t(s[i]) << (8 * i);
        writeInt(w, key, v);
        return 0;
    }
    default: return luaL_error(L, "Need an int64 type");
    }
}

int l_wmessage_int52(lua_State* L) {
    const char* key;
    pbc_wmessage* w = writeArgs(L, &key);
    double v = luaL_checknumber(L, 3);
    // The range is tested first because converting an out-of-range double to an integer is
    // undefined in C++. The upper bound is exclusive, since 2^63 itself does not fit. NaN fails
    // both comparisons and is written as 0; fractions are cut off, so -2.7 becomes -2.
    int64_t i = (v >= -9223372036854775808.0 && v < 9223372036854775808.0) ? static_cast<int64_t>(v) : 0;
    writeInt(w, key, static_cast<uint64_t>(i));
    return 0;
}

int l_wmessage_uint52(lua_State* L) {
    const char* key;
    pbc_wmessage* w = writeArgs(L, &key);
    double v = luaL_checknumber(L, 3);
    if (v < 0) return luaL_error(L, "negative number : %f passed to unsigned field", v);
    // NaN passes the negative test above, because every ordered comparison with it is false. Here
    // it fails again and is written as 0, like values from 2^64 up.
    uint64_t u = v < 18446744073709551616.0 ? static_cast<uint64_t>(v) : 0;
    writeInt(w, key, u);
    return 0;
}

int l_wmessage_buffer(lua_State* L) {
    pbc_wmessage* w = static_cast<pbc_wmessage*>(checkObj(L, 1, kWMessage));
    // The old token ends before the message is encoded again, so a second call makes the first
    // call's result unusable even when nothing was written in between.
    dropBuffer(w);
    pbc_slice s;
    pbc_wmessage_buffer(w, &s);
    void* token = kb_add(s.buffer, static_cast<size_t>(s.len));
    handedBuffers()[w] = token;
    // Token and length are returned side by side, the two consecutive arguments that checkSlice
    // expects.
    lua_pushlightuserdata(L, token);
    lua_pushinteger(L, s.len);
    return 2;
}

int l_wmessage_buffer_string(lua_State* L) {
    pbc_wmessage* w = static_cast<pbc_wmessage*>(checkObj(L, 1, kWMessage));
    dropBuffer(w);
    pbc_slice s;
    pbc_wmessage_buffer(w, &s);
    // Lua copies the bytes, so this result outlives the write message, unlike the token that
    // _wmessage_buffer returns.
    lua_pushlstring(L, static_cast<const char*>(s.buffer), static_cast<size_t>(s.len));
    return 1;
}

// --- patterns --------------------------------------------------------------------

int l_pattern_new(lua_State* L) {
    pbc_env* env = static_cast<pbc_env*>(checkObj(L, 1, kEnv));
    const char* type = luaL_checkstring(L, 2);
    const char* format = luaL_checkstring(L, 3);
    pbc_pattern* p = pbc_pattern_new(env, type, format);
    // A pattern that cannot be created raises, while the message constructors return no value.
    if (!p) return luaL_error(L, "create patten %s (%s) failed", type, format);
    lua_pushlightuserdata(L, remember(p, kPattern, env, nullptr));
    return 1;
}

int l_pattern_delete(lua_State* L) {
    void* p = objectOf(lua_touserdata(L, 1), kPattern);
    if (!p) return 0;
    forget(p);
    pbc_pattern_delete(static_cast<pbc_pattern*>(p));
    return 0;
}

int l_pattern_size(lua_State* L) {
    lua_pushinteger(L, pbc_pattern_size(luaL_checkstring(L, 1)));
    return 1;
}

// Arguments 1 to 3 of pack and unpack: the pattern, a format that is the pattern's own
// and a record size that holds it.
pbc_pattern* checkPatternArgs(lua_State* L, const char** format, int* size) {
    pbc_pattern* p = static_cast<pbc_pattern*>(checkObj(L, 1, kPattern));
    *format = luaL_checkstring(L, 2);
    lua_Integer sz = luaL_checkinteger(L, 3);
    // The formats must be equal because pack and unpack walk the record by the script's letters: a
    // longer format would run past the record, and a different letter would misread a slot. A
    // record size above the pattern's own is accepted.
    if (std::strcmp(*format, pbc_pattern_letters(p)) != 0)
        luaL_error(L, "format %s does not match the pattern (%s)", *format, pbc_pattern_letters(p));
    if (sz < pbc_pattern_size(*format) || sz > 0x7fffffff)
        luaL_error(L, "record size %d too small for format %s", static_cast<int>(sz), *format);
    *size = static_cast<int>(sz);
    return p;
}

// Bytes that a letter takes in the record. Slots follow one another without padding: in "idS" they
// start at 0, 4 and 12, and the record ends at 76. The sums have to agree with pbc's layout,
// because the same record is passed to pbc_pattern_pack and pbc_pattern_unpack. Upper-case
// letters, which stand for arrays, take the default.
int slotSize(char c) {
    switch (c) {
    case 'b': case 'i': case 'p': return 4;
    case 'd': case 'r': case 'u': case 'x': return 8;
    case 'm': case 's': return 16;
    default: return 64;
    }
}

// Checks one value for a lower-case letter (raises); the value is at the stack top.
void checkValue(lua_State* L, char letter, int argIndex) {
    switch (letter) {
    case 'i': luaL_checkinteger(L, -1); break;
    // Every value passes, because fillValue converts by Lua truth: nil and false give 0,
    // everything else gives 1.
    case 'b': break;
    case 'p':
        if (!lua_islightuserdata(L, -1)) luaL_error(L, "Need a lightuserdata for argument %d", argIndex);
        break;
    case 'd': case 'u': case 'r': luaL_checknumber(L, -1); break;
    case 'x': {
        size_t n = 0;
        // A number is refused although Lua could turn it into text, because the raw bytes are the
        // value. Bytes after the eighth are ignored by fillValue.
        if (lua_type(L, -1) != LUA_TSTRING || (lua_tolstring(L, -1, &n), n < 8))
            luaL_error(L, "Need a string of 8 bytes or more for argument %d", argIndex);
        break;
    }
    case 's':
        if (!lua_isstring(L, -1)) luaL_error(L, "Need a string for argument %d", argIndex);
        break;
    case 'm':
        if (lua_isstring(L, -1)) break;
        if (lua_type(L, -1) == LUA_TTABLE) {
            // A table has to hold a token at 1 and a length at 2, the shape that pushSubMessage
            // builds. Both are popped before the tests that raise or leave, so the value itself is
            // on top again for the caller to pop. An unknown token and a wrongly shaped table get
            // different messages.
            lua_rawgeti(L, -1, 1);
            lua_rawgeti(L, -2, 2);
            const void* bytes;
            size_t available = 0;
            bool ok = lua_islightuserdata(L, -2) && lua_isnumber(L, -1);
            lua_Integer len = lua_tointeger(L, -1);
            bool known = ok && kb_find(lua_touserdata(L, -2), &bytes, &available);
            lua_pop(L, 2);
            if (ok && !known) luaL_error(L, "userdata %d is nil", argIndex);
            if (ok && len >= 0 && static_cast<unsigned long long>(len) <= available) break;
        }
        luaL_error(L, "Need a message slice for argument %d", argIndex);
        break;
    default: luaL_error(L, "unknown format %c", letter);
    }
}

pbc_slice sliceValue(lua_State* L) {
    pbc_slice s{nullptr, 0};
    if (lua_type(L, -1) == LUA_TTABLE) {
        // Checked already: the token names a live buffer of at least that many bytes.
        lua_rawgeti(L, -1, 1);
        // The index is -2 because the token pushed just before moved the table down by one.
        lua_rawgeti(L, -2, 2);
        const void* bytes = nullptr;
        size_t available;
        kb_find(lua_touserdata(L, -2), &bytes, &available);
        s.buffer = const_cast<void*>(bytes);
        s.len = static_cast<int>(lua_tointeger(L, -1));
        lua_pop(L, 2);
        return s;
    }
    size_t n;
    s.buffer = const_cast<char*>(lua_tolstring(L, -1, &n));
    s.len = static_cast<int>(n);
    return s;
}

// Converts the checked value at the stack top into a slot or an array element.
void fillValue(lua_State* L, char letter, unsigned char* slot, pbc_array_block* array) {
    int32_t i32;
    uint32_t u32;
    int64_t i64;
    uint64_t u64;
    double d;
    pbc_slice s;
    // The caller sets exactly one of slot and array. Slots are written with memcpy because the
    // packed offsets need not be aligned: in "id" the 8-byte slot starts at 4.
    switch (letter) {
    case 'i': case 'b':
        i32 = letter == 'b' ? lua_toboolean(L, -1) : static_cast<int32_t>(lua_tointeger(L, -1));
        // An array element takes its integer as two halves, so a negative value needs a high half
        // of all ones: -2 goes in as 0xFFFFFFFE and 0xFFFFFFFF. A single slot is just the four
        // bytes of the int.
        if (array) pbc_array_push_integer(array, static_cast<uint32_t>(i32), i32 < 0 ? ~0u : 0);
        else std::memcpy(slot, &i32, 4);
        break;
    case 'p':
        u32 = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(lua_touserdata(L, -1)));
        if (array) pbc_array_push_integer(array, u32, 0);
        else std::memcpy(slot, &u32, 4);
        break;
    case 'd':
        d = lua_tonumber(L, -1);
        // As in l_wmessage_int52, values outside the signed 64-bit range and NaN become 0 instead
        // of going through an undefined conversion.
        i64 = (d >= -9223372036854775808.0 && d < 9223372036854775808.0) ? static_cast<int64_t>(d) : 0;
        if (array) pbc_array_push_integer(array, static_cast<uint32_t>(i64), static_cast<uint32_t>(static_cast<uint64_t>(i64) >> 32));
        else std::memcpy(slot, &i64, 8);
        break;
    case 'u':
        d = lua_tonumber(L, -1);
        u64 = (d >= 0 && d < 18446744073709551616.0) ? static_cast<uint64_t>(d) : static_cast<uint64_t>(static_cast<int64_t>(d > -9.2e18 ? d : 0));
        if (array) pbc_array_push_integer(array, static_cast<uint32_t>(u64), static_cast<uint32_t>(u64 >> 32));
        else std::memcpy(slot, &u64, 8);
        break;
    case 'r':
        d = lua_tonumber(L, -1);
        if (array) pbc_array_push_real(array, d);
        else std::memcpy(slot, &d, 8);
        break;
    case 'x': {
        const unsigned char* b = reinterpret_cast<const unsigned char*>(lua_tostring(L, -1));
        u64 = 0;
        // Assembled from the lowest byte up, the reverse of the 'x' case in pushElement.
        // checkValue made sure that at least eight bytes are there.
        for (int k = 0; k < 8; ++k) u64 |= uint64_t(b[k]) << (8 * k);
        if (array) pbc_array_push_integer(array, static_cast<uint32_t>(u64), static_cast<uint32_t>(u64 >> 32));
        else std::memcpy(slot, &u64, 8);
        break;
    }
    default:  // s, m
        s = sliceValue(L);
        if (array) pbc_array_push_slice(array, &s);
        else std::memcpy(slot, &s, sizeof s);
        break;
    }
}

int l_pattern_pack(lua_State* L) {
    const char* format;
    int size;
    pbc_pattern* p = checkPatternArgs(L, &format, &size);
    int n = static_cast<int>(std::strlen(format));
    // Check everything first: nothing below raises once memory is taken.
    for (int k = 0; k < n; ++k) {
        int arg = 4 + k;
        char c = format[k];
        char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (c == lower) {
            // checkValue looks at the stack top, so a copy of the argument is pushed for it and
            // popped afterwards. Array elements below are handled the same way.
            lua_pushvalue(L, arg);
            checkValue(L, c, arg);
            lua_pop(L, 1);
            continue;
        }
        if (lua_type(L, arg) != LUA_TTABLE) return luaL_error(L, "need table for array type");
        int count = static_cast<int>(lua_objlen(L, arg));
        for (int e = 1; e <= count; ++e) {
            // Raw access runs no metamethods, so no script code can change the table between this
            // pass and the filling pass, which reads the same elements again.
            lua_rawgeti(L, arg, e);
            checkValue(L, lower, arg);
            lua_pop(L, 1);
        }
    }
    // The record is zeroed because its array blocks are pushed to without any set-up call.
    unsigned char* record = static_cast<unsigned char*>(std::calloc(1, static_cast<size_t>(size)));
    if (!record) return luaL_error(L, "out of memory");
    int offset = 0;
    for (int k = 0; k < n; ++k) {
        int arg = 4 + k;
        char c = format[k];
        char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (c == lower) {
            lua_pushvalue(L, arg);
            fillValue(L, c, record + offset, nullptr);
            lua_pop(L, 1);
        } else {
            pbc_array_block* array = reinterpret_cast<pbc_array_block*>(record + offset);
            int count = static_cast<int>(lua_objlen(L, arg));
            for (int e = 1; e <= count; ++e) {
                lua_rawgeti(L, arg, e);
                fillValue(L, lower, nullptr, array);
                lua_pop(L, 1);
            }
        }
        offset += slotSize(c);
    }
    int cap = 128;
    char* buffer = nullptr;
    int left = -1;
    // Tries buffers of 128, 256, 512 bytes and so on. Only a result of -1 leads to another round;
    // other negative results end the loop at once. The limit lets 2^30 be the last size tried,
    // since doubling that would overflow int. If realloc fails, left is still -1 and the call ends
    // in the error below.
    for (;;) {
        char* grown = static_cast<char*>(std::realloc(buffer, static_cast<size_t>(cap)));
        if (!grown) break;
        buffer = grown;
        pbc_slice out{buffer, cap};
        left = pbc_pattern_pack(p, record, &out);
        if (left >= 0 || left != -1 || cap > (1 << 29)) break;
        cap *= 2;
    }
    // left is the unused rest of the buffer: with cap 128 and left 100, the encoding is the first
    // 28 bytes.
    if (left >= 0) lua_pushlstring(L, buffer, static_cast<size_t>(cap - left));
    std::free(buffer);
    // The arrays are reached through the record, so they are closed before it is freed. All memory
    // is released ahead of the error below, because luaL_error does not return.
    pbc_pattern_close_arrays(p, record);
    std::free(record);
    if (left < 0) return luaL_error(L, "pattern pack failed");
    return 1;
}

void pushSubMessage(lua_State* L, pbc_pattern* p, const pbc_slice* s) {
    // A copy that stays readable until this pattern unpacks again or is deleted.
    std::string* copy = new std::string(static_cast<const char*>(s->buffer), static_cast<size_t>(s->len));
    void* token = kb_add(copy->data(), copy->size());
    patternCopies()[p].push_back(Copy{copy, token});
    // The result is the table {token, length}, which an 'm' argument of _pattern_pack accepts as
    // it is.
    lua_createtable(L, 2, 0);
    lua_pushlightuserdata(L, token);
    lua_rawseti(L, -2, 1);
    lua_pushinteger(L, s->len);
    lua_rawseti(L, -2, 2);
}

// Pushes one value. The letter decides which of i, f and s is read; the other two are ignored. 'd'
// and 'u' get the same 64 bits and differ in the sign: all ones is -1 for 'd' and about 1.8e19 for
// 'u'.
void pushElement(lua_State* L, pbc_pattern* p, char letter, uint64_t i, double f, const pbc_slice* s) {
    switch (letter) {
    case 'i': lua_pushinteger(L, static_cast<int32_t>(static_cast<uint32_t>(i))); break;
    case 'b': lua_pushboolean(L, i != 0); break;
    case 'p': lua_pushlightuserdata(L, reinterpret_cast<void*>(static_cast<uintptr_t>(static_cast<uint32_t>(i)))); break;
    case 'd': lua_pushnumber(L, static_cast<lua_Number>(static_cast<int64_t>(i))); break;
    case 'u': lua_pushnumber(L, static_cast<lua_Number>(i)); break;
    case 'r': lua_pushnumber(L, f); break;
    case 'x': {
        char b[8];
        for (int k = 0; k < 8; ++k) b[k] = static_cast<char>(i >> (8 * k));
        lua_pushlstring(L, b, 8);
        break;
    }
    case 's': lua_pushlstring(L, static_cast<const char*>(s->buffer), static_cast<size_t>(s->len)); break;
    case 'm': pushSubMessage(L, p, s); break;
    default: lua_pushnil(L); break;
    }
}

int l_pattern_unpack(lua_State* L) {
    const char* format;
    int size;
    pbc_pattern* p = checkPatternArgs(L, &format, &size);
    int t = lua_type(L, 4);
    if (t != LUA_TSTRING && t != LUA_TUSERDATA && t != LUA_TLIGHTUSERDATA) return luaL_error(L, "Need a userdata");
    pbc_slice in = checkSlice(L, 4);
    int n = static_cast<int>(std::strlen(format));
    // Up to n results pile up on the stack. While an array of sub-messages is built there are also
    // the inner table and the value being stored in it, so n + 3 leaves enough room.
    if (!lua_checkstack(L, n + 3)) return luaL_error(L, "stack overflow");
    int before = lua_gettop(L);
    unsigned char* record = static_cast<unsigned char*>(std::calloc(1, static_cast<size_t>(size)));
    if (!record) return luaL_error(L, "out of memory");
    // Input that does not unpack gives the script no results instead of an error.
    if (pbc_pattern_unpack(p, &in, record) != 0) {
        std::free(record);
        return 0;
    }
    dropCopies(p);
    int offset = 0;
    for (int k = 0; k < n; ++k) {
        char c = format[k];
        char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        unsigned char* slot = record + offset;
        if (c != lower) {
            pbc_array_block* array = reinterpret_cast<pbc_array_block*>(slot);
            int count = pbc_array_size(array);
            lua_createtable(L, count, 0);
            for (int e = 0; e < count; ++e) {
                uint32_t hi = 0;
                uint32_t low = pbc_array_integer(array, e, &hi);
                // Integer, real and slice are all fetched for the element, and pushElement uses
                // the one its letter calls for. Elements count from 0 in the block and from 1 in
                // the Lua table.
                pushElement(L, p, lower, uint64_t(low) | uint64_t(hi) << 32, pbc_array_real(array, e),
                            pbc_array_slice(array, e));
                lua_rawseti(L, -2, e + 1);
            }
        } else {
            uint64_t i = 0;
            double f = 0;
            pbc_slice s{nullptr, 0};
            int32_t i32;
            uint32_t u32;
            switch (c) {
            case 'i': case 'b':
                std::memcpy(&i32, slot, 4);
                // Sign-extended to fit the common 64-bit parameter. pushElement narrows it back
                // for 'i' and tests it against 0 for 'b'.
                i = static_cast<uint64_t>(static_cast<int64_t>(i32));
                break;
            case 'p':
                std::memcpy(&u32, slot, 4);
                i = u32;
                break;
            case 'd': case 'u': case 'x': std::memcpy(&i, slot, 8); break;
            case 'r': std::memcpy(&f, slot, 8); break;
            case 's': case 'm': std::memcpy(&s, slot, sizeof s); break;
            default: break;
            }
            if (c == 's' || c == 'm' || c == 'i' || c == 'b' || c == 'p' || c == 'd' || c == 'u' || c == 'r' || c == 'x')
                pushElement(L, p, c, i, f, &s);
        }
        offset += slotSize(c);
    }
    // Closed only now, after the loop has read the arrays; what was pushed are Lua values that do
    // not refer to the record.
    pbc_pattern_close_arrays(p, record);
    std::free(record);
    return lua_gettop(L) - before;
}

// --- decoding into tables ------------------------------------------------------------

struct DecodeCtx {
    lua_State* L;
    int base;      // stack index of f; t at base + 1, the id table at base + 2
    int failed;    // an error message waits on the stack top
};

// Leaves exactly one value on the stack: the converted field or, with failed set, the error
// message. decodeCb depends on this to keep the stack level.
void pushValue(DecodeCtx* ctx, int type, const char* typeName, pbc_value* v) {
    lua_State* L = ctx->L;
    switch (type & ~PBC_REPEATED) {
    case PBC_INT: lua_pushinteger(L, static_cast<int32_t>(v->i.low)); break;
    case PBC_REAL: lua_pushnumber(L, v->f); break;
    case PBC_BOOL: lua_pushboolean(L, v->i.low != 0); break;
    case PBC_ENUM: lua_pushstring(L, v->e.name); break;
    case PBC_STRING: case PBC_BYTES: lua_pushlstring(L, static_cast<const char*>(v->s.buffer), static_cast<size_t>(v->s.len)); break;
    case PBC_MESSAGE:
        // A nested message is not decoded here: the script's function gets its type name and raw
        // bytes, and what it returns becomes the field's value. lua_pcall catches its errors,
        // since an uncaught one would jump out through the frames of pbc_decode.
        lua_pushvalue(L, ctx->base);
        lua_pushstring(L, typeName);
        lua_pushlstring(L, static_cast<const char*>(v->s.buffer), static_cast<size_t>(v->s.len));
        if (lua_pcall(L, 2, 1, 0) != 0) ctx->failed = 1;
        break;
    case PBC_FIXED64: {
        char b[8];
        uint64_t u = uint64_t(v->i.low) | uint64_t(v->i.hi) << 32;
        for (int k = 0; k < 8; ++k) b[k] = static_cast<char>(u >> (8 * k));
        lua_pushlstring(L, b, 8);
        break;
    }
    case PBC_FIXED32: lua_pushlightuserdata(L, reinterpret_cast<void*>(static_cast<uintptr_t>(v->i.low))); break;
    case PBC_INT64: {
        int64_t x = static_cast<int64_t>(uint64_t(v->i.low) | uint64_t(v->i.hi) << 32);
        const int64_t limit = int64_t(1) << 52;
        // Values strictly between -2^52 and 2^52 become numbers, the rest decimal text:
        // 4503599627370495 arrives as a number, 4503599627370496 as a string.
        if (x > -limit && x < limit) {
            lua_pushnumber(L, static_cast<lua_Number>(x));
        } else {
            char text[32];
            std::snprintf(text, sizeof text, "%lld", static_cast<long long>(x));
            lua_pushstring(L, text);
        }
        break;
    }
    // Unlike PBC_INT64 there is no text form here, so large unsigned values can be rounded by the
    // conversion to a Lua number.
    case PBC_UINT: lua_pushnumber(L, static_cast<lua_Number>(uint64_t(v->i.low) | uint64_t(v->i.hi) << 32)); break;
    default:
        lua_pushfstring(L, "Unknown type %s", typeName ? typeName : "?");
        ctx->failed = 1;
        break;
    }
}

void decodeCb(void* ud, int type, const char* typeName, pbc_value* v, int id, const char* key) {
    DecodeCtx* ctx = static_cast<DecodeCtx*>(ud);
    lua_State* L = ctx->L;
    // The callback has no result with which to stop pbc_decode, so after a failure the later calls
    // return at once and leave the message on the stack top. Fields without a key are skipped.
    if (ctx->failed || !key) return;
    pushValue(ctx, type, typeName, v);
    if (ctx->failed) return;  // the message stays on the top
    if (!(type & PBC_REPEATED)) {
        lua_setfield(L, ctx->base + 1, key);
        return;
    }
    // The id table maps a field id to the array being filled, so that later elements of a repeated
    // field find the array of the first.
    lua_rawgeti(L, ctx->base + 2, id);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        // On the first element a new array goes under the key in t and under the id in the id
        // table. The id table is fresh for each _decode call, so a list left in t by an earlier
        // call is replaced, not extended.
        lua_newtable(L);
        lua_pushvalue(L, -1);
        lua_setfield(L, ctx->base + 1, key);
        lua_pushvalue(L, -1);
        lua_rawseti(L, ctx->base + 2, id);
    }
    // Turns the order value, array into array, value, as lua_rawseti takes the value from the top.
    // An array of two elements gets the new one at index 3; the array is then popped.
    lua_insert(L, -2);
    lua_rawseti(L, -2, static_cast<int>(lua_objlen(L, -2)) + 1);
    lua_pop(L, 1);
}

int l_decode(lua_State* L) {
    pbc_env* env = static_cast<pbc_env*>(checkObj(L, 1, kEnv));
    luaL_checktype(L, 2, LUA_TFUNCTION);
    luaL_checktype(L, 3, LUA_TTABLE);
    const char* type = luaL_checkstring(L, 4);
    pbc_slice s = checkSlice(L, 5);
    int top = lua_gettop(L);
    lua_pushvalue(L, 2);
    lua_pushvalue(L, 3);
    lua_newtable(L);
    // With five arguments top is 5, so the function's copy is at 6, the target table at 7 and the
    // id table at 8. The copies give decodeCb fixed positions, whatever number of arguments the
    // script passed.
    DecodeCtx ctx{L, top + 1, 0};
    int r = pbc_decode(env, type, &s, decodeCb, &ctx);
    // The error is raised here, once pbc_decode has returned, and not inside the callback.
    // lua_error takes the message that decodeCb left on the stack top.
    if (ctx.failed) return lua_error(L);
    lua_settop(L, top);
    // Malformed input is reported as false. Fields decoded before the fault stay in the script's
    // table.
    lua_pushboolean(L, r >= 0);
    return 1;
}

}  // namespace

int luaopen_protobufl(lua_State* L) {
    const luaL_Reg functions[] = {
        {"_env_new", l_env_new},
        {"_env_register", l_env_register},
        {"_env_type", l_env_type},
        {"_last_error", l_last_error},
        {"_gc", l_gc},
        {"_add_pattern", l_add_pattern},
        {"_add_rmessage", l_add_rmessage},
        {"_rmessage_new", l_rmessage_new},
        {"_rmessage_delete", l_rmessage_delete},
        {"_rmessage_integer", l_rmessage_integer},
        {"_rmessage_int32", l_rmessage_int32},
        {"_rmessage_int64", l_rmessage_int64},
        {"_rmessage_int52", l_rmessage_int52},
        {"_rmessage_uint52", l_rmessage_uint52},
        {"_rmessage_real", l_rmessage_real},
        {"_rmessage_string", l_rmessage_string},
        {"_rmessage_message", l_rmessage_message},
        {"_rmessage_size", l_rmessage_size},
        {"_wmessage_new", l_wmessage_new},
        {"_wmessage_delete", l_wmessage_delete},
        {"_wmessage_integer", l_wmessage_integer},
        {"_wmessage_real", l_wmessage_real},
        {"_wmessage_string", l_wmessage_string},
        {"_wmessage_message", l_wmessage_message},
        {"_wmessage_int32", l_wmessage_int32},
        {"_wmessage_int64", l_wmessage_int64},
        {"_wmessage_int52", l_wmessage_int52},
        {"_wmessage_uint52", l_wmessage_uint52},
        {"_wmessage_buffer", l_wmessage_buffer},
        {"_wmessage_buffer_string", l_wmessage_buffer_string},
        {"_pattern_new", l_pattern_new},
        {"_pattern_delete", l_pattern_delete},
        {"_pattern_size", l_pattern_size},
        {"_pattern_pack", l_pattern_pack},
        {"_pattern_unpack", l_pattern_unpack},
        {"_decode", l_decode},
        {nullptr, nullptr},
    };
    // luaL_register fills the global table protobufl and leaves it on the stack, where it becomes
    // the result of require. The null entry ends the list and has to stay last.
    luaL_register(L, "protobufl", functions);
    return 1;
}
