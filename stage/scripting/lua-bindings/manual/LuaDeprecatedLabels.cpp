// The deprecated label classes "st.LabelTTF" and "st.LabelBMFont", written in the manner
// of the generated wrappers: each function picks its form by the argument count (self or
// class table included), converts the arguments and calls the engine only when all of
// them converted. Nothing here raises a script error; a mismatch returns no result.
//
// Self must be a live label of the class (or derived): anything else gives no result.
// Alignment numbers outside the engine's enumerations are refused like any other
// argument that does not convert.

#include "stage/scripting/lua-bindings/manual/LuaDeprecated.h"

#include "stage/scene/Sprite.h"
#include "stage/scripting/lua-bindings/manual/LuaWords.h"
#include "stage/text/LabelBMFont.h"
#include "stage/text/LabelTTF.h"

#include <typeinfo>

namespace stage::lua_deprecated {

namespace {

namespace lw = stage::lua_words;

// Two luaL_Reg tables hold plain C functions that registerLabels installs as script classes. A
// call fetches self where the function needs one, checks the stack height, reads the arguments
// into small word objects and passes their get() values to the label. setOne, getOne and
// setBlendFunc carry that sequence for the simple members, while TTFArguments and BMFontArguments
// carry it for create and initWithString, which share an argument list. No state is kept between
// calls: the words live on the C++ stack of the call, so a refused call leaves the label as it
// was.
constexpr const char* kLabelTTF = "st.LabelTTF";
constexpr const char* kLabelBMFont = "st.LabelBMFont";

// The argument count, self or class table included.
int countOf(lua_State* L) { return lua_gettop(L); }

// An alignment number of one of the engine's text alignment enumerations (0 to 2).
template <class E>
struct Alignment {
    // Starts at the enumerator of value 0, which is what get() gives when read was never called.
    E v{};
    bool read(lua_State* L, int lo) {
        int n = 0;
        // The range is tested on the plain int, before the cast, so v only takes on 0, 1 or 2.
        // With 3 or -1 the read fails and v keeps its former value.
        if (!luaval_to_int32(L, lo, &n) || n < 0 || n > 2) return false;
        v = static_cast<E>(n);
        return true;
    }
    E get() const { return v; }
};
using HAlignment = Alignment<TextHAlignment>;
using VAlignment = Alignment<TextVAlignment>;

// A blend function: (src, dst) numbers at lo and lo + 1 (`pair`), or at lo a table with
// the fields "src" and "dst" (as getBlendFunc gives) or the elements 1 and 2.
bool readBlendFunc(lua_State* L, int lo, bool pair, BlendFunc* out) {
    unsigned int src = 0;
    unsigned int dst = 0;
    if (pair) {
        // The test comes first because the results of the two conversions below are not looked at.
        // Both numbers must pass, or out stays untouched.
        if (!lua_isnumber(L, lo) || !lua_isnumber(L, lo + 1)) return false;
        luaval_to_uint32(L, lo, &src);
        luaval_to_uint32(L, lo + 1, &dst);
    } else {
        if (!lua_istable(L, lo)) return false;
        // Remembered because two or four values are pushed below, depending on the form of the
        // table.
        const int top = lua_gettop(L);
        lua_getfield(L, lo, "src");
        lua_getfield(L, lo, "dst");
        // The elements 1 and 2 are tried only when both named fields are missing. A table with
        // "src" alone does not fall back: its "dst" stays nil and the number test refuses it.
        // Whichever form was used, src is now at -2 and dst at -1.
        if (lua_isnil(L, -2) && lua_isnil(L, -1)) {
            lua_rawgeti(L, lo, 1);
            lua_rawgeti(L, lo, 2);
        }
        const bool numbers = lua_isnumber(L, -2) && lua_isnumber(L, -1);
        if (numbers) {
            // The converter gets absolute positions counted from the current top. With two values
            // on the stack at entry, the named form has src at 3 and dst at 4; after the fallback
            // the pair is at 5 and 6.
            luaval_to_uint32(L, lua_gettop(L) - 1, &src);
            luaval_to_uint32(L, lua_gettop(L), &dst);
        }
        // Drops whatever was pushed, on success and refusal alike, before the early return. The
        // caller's stack positions therefore stay as they were.
        lua_settop(L, top);
        if (!numbers) return false;
    }
    *out = BlendFunc{src, dst};
    // Reached only with two numbers, so a caller may use out only after true.
    return true;
}

// setBlendFunc of either label class.
template <class Label>
int setBlendFunc(lua_State* L, const char* type) {
    // The count chooses the form: 2 is self and a table, 3 is self and the two numbers, and the
    // same test is handed on as pair. With another count readBlendFunc is not run at all.
    auto* self = lw::self<Label>(L, type);
    if (!self) return 0;
    const int count = countOf(L);
    BlendFunc func{};
    if ((count == 2 || count == 3) && readBlendFunc(L, 2, count == 3, &func)) self->setBlendFunc(func);
    return 0;
}

// ---- LabelTTF ----

LabelTTF* ttfSelf(lua_State* L) { return lw::self<LabelTTF>(L, kLabelTTF); }

// Takes the class table alone, as in st.LabelTTF:new(). The number of results is whatever
// luaConstruct returns.
int ttfNew(lua_State* L) {
    if (countOf(L) != 1) return 0;
    return luaConstruct<LabelTTF>(L, kLabelTTF);
}

int ttfEnableShadow(lua_State* L) {
    LabelTTF* self = ttfSelf(L);
    const int count = countOf(L);
    // Count 4 is self, offset, opacity and blur; count 5 adds the update flag.
    if (!self || (count != 4 && count != 5)) return 0;
    lw::Size offset;
    lw::Number opacity, blur;
    lw::Bool update;
    // Set beforehand because with count 4 the flag is not read. With count 5 it must convert: a
    // flag that does not refuses the whole call instead of falling back to true.
    update.v = true;
    if (offset.read(L, 2) && opacity.read(L, 3) && blur.read(L, 4) && (count == 4 || update.read(L, 5)))
        self->enableShadow(offset.get(), opacity.get(), blur.get(), update.get());
    return 0;
}

// A setter of one argument: self, then one word converted and handed to the method.
template <class Word, class Label, class Method>
int setOne(lua_State* L, Label* self, Method method) {
    // Word is named by the caller, as in setOne<lw::Size>, while Label and Method are deduced. Any
    // type with read(L, lo) and get() will do, which is how Alignment fits in. The null test on
    // self stands first, since the member call needs an object.
    Word word;
    if (self && countOf(L) == 2 && word.read(L, 2)) (self->*method)(word.get());
    return 0;
}

int ttfSetDimensions(lua_State* L) { return setOne<lw::Size>(L, ttfSelf(L), &LabelTTF::setDimensions); }
int ttfSetFlippedY(lua_State* L) { return setOne<lw::Bool>(L, ttfSelf(L), &LabelTTF::setFlippedY); }
int ttfSetFlippedX(lua_State* L) { return setOne<lw::Bool>(L, ttfSelf(L), &LabelTTF::setFlippedX); }
int ttfSetTextDefinition(lua_State* L) {
    return setOne<lw::FontDefinition>(L, ttfSelf(L), &LabelTTF::setTextDefinition);
}
int ttfSetFontName(lua_State* L) { return setOne<lw::Bytes>(L, ttfSelf(L), &LabelTTF::setFontName); }
int ttfSetString(lua_State* L) { return setOne<lw::Bytes>(L, ttfSelf(L), &LabelTTF::setString); }
int ttfSetVerticalAlignment(lua_State* L) {
    return setOne<VAlignment>(L, ttfSelf(L), &LabelTTF::setVerticalAlignment);
}
int ttfSetHorizontalAlignment(lua_State* L) {
    return setOne<HAlignment>(L, ttfSelf(L), &LabelTTF::setHorizontalAlignment);
}
int ttfSetFontSize(lua_State* L) { return setOne<lw::Number>(L, ttfSelf(L), &LabelTTF::setFontSize); }
int ttfSetBlendFunc(lua_State* L) { return setBlendFunc<LabelTTF>(L, kLabelTTF); }

// A getter: self alone; the result pushed by push.
template <class Label, class Push>
int getOne(lua_State* L, Label* self, Push push) {
    // Extra arguments are refused too: label:getString(1) gives no result.
    if (!self || countOf(L) != 1) return 0;
    // push must leave exactly one value on the stack, because the count returned below is fixed at
    // 1. It receives only the label, so the lambdas capture L themselves.
    push(self);
    return 1;
}

int ttfGetFontSize(lua_State* L) {
    return getOne(L, ttfSelf(L), [L](LabelTTF* s) { lw::pushNumber(L, s->getFontSize()); });
}
int ttfGetString(lua_State* L) {
    return getOne(L, ttfSelf(L), [L](LabelTTF* s) { lw::pushString(L, s->getString()); });
}
int ttfGetHorizontalAlignment(lua_State* L) {
    // The enumerator goes out as a number, the form that setHorizontalAlignment reads back.
    return getOne(L, ttfSelf(L), [L](LabelTTF* s) { lw::pushNumber(L, s->getHorizontalAlignment()); });
}
int ttfGetVerticalAlignment(lua_State* L) {
    return getOne(L, ttfSelf(L), [L](LabelTTF* s) { lw::pushNumber(L, s->getVerticalAlignment()); });
}
int ttfGetBlendFunc(lua_State* L) {
    // The resulting table can be passed back to setBlendFunc in its one-table form.
    return getOne(L, ttfSelf(L), [L](LabelTTF* s) { blendfunc_to_luaval(L, s->getBlendFunc()); });
}
int ttfGetDimensions(lua_State* L) {
    return getOne(L, ttfSelf(L), [L](LabelTTF* s) { size_to_luaval(L, s->getDimensions()); });
}
int ttfGetTextDefinition(lua_State* L) {
    return getOne(L, ttfSelf(L), [L](LabelTTF* s) { fontdefinition_to_luaval(L, s->getTextDefinition()); });
}
int ttfGetFontName(lua_State* L) {
    return getOne(L, ttfSelf(L), [L](LabelTTF* s) { lw::pushString(L, s->getFontName()); });
}

int ttfInitWithStringAndTextDefinition(lua_State* L) {
    LabelTTF* self = ttfSelf(L);
    lw::Bytes text;
    lw::FontDefinition definition;
    // A script can tell two failures apart: arguments that do not convert give no result, which
    // reads as nil, while false comes from the engine's own init.
    if (!self || countOf(L) != 3 || !text.read(L, 2) || !definition.read(L, 3)) return 0;
    lw::pushBool(L, self->initWithStringAndTextDefinition(text.get(), definition.get()));
    return 1;
}

// The arguments of create and initWithString from position 2: text, font name, size,
// then optionally dimensions, horizontal and vertical alignment. Counts 4 to 7.
struct TTFArguments {
    lw::Bytes text, font;
    lw::Number size;
    lw::Size dimensions;
    HAlignment h;
    VAlignment v;

