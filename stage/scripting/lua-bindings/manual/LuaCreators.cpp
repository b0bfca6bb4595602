/*
 * Builds actions, menu items, layers and labels for Lua scripts out of loosely typed stack values.
 * A creator is called with its class table in stack slot 1, so script arguments start at slot 2
 * and lua_gettop counts one more than the script passed. Small helpers turn slots into text, live
 * objects, object lists or point arrays; the creator then calls the engine's create function and
 * hands the result to object_to_luaval. The two menu alignment functions instead take an existing
 * menu in slot 1 and change it. No state is kept here between calls.
 */
#include "stage/scripting/lua-bindings/manual/LuaCreators.h"

#include "stage/actions/Bezier.h"
#include "stage/actions/CardinalSpline.h"
#include "stage/actions/CatmullRom.h"
#include "stage/actions/PointArray.h"
#include "stage/actions/Sequence.h"
#include "stage/actions/Spawn.h"
#include "stage/scene/LayerMultiplex.h"
#include "stage/scene/Menu.h"
#include "stage/scene/MenuItemImage.h"
#include "stage/scene/MenuItemSprite.h"
#include "stage/scene/MenuItemToggle.h"
#include "stage/scripting/lua-bindings/manual/LuaWords.h"
#include "stage/text/Label.h"
#include "stage/text/MenuItemFont.h"
#include "stage/text/MenuItemLabel.h"

#include <memory>

namespace lw = stage::lua_words;

