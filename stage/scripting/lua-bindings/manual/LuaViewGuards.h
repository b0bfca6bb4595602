#pragma once

// Conditions the generated GL view bindings test before a call reaches the engine (their
// tables name them in @guard): the frames a new view may have, and the one view whose end
// the engine expects.

#include "stage/foundation/math/Geometry.h"
#include "stage/platform/GLView.h"
#include "stage/scene/Director.h"

namespace stage::lua_words {

// A new view makes a surface of its frame: sides of 1 to 8192 points (NaN is refused).
inline bool viewFrameFits(const stage::Rect& frame) {
    const float w = frame.size.width, h = frame.size.height;
    return w >= 1 && h >= 1 && w <= 8192 && h <= 8192;
}

// Ending a view gives up the reference the director holds on it: only the director's own
// view may be ended, once.
inline bool isDirectorView(const GLViewProtocol* view) {
    const GLViewProtocol* own = Director::getInstance()->getOpenGLView();
    return own != nullptr && own == view;
}

}  // namespace stage::lua_words