    // The caller supplies the horizontal default because the two users differ in it; the vertical
    // default is TOP for both.
    bool read(lua_State* L, TextHAlignment defaultH) {
        const int count = countOf(L);
        // The defaults go in before the reading, so alignments left out keep them and those given
        // overwrite them.
        h.v = defaultH;
        v.v = TextVAlignment::TOP;
        if (count < 4 || count > 7) return false;
        // Reads left to right and stops at the first failure. The optional arguments are
        // positional: an alignment can be given only together with the dimensions before it. With
        // count 5 the text, font, size and dimensions are read, while h keeps defaultH and v stays
        // TOP.
        return text.read(L, 2) && font.read(L, 3) && size.read(L, 4) && (count < 5 || dimensions.read(L, 5)) &&
               (count < 6 || h.read(L, 6)) && (count < 7 || v.read(L, 7));
    }
};

int ttfInitWithString(lua_State* L) {
    LabelTTF* self = ttfSelf(L);
    TTFArguments a;
    // LEFT here but CENTER in ttfCreate: the same text, font and size give a left-aligned label
    // through initWithString and a centred one through create. Scripts may rely on either, so keep
    // the two apart.
    if (!self || !a.read(L, TextHAlignment::LEFT)) return 0;
    lw::pushBool(L, self->initWithString(a.text.get(), a.font.get(), a.size.get(), a.dimensions.get(), a.h.get(),
                                         a.v.get()));
    return 1;
}

int ttfSetFontFillColor(lua_State* L) {
    LabelTTF* self = ttfSelf(L);
    const int count = countOf(L);
    lw::Color3B color;
    lw::Bool update;
    update.v = true;
    // Count 2 is self and the colour; the flag at position 3 is read only when it is there.
    if (self && (count == 2 || count == 3) && color.read(L, 2) && (count == 2 || update.read(L, 3)))
        self->setFontFillColor(color.get(), update.get());
    return 0;
}

int ttfEnableStroke(lua_State* L) {
    LabelTTF* self = ttfSelf(L);
    const int count = countOf(L);
    lw::Color3B color;
    lw::Number size;
    lw::Bool update;
    update.v = true;
    // Count 3 is self, colour and size; the flag at position 4 is optional.
    if (self && (count == 3 || count == 4) && color.read(L, 2) && size.read(L, 3) && (count == 3 || update.read(L, 4)))
        self->enableStroke(color.get(), size.get(), update.get());
    return 0;
}

// disableShadow and disableStroke: an optional update flag, true when absent.
template <void (LabelTTF::*Method)(bool)>
int ttfDisable(lua_State* L) {
    // The member is a template argument, not a parameter, so that each instantiation keeps the
    // plain int(lua_State*) signature a luaL_Reg entry needs.
    LabelTTF* self = ttfSelf(L);
    const int count = countOf(L);
    lw::Bool update;
    update.v = true;
    if (self && (count == 1 || (count == 2 && update.read(L, 2)))) (self->*Method)(update.get());
    return 0;
}

// Position 1 is counted but not examined. st.LabelTTF:create() has count 1 and makes a label
// without arguments, whereas the dot call st.LabelTTF.create() has count 0, fails the range in
// TTFArguments::read and gives no result.
int ttfCreate(lua_State* L) {
    if (countOf(L) == 1) {
        object_to_luaval(L, kLabelTTF, LabelTTF::create());
        return 1;
    }
    TTFArguments a;
    if (!a.read(L, TextHAlignment::CENTER)) return 0;
    LabelTTF* label =
        LabelTTF::create(a.text.get(), a.font.get(), a.size.get(), a.dimensions.get(), a.h.get(), a.v.get());
    object_to_luaval(L, kLabelTTF, label);
    return 1;
}

int ttfCreateWithFontDefinition(lua_State* L) {
    lw::Bytes text;
    lw::FontDefinition definition;
    // The count of 3 is the class table, the text and the definition, so this too expects the
    // colon call.
    if (countOf(L) != 3 || !text.read(L, 2) || !definition.read(L, 3)) return 0;
    object_to_luaval(L, kLabelTTF, LabelTTF::createWithFontDefinition(text.get(), definition.get()));
    return 1;
}

// The strings are the method names scripts use, and a function above is reachable only through its
// entry here. The null pair marks the end and must stay last.
const luaL_Reg kLabelTTFFunctions[] = {
    {"new", ttfNew},
    {"enableShadow", ttfEnableShadow},
    {"setDimensions", ttfSetDimensions},
    {"getFontSize", ttfGetFontSize},
    {"getString", ttfGetString},
    {"setFlippedY", ttfSetFlippedY},
    {"setFlippedX", ttfSetFlippedX},
    {"setTextDefinition", ttfSetTextDefinition},
    {"setFontName", ttfSetFontName},
    {"getHorizontalAlignment", ttfGetHorizontalAlignment},
    {"initWithStringAndTextDefinition", ttfInitWithStringAndTextDefinition},
    {"setString", ttfSetString},
    {"initWithString", ttfInitWithString},
    {"setFontFillColor", ttfSetFontFillColor},
    {"getBlendFunc", ttfGetBlendFunc},
    {"enableStroke", ttfEnableStroke},
    {"getDimensions", ttfGetDimensions},
    {"setVerticalAlignment", ttfSetVerticalAlignment},
    {"setFontSize", ttfSetFontSize},
    {"getVerticalAlignment", ttfGetVerticalAlignment},
    {"getTextDefinition", ttfGetTextDefinition},
    {"setBlendFunc", ttfSetBlendFunc},
    {"getFontName", ttfGetFontName},
    {"setHorizontalAlignment", ttfSetHorizontalAlignment},
    {"disableShadow", ttfDisable<&LabelTTF::disableShadow>},
    {"disableStroke", ttfDisable<&LabelTTF::disableStroke>},
    {"create", ttfCreate},
    {"createWithFontDefinition", ttfCreateWithFontDefinition},
    {nullptr, nullptr},
};

// ---- LabelBMFont ----

LabelBMFont* bmSelf(lua_State* L) { return lw::self<LabelBMFont>(L, kLabelBMFont); }

int bmNew(lua_State* L) {
    if (countOf(L) != 1) return 0;
    return luaConstruct<LabelBMFont>(L, kLabelBMFont);
}

int bmSetLineBreakWithoutSpace(lua_State* L) {
    return setOne<lw::Bool>(L, bmSelf(L), &LabelBMFont::setLineBreakWithoutSpace);
}
int bmSetString(lua_State* L) { return setOne<lw::Bytes>(L, bmSelf(L), &LabelBMFont::setString); }
int bmSetOpacityModifyRGB(lua_State* L) { return setOne<lw::Bool>(L, bmSelf(L), &LabelBMFont::setOpacityModifyRGB); }
// Uses the same word as the TTF horizontal alignment, so here too only 0 to 2 gets through.
int bmSetAlignment(lua_State* L) { return setOne<HAlignment>(L, bmSelf(L), &LabelBMFont::setAlignment); }
int bmSetWidth(lua_State* L) { return setOne<lw::Number>(L, bmSelf(L), &LabelBMFont::setWidth); }
int bmSetBlendFunc(lua_State* L) { return setBlendFunc<LabelBMFont>(L, kLabelBMFont); }

int bmGetBlendFunc(lua_State* L) {
    return getOne(L, bmSelf(L), [L](LabelBMFont* s) { blendfunc_to_luaval(L, s->getBlendFunc()); });
}
int bmIsOpacityModifyRGB(lua_State* L) {
    return getOne(L, bmSelf(L), [L](LabelBMFont* s) { lw::pushBool(L, s->isOpacityModifyRGB()); });
}
int bmGetString(lua_State* L) {
    return getOne(L, bmSelf(L), [L](LabelBMFont* s) { lw::pushString(L, s->getString()); });
}
int bmGetFntFile(lua_State* L) {
    return getOne(L, bmSelf(L), [L](LabelBMFont* s) { lw::pushString(L, s->getFntFile()); });
}

int bmGetLetter(lua_State* L) {
    LabelBMFont* self = bmSelf(L);
    lw::Int index;
    if (!self || countOf(L) != 2 || !index.read(L, 2)) return 0;
    // The letter goes out under the script type "st.Sprite", not under the label's own type.
    object_to_luaval(L, "st.Sprite", self->getLetter(index.get()));
    return 1;
}

// The arguments of create and initWithString from position 2: text, font file, then
// optionally width, alignment and image offset. Counts 3 to 6.
struct BMFontArguments {
    lw::Bytes text, file;
    lw::Number width;
    HAlignment alignment;
    lw::Vec2 offset;