namespace {

// The text at lo: a string or a number as text, anything else the empty string.
std::string textAt(lua_State* L, int lo) {
    std::string text;
    // Testing lua_type first keeps nil, tables and absent slots away from the conversion, so text
    // stays empty for them.
    if (lua_type(L, lo) == LUA_TSTRING || lua_type(L, lo) == LUA_TNUMBER) luaval_to_std_string(L, lo, &text);
    return text;
}

// The live object of type at lo; null for nil, another class or a destroyed object.
template <class T>
T* objectAt(lua_State* L, int lo, const char* type) {
    T* object = nullptr;
    // The conversion's result decides, so a failed one gives null whatever it may have left in
    // object.
    return !lua_isnil(L, lo) && luaval_to_object(L, lo, type, &object) ? object : nullptr;
}

// Appends the live objects of type among the arguments 2 to the last; others are skipped.
template <class T>
void collectArguments(lua_State* L, const char* type, stage::Vector<T*>* out) {
    // Slot 1 holds the class table, so the scan starts after it.
    for (int i = 2; i <= lua_gettop(L); ++i) {
        // This passes over nil, numbers and tables without trying to convert them: with (a, nil,
        // b) both a and b are still collected, in that order.
        if (lua_type(L, i) != LUA_TUSERDATA) continue;
        if (T* object = objectAt<T>(L, i, type)) out->pushBack(object);
    }
}

// "st.Sequence" and "st.Spawn": one table of actions, or actions as arguments.
template <class Composite>
int createFromActions(lua_State* L, const char* type) {
    // A call on something other than the class table, or with no arguments, returns no value at
    // all, whereas an empty list further down still returns one result.
    if (!stage::luaIsClassTable(L, type) || stage::luaArgumentCount(L) == 0) return 0;
    stage::Vector<stage::FiniteTimeAction*> actions;
    // The table form applies only when the table is the sole argument. In (t, a) the table t is
    // not userdata, so collectArguments skips it and only a is used.
    if (stage::luaArgumentCount(L) == 1 && lua_istable(L, 2))
        luaval_to_stvector(L, 2, &actions, "st.FiniteTimeAction");
    else
        collectArguments(L, "st.FiniteTimeAction", &actions);
    // An empty list never reaches Composite::create; null goes to object_to_luaval in its place.
    object_to_luaval(L, type, actions.empty() ? nullptr : Composite::create(actions));
    return 1;
}

// The points table at lo as an owned array; false when it does not convert or holds
// fewer than minimum points.
bool readPoints(lua_State* L, int lo, size_t minimum, std::unique_ptr<stage::Vec2[]>* points, int* count) {
    stage::Vec2* array = nullptr;
    *count = 0;
    // On a failed conversion the caller's pointer is left untouched.
    if (!luaval_to_array_of_vec2(L, lo, &array, count)) return false;
    // Ownership is taken before the length test, so an array that turns out too short is still
    // freed.
    points->reset(array);
    // The sign is tested before the cast because a negative count would become a huge size_t and
    // pass the minimum.
    return *count > 0 && static_cast<size_t>(*count) >= minimum;
}

// (duration, points[, tension]) for the spline actions; null when a value does not convert.
stage::PointArray* splinePoints(lua_State* L, int stackSize, float* duration) {
    double seconds = 0;
    std::unique_ptr<stage::Vec2[]> points;
    int count = 0;
    // stackSize includes the class table: 3 for (duration, points), 4 when a tension follows. The
    // minimum of 1 turns away an empty points table.
    if (lua_gettop(L) != stackSize || !luaval_to_number(L, 2, &seconds) || !readPoints(L, 3, 1, &points, &count))
        return nullptr;
    *duration = static_cast<float>(seconds);
    stage::PointArray* array = stage::PointArray::create(count);
    if (!array) return nullptr;
    for (int i = 0; i < count; ++i) array->addControlPoint(points[i]);
    return array;
}

// Shared by the By and To variants. The duration is written only when splinePoints succeeds, so it
// is read only behind the test of points.
template <class Spline>
int createCatmullRom(lua_State* L, const char* type) {
    float duration = 0;
    if (!stage::luaIsClassTable(L, type)) return 0;
    stage::PointArray* points = splinePoints(L, 3, &duration);
    Spline* spline = points ? Spline::create(duration, points) : nullptr;
    if (!spline) return 0;
    object_to_luaval(L, type, spline);
    return 1;
}

// (duration, points): control points 1 and 2 and the end position from the first three.
template <class Bezier>
int createBezier(lua_State* L, const char* type) {
    double seconds = 0;
    std::unique_ptr<stage::Vec2[]> points;
    int count = 0;
    // The minimum of 3 guards the reads of points[0] to points[2] below; with a table of five
    // points, the last two are ignored.
    if (!stage::luaIsClassTable(L, type) || lua_gettop(L) != 3 || !luaval_to_number(L, 2, &seconds) ||
        !readPoints(L, 3, 3, &points, &count))
        return 0;
    stage::_stBezierConfig config;
    config.controlPoint_1 = points[0];
    config.controlPoint_2 = points[1];
    config.endPosition = points[2];
    Bezier* action = Bezier::create(static_cast<float>(seconds), config);
    if (!action) return 0;
    object_to_luaval(L, type, action);
    return 1;
}

// The member pointer selects rows or columns; everything else about the two script functions is
// the same. The numbers are passed as separate arguments, not as a table, and at least one is
// required.
int alignItems(lua_State* L, void (stage::Menu::*align)(const stage::ValueVector&)) {
    auto* self = lw::self<stage::Menu>(L, "st.Menu");
    stage::ValueVector counts;
    if (!self || stage::luaArgumentCount(L) < 1 || !luavals_variadic_to_stvaluevector(L, stage::luaArgumentCount(L), &counts)) return 0;
    (self->*align)(counts);
    return 0;
}

// Arguments 5 to 7 of the text form: nil or absent, or the given kind.
bool isOptional(lua_State* L, int lo, int luaType) { return lua_isnoneornil(L, lo) || lua_type(L, lo) == luaType; }

}  // namespace

int tolua_stage_Sequence_create(lua_State* L) { return createFromActions<stage::Sequence>(L, "st.Sequence"); }

int tolua_stage_Spawn_create(lua_State* L) { return createFromActions<stage::Spawn>(L, "st.Spawn"); }

int tolua_stage_Menu_create(lua_State* L) {
    if (!stage::luaIsClassTable(L, "st.Menu")) return 0;
    stage::Menu* menu = nullptr;
    if (stage::luaArgumentCount(L) == 0) {
        menu = stage::Menu::create();
    } else {
        // Arguments that are not live menu items are dropped, so this list can be empty even
        // though the call had arguments.
        stage::Vector<stage::MenuItem*> items;
        collectArguments(L, "st.MenuItem", &items);
        menu = stage::Menu::createWithArray(items);
    }
    object_to_luaval(L, "st.Menu", menu);
    return 1;
}

