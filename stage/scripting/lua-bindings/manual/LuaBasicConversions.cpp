#include "stage/scripting/lua-bindings/manual/LuaBasicConversions.h"

#include "stage/physics/PhysicsMaterial.h"

#include <tolua++.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <new>
#include <unordered_set>
#include <utility>

std::unordered_map<std::string, std::string> g_luaType;
std::unordered_map<std::string, std::string> g_typeCast;

using namespace stage;

namespace {

// Deepest table nesting a variant conversion follows; deeper tables make it fail. Lua
// itself stops nested calls at the same depth.
constexpr int kMaxNesting = 200;

int absoluteIndex(lua_State* L, int lo) {
    return (lo < 0 && lo > LUA_REGISTRYINDEX) ? lua_gettop(L) + lo + 1 : lo;
}

// The 64-bit step every integer target goes through: truncation toward zero, clamping
// to the 64-bit range, NaN as 0.
int64_t truncateToInt64(double number) {
    if (std::isnan(number)) return 0;
    if (number >= 9223372036854775808.0) return INT64_MAX;
    if (number <= -9223372036854775808.0) return INT64_MIN;
    return static_cast<int64_t>(number);
}

// Signed and unsigned 32-bit targets clamp the integer part to their range (NaN as 0).
int toInt(double number) {
    if (std::isnan(number)) return 0;
    if (number >= 2147483647.0) return INT_MAX;
    if (number <= -2147483648.0) return INT_MIN;
    return static_cast<int>(number);
}

unsigned int toUint(double number) {
    if (!(number > 0)) return 0;  // NaN too
    if (number >= 4294967295.0) return UINT_MAX;
    return static_cast<unsigned int>(number);
}

// 16-bit and byte targets keep the low bits of the integer part (wrapping, as an
// unsigned narrowing does): 70000 reads as 4464, -1 as all ones.
uint16_t lowBits16(double number) { return static_cast<uint16_t>(static_cast<uint64_t>(truncateToInt64(number))); }
uint8_t lowBits8(double number) { return static_cast<uint8_t>(static_cast<uint64_t>(truncateToInt64(number))); }

// Narrows to single precision; finite values beyond the float range clamp to it.
float toFloat(double number) { return luaNumberToFloat(number); }

// Pushes t[name] without running metamethods.
void pushField(lua_State* L, int t, const char* name) {
    lua_pushstring(L, name);
    lua_rawget(L, t);
}

// t[name] by Lua's number conversion (numeric texts read as numbers, anything else 0).
double numberField(lua_State* L, int t, const char* name) {
    pushField(L, t, name);
    double number = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return number;
}

// A text, or a number as Lua's text form of it, without turning the stack slot itself
// into text (which would disturb a table traversal holding it as a key).
bool readText(lua_State* L, int index, std::string* out) {
    size_t length = 0;
    switch (lua_type(L, index)) {
        case LUA_TSTRING: {
            const char* text = lua_tolstring(L, index, &length);
            out->assign(text, length);
            return true;
        }
        case LUA_TNUMBER: {
            lua_pushvalue(L, index);
            const char* text = lua_tolstring(L, -1, &length);
            out->assign(text, length);
            lua_pop(L, 1);
            return true;
        }
        default:
            return false;
    }
}

bool isTable(lua_State* L, int lo) { return L && lua_istable(L, lo); }

// Reads the named number fields of the table at lo, in order, into their targets; false
// (nothing read) for anything but a table.
template <class T>
bool readFields(lua_State* L, int lo, std::initializer_list<std::pair<const char*, T*>> fields,
                T (*narrow)(double)) {
    if (!isTable(L, lo)) return false;
    lo = absoluteIndex(L, lo);
    for (const auto& field : fields) *field.second = narrow(numberField(L, lo, field.first));
    return true;
}

bool readFloatFields(lua_State* L, int lo, std::initializer_list<std::pair<const char*, float*>> fields) {
    return readFields(L, lo, fields, toFloat);
}

bool readByteFields(lua_State* L, int lo, std::initializer_list<std::pair<const char*, uint8_t*>> fields) {
    return readFields(L, lo, fields, lowBits8);
}

// Custom glyph texts are kept for the life of the process: a configuration holds only a
// pointer to its text, and the engine may keep the configuration (as a font atlas key)
// long after the script's table is gone. The set is never destroyed, so configurations
// stay valid during exit too.
const char* internText(const std::string& text) {
    if (text.empty()) return "";
    static auto* texts = new std::unordered_set<std::string>();
    return texts->insert(text).first->c_str();
}

// Reads script tables into variant values, refusing tables that contain themselves and
// nesting deeper than kMaxNesting.
class VariantReader {
public:
    explicit VariantReader(lua_State* L) : _L(L) {}

