#pragma once

#include "stage/editor/armature/BaseData.h"
#include "stage/editor/armature/DisplayData.h"

namespace editor {

// An image display, with the skin's transform relative to its bone.
class SpriteDisplayData : public DisplayData {
public:
    static SpriteDisplayData* create();

    SpriteDisplayData() { displayType = DISPLAY_SPRITE; }

    // As DisplayData's; from another sprite display it also copies the skin's transform
    // and colour.
    void copy(DisplayData* other) override;

    BaseData skin;
};

}  // namespace editor