int tolua_stage_MenuItemToggle_create(lua_State* L) {
    if (!stage::luaIsClassTable(L, "st.MenuItemToggle") || stage::luaArgumentCount(L) < 1) return 0;
    stage::Vector<stage::MenuItem*> items;
    collectArguments(L, "st.MenuItem", &items);
    stage::MenuItemToggle* toggle = stage::MenuItemToggle::create();
    if (!toggle) return 0;
    for (stage::MenuItem* item : items) toggle->addSubItem(item);
    // The selection comes after the loop so that index 0 refers to the first item added.
    toggle->setSelectedIndex(0);
    object_to_luaval(L, "st.MenuItemToggle", toggle);
    return 1;
}

int tolua_stage_LayerMultiplex_create(lua_State* L) {
    if (!stage::luaIsClassTable(L, "st.LayerMultiplex")) return 0;
    stage::Vector<stage::Layer*> layers;
    // Stricter than collectArguments: a failed conversion ends the call without a result instead
    // of skipping the argument.
    if (!luavals_variadic_to_stvector(L, stage::luaArgumentCount(L), &layers, "st.Layer")) return 0;
    object_to_luaval(L, "st.LayerMultiplex", stage::LayerMultiplex::createWithArray(layers));
    return 1;
}

int tolua_stage_MenuItemImage_create(lua_State* L) {
    if (!stage::luaIsClassTable(L, "st.MenuItemImage")) return 0;
    stage::MenuItemImage* item = nullptr;
    // Slots are counted, not usable values: (a, nil) gives 3 and passes an empty second text,
    // while a single argument gives 2 and fits no form.
    switch (lua_gettop(L)) {
    case 1: item = stage::MenuItemImage::create(); break;
    case 3: item = stage::MenuItemImage::create(textAt(L, 2), textAt(L, 3)); break;
    case 4: item = stage::MenuItemImage::create(textAt(L, 2), textAt(L, 3), textAt(L, 4)); break;
    default: return 0;
    }
    object_to_luaval(L, "st.MenuItemImage", item);
    return 1;
}

int tolua_stage_MenuItemSprite_create(lua_State* L) {
    if (!stage::luaIsClassTable(L, "st.MenuItemSprite") || lua_gettop(L) < 3 || lua_gettop(L) > 4) return 0;
    // A value that is not a node reaches the engine as null, never as a node.
    stage::MenuItemSprite* item = stage::MenuItemSprite::create(
        objectAt<stage::Node>(L, 2, "st.Node"), objectAt<stage::Node>(L, 3, "st.Node"),
        lua_gettop(L) == 4 ? objectAt<stage::Node>(L, 4, "st.Node") : nullptr);
    object_to_luaval(L, "st.MenuItemSprite", item);
    return 1;
}

int tolua_stage_MenuItemFont_create(lua_State* L) {
    if (!stage::luaIsClassTable(L, "st.MenuItemFont") || lua_gettop(L) != 2) return 0;
    // A number is accepted too and becomes the item's text.
    object_to_luaval(L, "st.MenuItemFont", stage::MenuItemFont::create(textAt(L, 2)));
    return 1;
}

int tolua_stage_MenuItemLabel_create(lua_State* L) {
    if (!stage::luaIsClassTable(L, "st.MenuItemLabel") || lua_gettop(L) != 2) return 0;
    object_to_luaval(L, "st.MenuItemLabel", stage::MenuItemLabel::create(objectAt<stage::Node>(L, 2, "st.Node")));
    return 1;
}

int tolua_stage_Menu_alignItemsInRows(lua_State* L) { return alignItems(L, &stage::Menu::alignItemsInRowsWithArray); }

int tolua_stage_Menu_alignItemsInColumns(lua_State* L) {
    return alignItems(L, &stage::Menu::alignItemsInColumnsWithArray);
}