    // Sets no defaults of its own: what is left out keeps the member's initial value, which for
    // the alignment is the enumerator of value 0. With count 4 the text, file and width are read,
    // and alignment and offset stay as constructed.
    bool read(lua_State* L) {
        const int count = countOf(L);
        if (count < 3 || count > 6) return false;
        return text.read(L, 2) && file.read(L, 3) && (count < 4 || width.read(L, 4)) &&
               (count < 5 || alignment.read(L, 5)) && (count < 6 || offset.read(L, 6));
    }
};

int bmInitWithString(lua_State* L) {
    LabelBMFont* self = bmSelf(L);
    BMFontArguments a;
    // The null test on self comes first, so the arguments are not even read for a wrong self.
    if (!self || !a.read(L)) return 0;
    lw::pushBool(L, self->initWithString(a.text.get(), a.file.get(), a.width.get(), a.alignment.get(), a.offset.get()));
    return 1;
}

int bmSetFntFile(lua_State* L) {
    LabelBMFont* self = bmSelf(L);
    const int count = countOf(L);
    lw::Bytes file;
    lw::Vec2 offset;
    // With count 2 the offset is passed on as constructed; with count 3 it must convert, or the
    // font file is not changed either.
    if (self && (count == 2 || count == 3) && file.read(L, 2) && (count == 2 || offset.read(L, 3)))
        self->setFntFile(file.get(), offset.get());
    return 0;
}

int bmCreate(lua_State* L) {
    // The class table alone selects the create without arguments. It has to be tested before
    // BMFontArguments, which refuses counts below 3.
    if (countOf(L) == 1) {
        object_to_luaval(L, kLabelBMFont, LabelBMFont::create());
        return 1;
    }
    BMFontArguments a;
    if (!a.read(L)) return 0;
    object_to_luaval(L, kLabelBMFont,
                     LabelBMFont::create(a.text.get(), a.file.get(), a.width.get(), a.alignment.get(), a.offset.get()));
    return 1;
}

const luaL_Reg kLabelBMFontFunctions[] = {
    {"new", bmNew},
    {"setLineBreakWithoutSpace", bmSetLineBreakWithoutSpace},
    {"getBlendFunc", bmGetBlendFunc},
    {"isOpacityModifyRGB", bmIsOpacityModifyRGB},
    {"getLetter", bmGetLetter},
    {"getString", bmGetString},
    {"setBlendFunc", bmSetBlendFunc},
    {"setString", bmSetString},
    {"initWithString", bmInitWithString},
    {"setOpacityModifyRGB", bmSetOpacityModifyRGB},
    {"getFntFile", bmGetFntFile},
    {"setFntFile", bmSetFntFile},
    {"setAlignment", bmSetAlignment},
    {"setWidth", bmSetWidth},
    {"create", bmCreate},
    {nullptr, nullptr},
};

}  // namespace

// Begin and end must stay paired: beginmodule leaves the "st" table on the Lua stack for the
// registrations and endmodule takes it off.
void registerLabels(lua_State* L) {
    tolua_module(L, "st", 0);
    tolua_beginmodule(L, "st");
    // The short name is the key inside "st", while the constant is the full type name. That same
    // constant is used for the self check and for pushing new labels, so the two uses must agree.
    lw::registerClass(L, "LabelBMFont", kLabelBMFont, "st.Node", typeid(LabelBMFont).name(), kLabelBMFontFunctions);
    lw::registerClass(L, "LabelTTF", kLabelTTF, "st.Node", typeid(LabelTTF).name(), kLabelTTFFunctions);
    tolua_endmodule(L);
}

}  // namespace stage::lua_deprecated