    // The table at absolute index t as a vector (element 1 not nil) or a map.
    bool readTable(int t, Value* out) {
        lua_rawgeti(_L, t, 1);
        bool isVector = !lua_isnil(_L, -1);
        lua_pop(_L, 1);
        if (isVector) {
            ValueVector vector;
            if (!readVector(t, &vector)) return false;
            *out = Value(std::move(vector));
        } else {
            ValueMap map;
            if (!readMap(t, &map, [](std::string&& key) { return std::move(key); })) return false;
            *out = Value(std::move(map));
        }
        return true;
    }

    bool readVector(int t, ValueVector* out) {
        if (!enter(t)) return false;
        const int length = static_cast<int>(lua_objlen(_L, t));
        for (int i = 1; i <= length; ++i) {
            lua_rawgeti(_L, t, i);
            Value element;
            Read read = readElement(lua_gettop(_L), &element);
            lua_pop(_L, 1);
            if (read == Read::Failed) return false;
            if (read == Read::Added) out->push_back(std::move(element));
        }
        leave();
        return true;
    }

    // Entries under text keys and number keys (by their text form); makeKey turns the
    // key text into the map's key.
    template <class Map, class MakeKey>
    bool readMap(int t, Map* out, MakeKey makeKey) {
        if (!enter(t)) return false;
        lua_pushnil(_L);
        while (lua_next(_L, t) != 0) {  // key value
            std::string key;
            // The key is read from a copy: the traversal needs the original untouched.
            if (readText(_L, -2, &key)) {
                Value element;
                Read read = readElement(lua_gettop(_L), &element);
                if (read == Read::Failed) {
                    lua_pop(_L, 2);
                    return false;
                }
                if (read == Read::Added) (*out)[makeKey(std::move(key))] = std::move(element);
            }
            lua_pop(_L, 1);
        }
        leave();
        return true;
    }

    enum class Read { Added, Skipped, Failed };

    // One element by its Lua type; functions, userdata and nil add nothing.
    Read readElement(int index, Value* out) {
        switch (lua_type(_L, index)) {
            case LUA_TTABLE:
                return readTable(index, out) ? Read::Added : Read::Failed;
            case LUA_TSTRING:
            case LUA_TNUMBER: {
                std::string text;
                readText(_L, index, &text);
                *out = Value(text);
                return Read::Added;
            }
            case LUA_TBOOLEAN:
                *out = Value(lua_toboolean(_L, index) != 0);
                return Read::Added;
            default:
                return Read::Skipped;
        }
    }

private:
    // Marks the table at t as being read; false when it is already on the path (it
    // contains itself), when the nesting is too deep or the Lua stack cannot grow.
    bool enter(int t) {
        const void* table = lua_topointer(_L, t);
        if (_path.size() >= static_cast<size_t>(kMaxNesting) || !lua_checkstack(_L, 4)) return false;
        for (const void* open : _path) {
            if (open == table) return false;
        }
        _path.push_back(table);
        return true;
    }
    void leave() { _path.pop_back(); }

