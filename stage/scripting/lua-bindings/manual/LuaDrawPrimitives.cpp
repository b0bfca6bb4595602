// The table "st.DrawPrimitives": the engine's immediate drawing functions for scripts that
// draw inside a GLNode draw function. Each converts its arguments and draws at once.

#include "stage/actions/PointArray.h"
#include "stage/renderer/DrawPrimitives.h"
#include "stage/scripting/lua-bindings/manual/LuaBindingConventions.h"
#include "stage/scripting/lua-bindings/manual/LuaOpenGL.h"

#include <cstdint>
#include <cstring>

namespace stage {
namespace {

// Segment counts above this are refused: each segment is one vertex, and the engine's
// curve functions size their vertex lists as segments + 2 in 32 bits.
constexpr uint32_t kMaxSegments = 1u << 16;

// Starts at 0 and ignores the converter's result, so a number that leaves value alone reads as 0.
// The callers take a count of 0 as nothing to draw.
uint32_t toUint32(lua_State* L, int lo) {
    unsigned int value = 0;
    luaval_to_uint32(L, lo, &value);
    return value;
}

// A colour component: the low 8 bits of the integer part (-1 reads as 255).
uint8_t byteAt(lua_State* L, int lo) {
    unsigned short value = 0;
    luaval_to_uint16(L, lo, &value);
    // The cast drops the high byte instead of clamping: 300 becomes 44, that is 300 - 256.
    return static_cast<uint8_t>(value);
}

// A double beyond the float range has no defined conversion to float, so it is limited first:
// 1e300 becomes 3.4e38. NaN fails both comparisons and passes through as NaN.
float toFloat(lua_State* L, int lo) {
    double value = 0;
    luaval_to_number(L, lo, &value);
    if (value > 3.4e38) return 3.4e38f;
    if (value < -3.4e38) return -3.4e38f;
    return static_cast<float>(value);
}

// A negative count is refused rather than read as 0: it is a script's mistake.
uint32_t segmentsArg(lua_State* L, int lo, const char* name) {
    // Read as a signed long so that a negative number is still visible to the test below.
    long segments = 0;
    luaval_to_long(L, lo, &segments);
    // The limit itself is allowed: 65536 passes and 65537 raises the error. The message spells the
    // number out, so it has to change together with kMaxSegments.
    if (segments < 0 || segments > long{kMaxSegments}) luaArgumentError(L, name, lo, "segment count from 0 to 65536");
    return static_cast<uint32_t>(segments);
}

// Converts the point tables at the positions given in order; false at the first that
// does not convert.
bool readPoints(lua_State* L, std::initializer_list<std::pair<int, Vec2*>> points) {
    // Points before the failing one are already written, so after false the caller must use none
    // of them.
    for (const auto& point : points)
        if (!luaval_to_vec2(L, point.first, point.second)) return false;
    return true;
}

// Elements 1 to count of the point table at lo as a scratch array on the Lua stack; null
// when an element does not convert. An element that is not a table raises name's
// argument error; all are checked before anything is allocated.
Vec2* readCountedPoints(lua_State* L, int lo, uint32_t count, const char* name) {
    // This pass also catches a count larger than the table. With 3 points and a count of 5,
    // element 4 is nil and raises the error, so a huge count ends here before it can size the
    // allocation below.
    for (uint32_t i = 1; i <= count; ++i) {
        lua_rawgeti(L, lo, static_cast<int>(i));
        const bool isTable = lua_istable(L, -1);
        lua_pop(L, 1);
        if (!isTable) luaArgumentError(L, name, lo, "table of point tables");
    }
    // The userdata is left on the Lua stack on purpose: that keeps the collector from freeing it
    // while the caller draws. It needs no delete, and an error raised in between does not leak it.
    // The pointer is good only until the binding returns.
    auto* points = static_cast<Vec2*>(lua_newuserdata(L, sizeof(Vec2) * count));
    for (uint32_t i = 0; i < count; ++i) {
        lua_rawgeti(L, lo, static_cast<int>(i + 1));
        // Memory from lua_newuserdata is not initialised, so the point gets a value before the
        // converter sees it.
        points[i] = Vec2(0, 0);
        const bool converted = luaval_to_vec2(L, lua_gettop(L), &points[i]);
        lua_pop(L, 1);
        // The scratch block stays on the stack here as well; the callers return no results, so Lua
        // discards it with the call.
        if (!converted) return nullptr;
    }
    return points;
}

// The point table at lo as a point array (autoreleased); null when it does not convert or
// holds no points (the engine's splines need at least one).
PointArray* readSpline(lua_State* L, int lo) {
    Vec2* points = nullptr;
    int count = 0;
    if (!luaval_to_array_of_vec2(L, lo, &points, &count)) return nullptr;
    // An empty table gives a null array, and the callers then draw nothing.
    PointArray* array = count > 0 ? PointArray::create(count) : nullptr;
    for (int i = 0; array && i < count; ++i) array->addControlPoint(points[i]);
    // The converter hands over a new[] array that belongs to this function. It is freed after the
    // loop, which still reads from it, and also when no PointArray was made.
    delete[] points;
    return array;
}

int lua_drawPoint(lua_State* L) {
    luaCheckArguments(L, "drawPoint", {luaArgTable()});
    Vec2 point;
    if (readPoints(L, {{1, &point}})) DrawPrimitives::drawPoint(point);
    return 0;
}

int lua_drawPoints(lua_State* L) {
    luaCheckArguments(L, "drawPoints", {luaArgTable(), luaArgNumber()});
    const uint32_t count = toUint32(L, 2);
    // Returns before the table is looked at, so a count of 0 is accepted with whatever the table
    // holds.
    if (count == 0) return 0;
    const Vec2* points = readCountedPoints(L, 1, count, "drawPoints");
    // Null means an element was a table but did not convert as a point: nothing is drawn and no
    // error is raised, unlike an element that is no table.
    if (points) DrawPrimitives::drawPoints(points, count);
    return 0;
}

int lua_drawLine(lua_State* L) {
    luaCheckArguments(L, "drawLine", {luaArgTable(), luaArgTable()});
    Vec2 origin, destination;
    if (readPoints(L, {{1, &origin}, {2, &destination}})) DrawPrimitives::drawLine(origin, destination);
    return 0;
}

int lua_drawRect(lua_State* L) {
    luaCheckArguments(L, "drawRect", {luaArgTable(), luaArgTable()});
    Vec2 origin, destination;
    if (readPoints(L, {{1, &origin}, {2, &destination}})) DrawPrimitives::drawRect(origin, destination);
    return 0;
}

int lua_drawSolidRect(lua_State* L) {
    luaCheckArguments(L, "drawSolidRect", {luaArgTable(), luaArgTable(), luaArgTable()});
    Vec2 origin, destination;
    Color4F color;
    // The colour is converted only after both points, and a failure in any of the three skips the
    // drawing silently.
    if (!readPoints(L, {{1, &origin}, {2, &destination}}) || !luaval_to_color4f(L, 3, &color)) return 0;
    DrawPrimitives::drawSolidRect(origin, destination, color);
    return 0;
}

int lua_drawPoly(lua_State* L) {
    luaCheckArguments(L, "stDrawPoly", {luaArgTable(), luaArgNumber(), luaArgBoolean()});
    const uint32_t count = toUint32(L, 2);
    if (count == 0) return 0;
    const Vec2* points = readCountedPoints(L, 1, count, "stDrawPoly");
    if (points) DrawPrimitives::drawPoly(points, count, lua_toboolean(L, 3) != 0);
    return 0;
}

int lua_drawSolidPoly(lua_State* L) {
    luaCheckArguments(L, "drawSolidPoly", {luaArgTable(), luaArgNumber(), luaArgTable()});
    const uint32_t count = toUint32(L, 2);
    if (count == 0) return 0;
    const Vec2* points = readCountedPoints(L, 1, count, "drawSolidPoly");
    Color4F color;
    // The null test stands first, so the colour is not read once the points have failed.
    if (points && luaval_to_color4f(L, 3, &color)) DrawPrimitives::drawSolidPoly(points, count, color);
    return 0;
}

int lua_drawCircle(lua_State* L) {
    const int given = lua_gettop(L);
    // scaleX and scaleY may be left out.
    const LuaArgCheck t = luaArgTable(), n = luaArgNumber(), b = luaArgBoolean();
    // The number of arguments picks the list to check. Fewer than five also go to the shortest
    // list, so that the missing ones are reported there.
    if (given <= 5) luaCheckArguments(L, "drawCircle", {t, n, n, n, b});
    else if (given == 6) luaCheckArguments(L, "drawCircle", {t, n, n, n, b, n});
    else luaCheckArguments(L, "drawCircle", {t, n, n, n, b, n, n});
    // Comes before the centre is converted, so a bad segment count raises its error even when the
    // centre would not convert.
    const uint32_t segments = segmentsArg(L, 4, "drawCircle");
    Vec2 center;
    if (!readPoints(L, {{1, &center}})) return 0;
    // Each scale falls back to 1 by itself. With six arguments, the last being 2, scaleX is 2 and
    // scaleY stays 1.
    DrawPrimitives::drawCircle(center, toFloat(L, 2), toFloat(L, 3), segments, lua_toboolean(L, 5) != 0,
                               given >= 6 ? toFloat(L, 6) : 1.0f, given >= 7 ? toFloat(L, 7) : 1.0f);
    return 0;
}

int lua_drawSolidCircle(lua_State* L) {
    const int given = lua_gettop(L);
    const LuaArgCheck t = luaArgTable(), n = luaArgNumber();
    // There is no boolean in this form, so the optional scales sit at positions 5 and 6, one lower
    // than in drawCircle.
    if (given <= 4) luaCheckArguments(L, "drawSolidCircle", {t, n, n, n});
    else if (given == 5) luaCheckArguments(L, "drawSolidCircle", {t, n, n, n, n});
    else luaCheckArguments(L, "drawSolidCircle", {t, n, n, n, n, n});
    const uint32_t segments = segmentsArg(L, 4, "drawSolidCircle");
    Vec2 center;
    if (!readPoints(L, {{1, &center}})) return 0;
    DrawPrimitives::drawSolidCircle(center, toFloat(L, 2), toFloat(L, 3), segments, given >= 5 ? toFloat(L, 5) : 1.0f,
                                    given >= 6 ? toFloat(L, 6) : 1.0f);
    return 0;
}

int lua_drawQuadBezier(lua_State* L) {
    luaCheckArguments(L, "drawQuadBezier", {luaArgTable(), luaArgTable(), luaArgTable(), luaArgNumber()});
    const uint32_t segments = segmentsArg(L, 4, "drawQuadBezier");
    Vec2 origin, control, destination;
    // The list gives the Lua positions, with the control point between the two ends.
    if (readPoints(L, {{1, &origin}, {2, &control}, {3, &destination}}))
        DrawPrimitives::drawQuadBezier(origin, control, destination, segments);
    return 0;
}

int lua_drawCubicBezier(lua_State* L) {
    luaCheckArguments(L, "drawCubicBezier",
                      {luaArgTable(), luaArgTable(), luaArgTable(), luaArgTable(), luaArgNumber()});
    // One control point more than the quadratic form, so the segment count moves to position 5.
    const uint32_t segments = segmentsArg(L, 5, "drawCubicBezier");
    Vec2 origin, control1, control2, destination;
    if (readPoints(L, {{1, &origin}, {2, &control1}, {3, &control2}, {4, &destination}}))
        DrawPrimitives::drawCubicBezier(origin, control1, control2, destination, segments);
    return 0;
}

int lua_drawCatmullRom(lua_State* L) {
    luaCheckArguments(L, "drawCatmullRom", {luaArgTable(), luaArgNumber()});
    // Checked before readSpline, so that an argument error leaves the function before any point
    // array is allocated.
    const uint32_t segments = segmentsArg(L, 2, "drawCatmullRom");
    if (PointArray* points = readSpline(L, 1)) DrawPrimitives::drawCatmullRom(points, segments);
    return 0;
}

int lua_drawCardinalSpline(lua_State* L) {
    luaCheckArguments(L, "drawCardinalSpline", {luaArgTable(), luaArgNumber(), luaArgNumber()});
    const uint32_t segments = segmentsArg(L, 3, "drawCardinalSpline");
    // The middle number is passed on as a float, limited only to the float range.
    if (PointArray* points = readSpline(L, 1)) DrawPrimitives::drawCardinalSpline(points, toFloat(L, 2), segments);
    return 0;
}

int lua_drawColor4B(lua_State* L) {
    luaCheckArguments(L, "drawColor4B", {luaArgNumber(), luaArgNumber(), luaArgNumber(), luaArgNumber()});
    // Each component wraps at 256 on its own, as byteAt describes.
    DrawPrimitives::setDrawColor4B(byteAt(L, 1), byteAt(L, 2), byteAt(L, 3), byteAt(L, 4));
    return 0;
}

int lua_drawColor4F(lua_State* L) {
    luaCheckArguments(L, "drawColor4F", {luaArgNumber(), luaArgNumber(), luaArgNumber(), luaArgNumber()});
    // Components are passed on as given, without scaling or a limit to 0 to 1.
    DrawPrimitives::setDrawColor4F(toFloat(L, 1), toFloat(L, 2), toFloat(L, 3), toFloat(L, 4));
    return 0;
}

int lua_setPointSize(lua_State* L) {
    luaCheckArguments(L, "setPointSize", {luaArgNumber()});
    DrawPrimitives::setPointSize(toFloat(L, 1));
    return 0;
}

// The null pair is what stops the loop in registerDrawPrimitivesModule, so new entries go above
// it.
const luaL_Reg kDrawPrimitivesFunctions[] = {
    {"drawPoint", lua_drawPoint},
    {"drawPoints", lua_drawPoints},
    {"drawLine", lua_drawLine},
    {"drawRect", lua_drawRect},
    {"drawSolidRect", lua_drawSolidRect},
    {"drawPoly", lua_drawPoly},
    {"drawSolidPoly", lua_drawSolidPoly},
    {"drawCircle", lua_drawCircle},
    {"drawSolidCircle", lua_drawSolidCircle},
    {"drawQuadBezier", lua_drawQuadBezier},
    {"drawCubicBezier", lua_drawCubicBezier},
    {"drawCatmullRom", lua_drawCatmullRom},
    {"drawCardinalSpline", lua_drawCardinalSpline},
    {"drawColor4B", lua_drawColor4B},
    {"drawColor4F", lua_drawColor4F},
    {"setPointSize", lua_setPointSize},
    {nullptr, nullptr},
};

}  // namespace

// tolua_module puts the new table into the one on top of the Lua stack, so the module the caller
// has open decides where scripts find DrawPrimitives.
void registerDrawPrimitivesModule(lua_State* L) {
    tolua_module(L, "DrawPrimitives", 0);
    tolua_beginmodule(L, "DrawPrimitives");
    // The functions are added while the module table is open, between begin and end; outside that
    // pair they would land in another table.
    for (const luaL_Reg* function = kDrawPrimitivesFunctions; function->name; ++function)
        tolua_function(L, function->name, function->func);
    tolua_endmodule(L);
}

}  // namespace stage
