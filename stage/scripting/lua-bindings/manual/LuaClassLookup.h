#pragma once

// How an object of a generated class finds its methods. The lookup is the runtime's (the
// object's peer table first, then its class table and the class tables of its bases, in
// order), but each class remembers in which class table of its chain every name it
// looked up was found, so that a method four bases up costs what one of the object's own
// class does. The name is read again from that table at every call: a function replaced
// there is seen at once.
//
// Until an object of a class has a peer, objects of that class skip this function
// altogether: the class table is its own __index and the interpreter walks the chain.
//
// What a remembered place does not see is a name new to a class table nearer the
// object. Scripts add names through assignment (the class tables' __newindex) or rawset;
// both forget every remembered place of the state. C code that adds to class tables
// after scripts may have run calls classTablesChanged.

extern "C" {
#include <lua.h>
}

namespace stage::lua_words {

// Deepest class chain followed (module "st" is far shallower).
constexpr int kMaxClassDepth = 64;

// True when the table at index or a table of its metatable chain passes test(L, i), i
// being the stack position of the table tested. The stack is left as it was.
template <class Test>
bool anyInChain(lua_State* L, int index, Test test) {
    lua_pushvalue(L, index);
    for (int depth = 0; depth <= kMaxClassDepth; ++depth) {
        if (test(L, lua_gettop(L))) {
            lua_pop(L, 1);
            return true;
        }
        if (!lua_getmetatable(L, -1)) break;
        lua_remove(L, -2);
    }
    lua_pop(L, 1);
    return false;
}

// Gives the class table at index the remembering lookup.
void installClassLookup(lua_State* L, int index);

// Forgets every remembered place of the state.
void classTablesChanged(lua_State* L);

// To be called when the object at index may have received a peer (a table of its own
// fields) or a new class: its class goes back to the lookup that reads peers first, for
// good. Objects without a peer change nothing.
void objectMayHavePeer(lua_State* L, int index);

}  // namespace stage::lua_words
