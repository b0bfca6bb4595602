// register_all_stage_deprecated: the value constructors STPoint, STRect and STSize, the
// matrix-stack functions, and the registration order of every deprecated class.

#include "stage/scripting/lua-bindings/manual/LuaDeprecated.h"

#include "stage/scene/MatrixStack.h"
#include "stage/scripting/lua-bindings/manual/LuaBindingConventions.h"

#include <cfloat>
#include <cmath>

namespace stage::lua_deprecated {

namespace {

// Single precision for a script number; finite values beyond the float range clamp to it.
float toFloat(lua_Number number) {
    if (std::isfinite(number) && std::fabs(number) > FLT_MAX) return number > 0 ? FLT_MAX : -FLT_MAX;
    return static_cast<float>(number);
}

float floatArgument(lua_State* L, int lo) { return toFloat(tolua_tonumber(L, lo, 0)); }

// The matrix stack takes at most this many numbers; later table elements are ignored.
constexpr int kMatrixElements = 16;

// ---- value constructors ----
// Each class's numeric form; when its arguments do not fit it falls back to the form
// without numbers, which takes the class table alone and otherwise raises the error.

// True when argument 1 is the class table followed by exactly `numbers` numbers.
bool numericForm(lua_State* L, const char* type, int numbers) {
    tolua_Error err;
    if (!tolua_isusertable(L, 1, type, 0, &err)) return false;
    for (int lo = 2; lo < 2 + numbers; ++lo) {
        if (!tolua_isnumber(L, lo, 0, &err)) return false;
    }
    return tolua_isnoobj(L, 2 + numbers, &err) != 0;
}

// The three value classes: the class name, the count of the numeric form and the table
// made from its numbers (zeros for the form without numbers).
struct PointValue {
    static constexpr const char* type = "STPoint";
    static constexpr int numbers = 2;
    static void push(lua_State* L, const float* n) { vec2_to_luaval(L, Vec2(n[0], n[1])); }
};
struct RectValue {
    static constexpr const char* type = "STRect";
    static constexpr int numbers = 4;
    static void push(lua_State* L, const float* n) { rect_to_luaval(L, Rect(n[0], n[1], n[2], n[3])); }
};
struct SizeValue {
    static constexpr const char* type = "STSize";
    static constexpr int numbers = 2;
    static void push(lua_State* L, const float* n) { size_to_luaval(L, Size(n[0], n[1])); }
};

template <class Value>
int valueNew(lua_State* L) {
    float numbers[4] = {0, 0, 0, 0};
    if (numericForm(L, Value::type, Value::numbers)) {
        for (int i = 0; i < Value::numbers; ++i) numbers[i] = floatArgument(L, i + 2);
    } else {
        luaCheckArguments(L, "new", {luaArgUserTable(Value::type)});
    }
    Value::push(L, numbers);
    return 1;
}

// A class whose only functions are its constructor under "new", "new_local" and ".call".
// The values are plain tables, so no collector is needed.
template <class Value>
void registerValueClass(lua_State* L) {
    const char* name = Value::type;
    const lua_CFunction constructor = valueNew<Value>;
    tolua_usertype(L, name);
    tolua_cclass(L, name, name, "", nullptr);
    tolua_beginmodule(L, name);
    tolua_function(L, "new", constructor);
    tolua_function(L, "new_local", constructor);
    tolua_function(L, ".call", constructor);
    tolua_endmodule(L);
    g_typeCast[name] = name;
}

// ---- matrix-stack functions ----

int pushMatrix(lua_State* L) {
    luaCheckArguments(L, "kmGLPushMatrix", {});
    kmGLPushMatrix();
    return 0;
}

int popMatrix(lua_State* L) {
    luaCheckArguments(L, "kmGLPopMatrix", {});
    kmGLPopMatrix();
    return 0;
}

int translate(lua_State* L) {
    luaCheckArguments(L, "kmGLTranslatef", {luaArgNumber(), luaArgNumber(), luaArgNumber()});
    kmGLTranslatef(floatArgument(L, 1), floatArgument(L, 2), floatArgument(L, 3));
    return 0;
}

// Elements 1 to 16 of the table replace the identity's storage elements 0 to 15.
int loadMatrix(lua_State* L) {
    luaCheckArguments(L, "kmGLLoadMatrix", {luaArgTable()});
    Mat4 matrix;  // the identity
    const size_t length = lua_objlen(L, 1);
    const int used = length < kMatrixElements ? static_cast<int>(length) : kMatrixElements;
    for (int i = 1; i <= used; ++i) {
        lua_rawgeti(L, 1, i);
        if (!lua_isnumber(L, -1)) {
            lua_pop(L, 1);
            tolua_Error err{};
            err.index = 1;
            err.array = 0;
            err.type = "table of numbers";
            tolua_error(L, "#ferror in function 'kmGLLoadMatrix'.", &err);
        }
        matrix.m[i - 1] = toFloat(lua_tonumber(L, -1));
        lua_pop(L, 1);
    }
    kmGLLoadMatrix(&matrix);
    return 0;
}

}  // namespace

}  // namespace stage::lua_deprecated

int register_all_stage_deprecated(lua_State* L) {
    using namespace stage::lua_deprecated;
    tolua_open(L);
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    registerValueClass<PointValue>(L);
    registerValueClass<RectValue>(L);
    registerValueClass<SizeValue>(L);
    registerArray(L);
    registerString(L);
    registerLabels(L);
    tolua_function(L, "kmGLPushMatrix", pushMatrix);
    tolua_function(L, "kmGLTranslatef", translate);
    tolua_function(L, "kmGLPopMatrix", popMatrix);
    tolua_function(L, "kmGLLoadMatrix", loadMatrix);
    tolua_endmodule(L);
    return 0;
}