int tolua_stage_CardinalSplineBy_create(lua_State* L) {
    float duration = 0;
    double tension = 0;
    // The tension is in slot 4, after the points, and is converted here because splinePoints reads
    // only slots 2 and 3.
    if (!stage::luaIsClassTable(L, "st.CardinalSplineBy") || lua_gettop(L) != 4 || !luaval_to_number(L, 4, &tension)) return 0;
    stage::PointArray* points = splinePoints(L, 4, &duration);
    auto* spline = points ? stage::CardinalSplineBy::create(duration, points, static_cast<float>(tension)) : nullptr;
    if (!spline) return 0;
    object_to_luaval(L, "st.CardinalSplineBy", spline);
    return 1;
}

int tolua_stage_CatmullRomBy_create(lua_State* L) { return createCatmullRom<stage::CatmullRomBy>(L, "st.CatmullRomBy"); }

int tolua_stage_CatmullRomTo_create(lua_State* L) { return createCatmullRom<stage::CatmullRomTo>(L, "st.CatmullRomTo"); }

int tolua_stage_BezierBy_create(lua_State* L) { return createBezier<stage::BezierBy>(L, "st.BezierBy"); }

int tolua_stage_BezierTo_create(lua_State* L) { return createBezier<stage::BezierTo>(L, "st.BezierTo"); }

int tolua_stage_Label_createWithTTF00(lua_State* L) {
    const int top = lua_gettop(L);
    // Two to four script arguments, the last two optional; with only two, alignment stays 1 and
    // maxLineWidth 0.
    if (top < 3 || top > 5) return 0;
    stage::TTFConfig config;
    std::string text;
    if (!luaval_to_ttfconfig(L, 2, &config) || !luaval_to_std_string(L, 3, &text)) return 0;
    int alignment = 1;  // centred
    int maxLineWidth = 0;
    if (top >= 4) luaval_to_int32(L, 4, &alignment);
    if (top >= 5) luaval_to_int32(L, 5, &maxLineWidth);
    object_to_luaval(L, "st.Label", stage::Label::createWithTTF(config, text,
                                                                static_cast<stage::TextHAlignment>(alignment),
                                                                maxLineWidth));
    return 1;
}

int tolua_stage_Label_createWithTTF01(lua_State* L) {
    const int top = lua_gettop(L);
    // The exact lua_type tests tell the two forms apart: a configuration table in slot 2 fails
    // them, and so does a number where text is expected, which lua_isstring would accept.
    const bool textForm = stage::luaIsClassTable(L, "st.Label") && top >= 4 && top <= 7 && lua_type(L, 2) == LUA_TSTRING &&
                          lua_type(L, 3) == LUA_TSTRING && lua_type(L, 4) == LUA_TNUMBER &&
                          isOptional(L, 5, LUA_TTABLE) && isOptional(L, 6, LUA_TNUMBER) &&
                          isOptional(L, 7, LUA_TNUMBER);
    // Nothing has been pushed or removed so far, so the other form finds the arguments in the same
    // slots.
    if (!textForm) return tolua_stage_Label_createWithTTF00(L);
    stage::Size dimensions = stage::Size::ZERO;
    if (lua_istable(L, 5)) luaval_to_size(L, 5, &dimensions);
    // Both alignments default to 0 here, unlike the 1 of the configuration form. For ("Hi", font,
    // 24, nil, 1) the dimensions stay ZERO, hAlignment becomes 1 and vAlignment stays 0.
    int hAlignment = 0, vAlignment = 0;
    if (lua_isnumber(L, 6)) luaval_to_int32(L, 6, &hAlignment);
    if (lua_isnumber(L, 7)) luaval_to_int32(L, 7, &vAlignment);
    stage::Label* label = stage::Label::createWithTTF(
        textAt(L, 2), textAt(L, 3), static_cast<float>(lua_tonumber(L, 4)), dimensions,
        static_cast<stage::TextHAlignment>(hAlignment), static_cast<stage::TextVAlignment>(vAlignment));
    object_to_luaval(L, "st.Label", label);
    return 1;
}
