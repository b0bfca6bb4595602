// Hand-written functions of st.Scale9Sprite that the table marks @manual.

#include "stage/extension/Scale9Sprite.h"
#include "stage/scripting/lua-bindings/manual/LuaWords.h"

namespace lw = stage::lua_words;

using stage::extension::Scale9Sprite;

namespace {

// The engine keeps an empty nine-slice sprite for an image that does not load (its
// widgets load images into one later); a script asking for one from a file gets nil
// then, as for a frame name the cache does not hold.
Scale9Sprite* loadedNineSlice(Scale9Sprite* sprite) {
    return sprite && sprite->getChildrenCount() > 0 ? sprite : nullptr;
}

}  // namespace

// create() | (string) | (Rect, string) / (string, Rect) | (string, Rect, Rect): the two
// orders of two arguments tried in that order.
int lua_stage_extension_Scale9Sprite_create(lua_State* L) {
    Scale9Sprite* made = nullptr;
    switch (lua_gettop(L) - 1) {
    case 0:
        made = Scale9Sprite::create();
        break;
    case 1: {
        lw::String file;
        if (!file.read(L, 2)) return 0;
        made = loadedNineSlice(Scale9Sprite::create(file.get()));
        break;
    }
    case 2: {
        lw::Rect insets;
        lw::String file;
        lw::String fileFirst;
        lw::Rect rect;
        if (insets.read(L, 2) && file.read(L, 3)) {
            made = loadedNineSlice(Scale9Sprite::create(insets.get(), file.get()));
        } else if (fileFirst.read(L, 2) && rect.read(L, 3)) {
            made = loadedNineSlice(Scale9Sprite::create(fileFirst.get(), rect.get()));
        } else {
            return 0;
        }
        break;
    }
    case 3: {
        lw::String file;
        lw::Rect rect;
        lw::Rect insets;
        if (!(file.read(L, 2) && rect.read(L, 3) && insets.read(L, 4))) return 0;
        made = loadedNineSlice(Scale9Sprite::create(file.get(), rect.get(), insets.get()));
        break;
    }
    default:
        return 0;
    }
    object_to_luaval(L, "st.Scale9Sprite", made);
    return 1;
}