    lua_State* _L;
    std::vector<const void*> _path;
};

// Hands converted values over to the caller's container (which is usually empty).
void appendAll(ValueVector* out, ValueVector* values) {
    if (out->empty()) {
        out->swap(*values);
        return;
    }
    for (Value& value : *values) out->push_back(std::move(value));
}

template <class Map>
void mergeAll(Map* out, Map* values) {
    if (out->empty()) {
        out->swap(*values);
        return;
    }
    for (auto& entry : *values) (*out)[entry.first] = std::move(entry.second);
}

int intKeyOf(const std::string& text) {
    long long value = std::strtoll(text.c_str(), nullptr, 10);  // atoi's reading, without its overflow
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

}  // namespace

// ---- scalars ----

bool luaval_to_int32(lua_State* L, int lo, int* out) {
    if (!L || !out || !lua_isnumber(L, lo)) return false;
    *out = toInt(lua_tonumber(L, lo));
    return true;
}

bool luaval_to_uint32(lua_State* L, int lo, unsigned int* out) {
    if (!L || !out || !lua_isnumber(L, lo)) return false;
    *out = toUint(lua_tonumber(L, lo));
    return true;
}

bool luaval_to_uint16(lua_State* L, int lo, unsigned short* out) {
    if (!L || !out || !lua_isnumber(L, lo)) return false;
    *out = lowBits16(lua_tonumber(L, lo));
    return true;
}

bool luaval_to_long(lua_State* L, int lo, long* out) {
    if (!L || !out || !lua_isnumber(L, lo)) return false;
    *out = static_cast<long>(truncateToInt64(lua_tonumber(L, lo)));
    return true;
}

bool luaval_to_ssize(lua_State* L, int lo, ssize_t* out) {
    long value = 0;
    if (!out || !luaval_to_long(L, lo, &value)) return false;
    *out = static_cast<ssize_t>(value);
    return true;
}

bool luaval_to_number(lua_State* L, int lo, double* out) {
    if (!L || !out || !lua_isnumber(L, lo)) return false;
    *out = lua_tonumber(L, lo);
    return true;
}

bool luaval_to_boolean(lua_State* L, int lo, bool* out) {
    if (!L || !out) return false;
    if (lua_isnil(L, lo)) {
        *out = false;
        return true;
    }
    if (!lua_isboolean(L, lo)) return false;
    *out = lua_toboolean(L, lo) != 0;
    return true;
}

bool luaval_to_std_string(lua_State* L, int lo, std::string* out) {
    if (!L || !out) return false;
    if (lua_isnil(L, lo)) {
        out->clear();
        return true;
    }
    return readText(L, absoluteIndex(L, lo), out);
}

// ---- tables with named fields ----

bool luaval_to_vec2(lua_State* L, int lo, Vec2* out) {
    return out && readFloatFields(L, lo, {{"x", &out->x}, {"y", &out->y}});
}

bool luaval_to_vec3(lua_State* L, int lo, Vec3* out) {
    return out && readFloatFields(L, lo, {{"x", &out->x}, {"y", &out->y}, {"z", &out->z}});
}

bool luaval_to_vec4(lua_State* L, int lo, Vec4* out) {
    return out && readFloatFields(L, lo, {{"x", &out->x}, {"y", &out->y}, {"z", &out->z}, {"w", &out->w}});
}

bool luaval_to_size(lua_State* L, int lo, Size* out) {
    return out && readFloatFields(L, lo, {{"width", &out->width}, {"height", &out->height}});
}

bool luaval_to_rect(lua_State* L, int lo, Rect* out) {
    return out && readFloatFields(L, lo,
                                  {{"x", &out->origin.x},
                                   {"y", &out->origin.y},
                                   {"width", &out->size.width},
                                   {"height", &out->size.height}});
}

bool luaval_to_color3b(lua_State* L, int lo, Color3B* out) {
    return out && readByteFields(L, lo, {{"r", &out->r}, {"g", &out->g}, {"b", &out->b}});
}

bool luaval_to_color4b(lua_State* L, int lo, Color4B* out) {
    return out && readByteFields(L, lo, {{"r", &out->r}, {"g", &out->g}, {"b", &out->b}, {"a", &out->a}});
}

bool luaval_to_color4f(lua_State* L, int lo, Color4F* out) {
    return out && readFloatFields(L, lo, {{"r", &out->r}, {"g", &out->g}, {"b", &out->b}, {"a", &out->a}});
}

bool luaval_to_affinetransform(lua_State* L, int lo, AffineTransform* out) {
    return out && readFloatFields(L, lo,
                                  {{"a", &out->a},
                                   {"b", &out->b},
                                   {"c", &out->c},
                                   {"d", &out->d},
                                   {"tx", &out->tx},
                                   {"ty", &out->ty}});
}

bool luaval_to_physics_material(lua_State* L, int lo, PhysicsMaterial* out) {
    return out && readFloatFields(L, lo,
                                  {{"density", &out->density},
                                   {"restitution", &out->restitution},
                                   {"friction", &out->friction}});
}

// ---- font descriptions ----

bool luaval_to_fontdefinition(lua_State* L, int lo, FontDefinition* out) {
    if (!out || !isTable(L, lo)) return false;
    lo = absoluteIndex(L, lo);
    out->shadowEnabled = false;
    out->strokeEnabled = false;
    out->fontFillColor = Color3B(255, 255, 255);

    pushField(L, lo, "fontName");
    if (lua_isnil(L, -1)) {
        out->fontName = "Arial";
    } else if (!readText(L, lua_gettop(L), &out->fontName)) {
        out->fontName.clear();
    }
    lua_pop(L, 1);

    pushField(L, lo, "fontSize");
    out->fontSize = lua_isnil(L, -1) ? 32 : toInt(lua_tonumber(L, -1));
    lua_pop(L, 1);
    out->fontAlignmentH = static_cast<TextHAlignment>(toInt(numberField(L, lo, "fontAlignmentH")));
    out->fontAlignmentV = static_cast<TextVAlignment>(toInt(numberField(L, lo, "fontAlignmentV")));

    pushField(L, lo, "fontFillColor");
    luaval_to_color3b(L, lua_gettop(L), &out->fontFillColor);
    lua_pop(L, 1);
    pushField(L, lo, "fontDimensions");
    luaval_to_size(L, lua_gettop(L), &out->fontDimensions);
    lua_pop(L, 1);

    pushField(L, lo, "shadowEnabled");
    bool shadowPresent = !lua_isnil(L, -1);
    if (shadowPresent) {
        luaval_to_boolean(L, lua_gettop(L), &out->shadowEnabled);
        if (out->shadowEnabled) {
            out->shadowOffset = Size(5, 5);
            out->shadowBlur = 1;
            out->shadowOpacity = 1;
        }
    }
    lua_pop(L, 1);
    if (shadowPresent) {
        pushField(L, lo, "shadowOffset");
        luaval_to_size(L, lua_gettop(L), &out->shadowOffset);
        lua_pop(L, 1);
        pushField(L, lo, "shadowBlur");
        if (!lua_isnil(L, -1)) out->shadowBlur = toFloat(lua_tonumber(L, -1));
        lua_pop(L, 1);
        pushField(L, lo, "shadowOpacity");
        if (!lua_isnil(L, -1)) out->shadowOpacity = toFloat(lua_tonumber(L, -1));
        lua_pop(L, 1);
    }

    pushField(L, lo, "strokeEnabled");
    if (!lua_isnil(L, -1)) luaval_to_boolean(L, lua_gettop(L), &out->strokeEnabled);
    lua_pop(L, 1);
    if (out->strokeEnabled) {
        out->strokeColor = Color3B(0, 0, 255);
        out->strokeSize = 1;
        pushField(L, lo, "strokeColor");
        luaval_to_color3b(L, lua_gettop(L), &out->strokeColor);
        lua_pop(L, 1);
        pushField(L, lo, "strokeSize");
        if (!lua_isnil(L, -1)) out->strokeSize = toFloat(lua_tonumber(L, -1));
        lua_pop(L, 1);
    }
    return true;
}

bool luaval_to_ttfconfig(lua_State* L, int lo, _ttfConfig* out) {
    if (!out || !isTable(L, lo)) return false;
    lo = absoluteIndex(L, lo);
    const int field = lua_gettop(L) + 1;  // where each pushed field lies

    pushField(L, lo, "fontFilePath");
    if (!readText(L, field, &out->fontFilePath)) out->fontFilePath.clear();
    lua_pop(L, 1);

    pushField(L, lo, "fontSize");
    out->fontSize = lua_isnumber(L, field) ? toInt(lua_tonumber(L, field)) : 0;
    lua_pop(L, 1);

    pushField(L, lo, "glyphs");
    out->glyphs = static_cast<GlyphCollection>(lua_isnumber(L, field) ? toInt(lua_tonumber(L, field)) : 1);
    lua_pop(L, 1);

    pushField(L, lo, "customGlyphs");
    std::string glyphs;
    if (lua_type(L, field) == LUA_TSTRING) readText(L, field, &glyphs);
    out->customGlyphs = internText(glyphs);
    lua_pop(L, 1);

    pushField(L, lo, "distanceFieldEnabled");
    out->distanceFieldEnabled = lua_isboolean(L, field) && lua_toboolean(L, field);
    lua_pop(L, 1);

    pushField(L, lo, "outlineSize");
    out->outlineSize = lua_isnumber(L, field) ? toInt(lua_tonumber(L, field)) : 0;
    lua_pop(L, 1);
    return true;
}

// ---- arrays ----

bool luaval_to_mat4(lua_State* L, int lo, Mat4* out) {
    if (!out || !isTable(L, lo)) return false;
    lo = absoluteIndex(L, lo);
    const size_t length = lua_objlen(L, lo);
    for (size_t i = 0; i < length && i < 16; ++i) {
        lua_rawgeti(L, lo, static_cast<int>(i + 1));
        out->m[i] = toFloat(lua_tonumber(L, -1));
        lua_pop(L, 1);
    }
    return true;
}

bool luaval_to_array_of_vec2(lua_State* L, int lo, Vec2** points, int* count) {
    if (!points || !count || !isTable(L, lo)) return false;
    lo = absoluteIndex(L, lo);
    const size_t length = lua_objlen(L, lo);
    if (length == 0) return true;
    if (length > static_cast<size_t>(INT_MAX)) return false;
    const int n = static_cast<int>(length);
    auto* array = new (std::nothrow) Vec2[length];
    if (!array) return false;
    for (int i = 0; i < n; ++i) {
        lua_rawgeti(L, lo, i + 1);
        bool converted = luaval_to_vec2(L, lua_gettop(L), &array[i]);
        lua_pop(L, 1);
        if (!converted) {
            delete[] array;
            return false;
        }
    }
    *points = array;
    *count = n;
    return true;
}

namespace {

// Calls read(index of element i) for elements 1 to the length of the table at lo.
template <class Read>
bool readArray(lua_State* L, int lo, Read read) {
    if (!L || lo > lua_gettop(L) || !lua_istable(L, lo)) return false;
    lo = absoluteIndex(L, lo);
    const int length = static_cast<int>(lua_objlen(L, lo));
    for (int i = 1; i <= length; ++i) {
        lua_rawgeti(L, lo, i);
        read(lua_gettop(L));
        lua_pop(L, 1);
    }
    return true;
}

}  // namespace

bool luaval_to_std_vector_string(lua_State* L, int lo, std::vector<std::string>* out) {
    if (!out) return false;
    return readArray(L, lo, [&](int element) {
        std::string text;
        if (readText(L, element, &text)) out->push_back(std::move(text));
    });
}

bool luaval_to_std_vector_int(lua_State* L, int lo, std::vector<int>* out) {
    if (!out) return false;
    return readArray(L, lo, [&](int element) {
        if (lua_isnumber(L, element)) out->push_back(toInt(lua_tonumber(L, element)));
    });
}

bool luaval_to_std_vector_float(lua_State* L, int lo, std::vector<float>* out) {
    if (!out) return false;
    return readArray(L, lo, [&](int element) {
        if (lua_isnumber(L, element)) out->push_back(toFloat(lua_tonumber(L, element)));
    });
}

// ---- variant values ----

bool luaval_to_stvalue(lua_State* L, int lo, Value* out) {
    if (!L || !out) return false;
    lo = absoluteIndex(L, lo);
    switch (lua_type(L, lo)) {
        case LUA_TTABLE: {
            Value value;
            if (!VariantReader(L).readTable(lo, &value)) return false;
            *out = std::move(value);
            return true;
        }
        case LUA_TNIL:
            *out = Value("");
            return true;
        case LUA_TSTRING:
        case LUA_TNUMBER: {
            std::string text;
            readText(L, lo, &text);
            *out = Value(text);
            return true;
        }
        case LUA_TBOOLEAN:
            *out = Value(lua_toboolean(L, lo) != 0);
            return true;
        default:
            return true;
    }
}

bool luaval_to_stvaluevector(lua_State* L, int lo, ValueVector* out) {
    if (!out || !isTable(L, lo)) return false;
    ValueVector values;
    if (!VariantReader(L).readVector(absoluteIndex(L, lo), &values)) return false;
    appendAll(out, &values);
    return true;
}

bool luaval_to_stvaluemap(lua_State* L, int lo, ValueMap* out) {
    if (!out || !isTable(L, lo)) return false;
    ValueMap values;
    if (!VariantReader(L).readMap(absoluteIndex(L, lo), &values, [](std::string&& key) { return std::move(key); }))
        return false;
    mergeAll(out, &values);
    return true;
}

bool luaval_to_stvaluemapintkey(lua_State* L, int lo, ValueMapIntKey* out) {
    if (!out || !isTable(L, lo)) return false;
    ValueMapIntKey values;
    if (!VariantReader(L).readMap(absoluteIndex(L, lo), &values, [](std::string&& key) { return intKeyOf(key); }))
        return false;
    mergeAll(out, &values);
    return true;
}

bool luavals_variadic_to_stvaluevector(lua_State* L, int argc, ValueVector* out) {
    if (!L || !out || argc <= 0) return false;
    const int last = argc < lua_gettop(L) ? argc + 1 : lua_gettop(L);  // positions past the top hold nothing
    VariantReader reader(L);
    ValueVector values;
    for (int i = 2; i <= last; ++i) {
        Value value;
        auto read = reader.readElement(i, &value);
        if (read == VariantReader::Read::Failed) return false;
        if (read == VariantReader::Read::Added) values.push_back(std::move(value));
    }
    appendAll(out, &values);
    return true;
}

namespace {

// Pushes the userdata that the value at lo stands for: the value itself, or the instance
// that a table made by tolua.inherit carries (read raw, so no script code runs). Working
// on a copy keeps tolua++ from putting the instance in the table's place.
void pushInstance(lua_State* L, int lo) {
    lua_pushvalue(L, lo);
    if (lua_istable(L, -1)) {
        lua_pushliteral(L, ".c_instance");
        lua_rawget(L, -2);
        lua_remove(L, -2);
    }
}

}  // namespace

bool luaval_is_usertype(lua_State* L, int lo, const char* type, int def, tolua_Error* err) {
    if (!L) return false;
    const int top = lua_gettop(L);
    lo = absoluteIndex(L, lo);
    if (lo > top) {
        if (def) return true;
    } else if (lua_isnil(L, lo)) {
        return true;
    } else if (type) {
        pushInstance(L, lo);
        // tolua++'s own test leaves two values behind for a userdata whose metatable is no
        // registered class (a file handle); the stack is put back whatever it did.
        tolua_Error ignored;
        const bool is = lua_type(L, -1) == LUA_TUSERDATA && tolua_isusertype(L, top + 1, type, 0, &ignored);
        lua_settop(L, top);
        if (is) return true;
    }
    if (err) {
        err->index = lo;
        err->array = 0;
        err->type = type;
    }
    return false;
}

void* luaval_to_usertype_address(lua_State* L, int lo) {
    if (!L || absoluteIndex(L, lo) > lua_gettop(L)) return nullptr;
    const int top = lua_gettop(L);
    pushInstance(L, lo);
    void* address = lua_type(L, -1) == LUA_TUSERDATA ? tolua_tousertype(L, top + 1, nullptr) : nullptr;
    lua_settop(L, top);
    return address;
}
