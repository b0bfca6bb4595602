/*
 * Stores the tag, colour and opacity that the element kinds share.
 */
#include "stage/ui/RichElement.h"

namespace stage::ui {

bool RichElement::init(int tag, const Color3B& color, uint8_t opacity) {
    _tag = tag;
    _color = color;
    _opacity = opacity;
    return true;
}

}  // namespace stage::ui
