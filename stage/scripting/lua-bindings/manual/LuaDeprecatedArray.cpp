// The deprecated script class "STArray" over stage::__Array: checked bindings, each
// raising "#ferror in function '<name>'." on an argument mismatch.
//
// Indexes are script numbers truncated to unsigned integers. An index outside the array
// reads as nil and changes nothing; a nil (or destroyed) object where one is needed
// changes nothing either.

#include "stage/scripting/lua-bindings/manual/LuaDeprecated.h"

#include "stage/foundation/__Array.h"
#include "stage/scripting/lua-bindings/manual/LuaBindingConventions.h"
#include "stage/scripting/lua-bindings/manual/LuaObjectConversions.h"

#include <cstdint>
#include <typeinfo>

namespace stage::lua_deprecated {

namespace {

namespace lw = stage::lua_words;

constexpr const char* kArray = "STArray";
// The largest capacity a script may ask for: the capacity only reserves slots, and a
// script number must not decide an allocation of gigabytes.
constexpr int64_t kMaxCapacity = 1 << 16;

LuaArgCheck self() { return luaArgUserType(kArray); }
LuaArgCheck object() { return luaArgUserType("st.Ref"); }

// Argument 1, already tested: raises the invalid-self error for nil or a destroyed array.
__Array* arraySelf(lua_State* L, const char* name) {
    void* address = tolua_tousertype(L, 1, nullptr);
    if (!address) luaInvalidSelfError(L, name);
    return lw::fromUserdataAddress<__Array>(address);
}

__Array* arrayAt(lua_State* L, int lo) {
    void* address = tolua_tousertype(L, lo, nullptr);
    return address ? lw::fromUserdataAddress<__Array>(address) : nullptr;
}

Ref* objectAt(lua_State* L, int lo) { return static_cast<Ref*>(tolua_tousertype(L, lo, nullptr)); }

// An index argument: the number truncated to an unsigned 32-bit integer. A number
// outside that range (negative, or 2^32 and above) reads as an index past any array
// instead of wrapping round onto a real element.
int64_t indexAt(lua_State* L, int lo) {
    const lua_Number number = tolua_tonumber(L, lo, 0);
    if (!(number >= 0 && number < 4294967296.0)) return INT64_MAX;
    return static_cast<int64_t>(number);
}

bool validIndex(const __Array* array, int64_t index) { return index < array->count(); }

// The release flag at lo: true when absent.
bool releaseAt(lua_State* L, int lo) { return lua_gettop(L) < lo || lua_toboolean(L, lo) != 0; }

// Tests the arguments (self first), then gives self.
__Array* checkedArray(lua_State* L, const char* name, std::initializer_list<LuaArgCheck> checks) {
    luaCheckArguments(L, name, checks);
    return arraySelf(L, name);
}

// The same, with the release flag at the end when the call has more than `fixed` arguments.
__Array* checkWithRelease(lua_State* L, const char* name, int fixed, std::initializer_list<LuaArgCheck> withFlag,
                          std::initializer_list<LuaArgCheck> withoutFlag) {
    return checkedArray(L, name, lua_gettop(L) > fixed ? withFlag : withoutFlag);
}

void pushArray(lua_State* L, __Array* array) { object_to_luaval(L, kArray, array); }
void pushObject(lua_State* L, Ref* object) { object_to_luaval(L, "st.Ref", object); }

// ---- creators ----

int create(lua_State* L) {
    luaCheckArguments(L, "create", {luaArgUserTable(kArray)});
    pushArray(L, __Array::create());
    return 1;
}

int createWithObject(lua_State* L) {
    luaCheckArguments(L, "createWithObject", {luaArgUserTable(kArray), object()});
    Ref* element = objectAt(L, 2);
    pushArray(L, element ? __Array::createWithObject(element) : __Array::create());
    return 1;
}

int createWithArray(lua_State* L) {
    luaCheckArguments(L, "createWithArray", {luaArgUserTable(kArray), self()});
    pushArray(L, __Array::createWithArray(arrayAt(L, 2)));
    return 1;
}

int createWithCapacity(lua_State* L) {
    luaCheckArguments(L, "createWithCapacity", {luaArgUserTable(kArray), luaArgNumber()});
    const int64_t capacity = indexAt(L, 2);  // also past the limit when out of range
    pushArray(L, __Array::createWithCapacity(capacity < kMaxCapacity ? capacity : kMaxCapacity));
    return 1;
}

int createWithContentsOfFile(lua_State* L) {
    luaCheckArguments(L, "createWithContentsOfFile", {luaArgUserTable(kArray), luaArgString()});
    std::string name;
    luaval_to_std_string(L, 2, &name);  // nil reads as the empty name
    pushArray(L, __Array::createWithContentsOfFile(name));
    return 1;
}

// ---- readers ----

int count(lua_State* L) {
    tolua_pushnumber(L, static_cast<lua_Number>(checkedArray(L, "count", {self()})->count()));
    return 1;
}

int capacity(lua_State* L) {
    tolua_pushnumber(L, static_cast<lua_Number>(checkedArray(L, "capacity", {self()})->capacity()));
    return 1;
}

// The engine's -1 for an absent object reads as unsigned.
int indexOfObject(lua_State* L) {
    const int64_t index = checkedArray(L, "indexOfObject", {self(), object()})->getIndexOfObject(objectAt(L, 2));
    tolua_pushnumber(L, static_cast<lua_Number>(static_cast<uint32_t>(index)));
    return 1;
}

int objectAtIndex(lua_State* L) {
    pushObject(L, checkedArray(L, "objectAtIndex", {self(), luaArgNumber()})->getObjectAtIndex(indexAt(L, 2)));
    return 1;
}

int lastObject(lua_State* L) {
    pushObject(L, checkedArray(L, "lastObject", {self()})->getLastObject());
    return 1;
}

int randomObject(lua_State* L) {
    pushObject(L, checkedArray(L, "randomObject", {self()})->getRandomObject());
    return 1;
}

int isEqualToArray(lua_State* L) {
    tolua_pushboolean(L, checkedArray(L, "isEqualToArray", {self(), self()})->isEqualToArray(arrayAt(L, 2)));
    return 1;
}

int containsObject(lua_State* L) {
    tolua_pushboolean(L, checkedArray(L, "containsObject", {self(), object()})->containsObject(objectAt(L, 2)));
    return 1;
}

// ---- changers ----

int addObject(lua_State* L) {
    __Array* array = checkedArray(L, "addObject", {self(), object()});
    if (Ref* element = objectAt(L, 2)) array->addObject(element);
    return 0;
}

int addObjectsFromArray(lua_State* L) {
    checkedArray(L, "addObjectsFromArray", {self(), self()})->addObjectsFromArray(arrayAt(L, 2));
    return 0;
}

int insertObject(lua_State* L) {
    __Array* array = checkedArray(L, "insertObject", {self(), object(), luaArgNumber()});
    Ref* element = objectAt(L, 2);
    const int64_t index = indexAt(L, 3);
    if (element && index <= array->count()) array->insertObject(element, index);
    return 0;
}

int removeLastObject(lua_State* L) {
    __Array* array = checkWithRelease(L, "removeLastObject", 1, {self(), luaArgBoolean()}, {self()});
    if (array->count() > 0) array->removeLastObject(releaseAt(L, 2));
    return 0;
}

int removeObject(lua_State* L) {
    __Array* array = checkWithRelease(L, "removeObject", 2, {self(), object(), luaArgBoolean()}, {self(), object()});
    if (Ref* element = objectAt(L, 2)) array->removeObject(element, releaseAt(L, 3));
    return 0;
}

int removeObjectAtIndex(lua_State* L) {
    __Array* array = checkWithRelease(L, "removeObjectAtIndex", 2, {self(), luaArgNumber(), luaArgBoolean()},
                                      {self(), luaArgNumber()});
    const int64_t index = indexAt(L, 2);
    if (validIndex(array, index)) array->removeObjectAtIndex(index, releaseAt(L, 3));
    return 0;
}

int removeObjectsInArray(lua_State* L) {
    checkedArray(L, "removeObjectsInArray", {self(), self()})->removeObjectsInArray(arrayAt(L, 2));
    return 0;
}

int removeAllObjects(lua_State* L) {
    checkedArray(L, "removeAllObjects", {self()})->removeAllObjects();
    return 0;
}

int fastRemoveObject(lua_State* L) {
    __Array* array = checkedArray(L, "fastRemoveObject", {self(), object()});
    if (Ref* element = objectAt(L, 2)) array->fastRemoveObject(element);
    return 0;
}

int fastRemoveObjectAtIndex(lua_State* L) {
    __Array* array = checkedArray(L, "fastRemoveObjectAtIndex", {self(), luaArgNumber()});
    const int64_t index = indexAt(L, 2);
    if (validIndex(array, index)) array->fastRemoveObjectAtIndex(index);
    return 0;
}

int exchangeObject(lua_State* L) {
    __Array* array = checkedArray(L, "exchangeObject", {self(), object(), object()});
    Ref* first = objectAt(L, 2);
    Ref* second = objectAt(L, 3);
    if (first && second) array->exchangeObject(first, second);
    return 0;
}

int exchangeObjectAtIndex(lua_State* L) {
    __Array* array = checkedArray(L, "exchangeObjectAtIndex", {self(), luaArgNumber(), luaArgNumber()});
    const int64_t first = indexAt(L, 2);
    const int64_t second = indexAt(L, 3);
    if (validIndex(array, first) && validIndex(array, second)) array->exchangeObjectAtIndex(first, second);
    return 0;
}

int reverseObjects(lua_State* L) {
    checkedArray(L, "reverseObjects", {self()})->reverseObjects();
    return 0;
}

int reduceMemoryFootprint(lua_State* L) {
    checkedArray(L, "reduceMemoryFootprint", {self()})->reduceMemoryFootprint();
    return 0;
}

int replaceObjectAtIndex(lua_State* L) {
    __Array* array = checkWithRelease(L, "replaceObjectAtIndex", 3,
                                      {self(), luaArgNumber(), object(), luaArgBoolean()},
                                      {self(), luaArgNumber(), object()});
    const int64_t index = indexAt(L, 2);
    Ref* element = objectAt(L, 3);
    if (element && validIndex(array, index)) array->replaceObjectAtIndex(index, element, releaseAt(L, 4));
    return 0;
}

const luaL_Reg kFunctions[] = {
    {"create", create},
    {"createWithObject", createWithObject},
    {"createWithArray", createWithArray},
    {"createWithCapacity", createWithCapacity},
    {"createWithContentsOfFile", createWithContentsOfFile},
    {"count", count},
    {"capacity", capacity},
    {"indexOfObject", indexOfObject},
    {"objectAtIndex", objectAtIndex},
    {"lastObject", lastObject},
    {"randomObject", randomObject},
    {"isEqualToArray", isEqualToArray},
    {"containsObject", containsObject},
    {"addObject", addObject},
    {"addObjectsFromArray", addObjectsFromArray},
    {"insertObject", insertObject},
    {"removeLastObject", removeLastObject},
    {"removeObject", removeObject},
    {"removeObjectAtIndex", removeObjectAtIndex},
    {"removeObjectsInArray", removeObjectsInArray},
    {"removeAllObjects", removeAllObjects},
    {"fastRemoveObject", fastRemoveObject},
    {"fastRemoveObjectAtIndex", fastRemoveObjectAtIndex},
    {"exchangeObject", exchangeObject},
    {"exchangeObjectAtIndex", exchangeObjectAtIndex},
    {"reverseObjects", reverseObjects},
    {"reduceMemoryFootprint", reduceMemoryFootprint},
    {"replaceObjectAtIndex", replaceObjectAtIndex},
    {nullptr, nullptr},
};

}  // namespace

void registerArray(lua_State* L) {
    // "STObject" is only named as the base; no type of that name is declared.
    luaRegisterClass(L, "STArray", kArray, "STObject", typeid(__Array).name(), kFunctions);
}

}  // namespace stage::lua_deprecated
