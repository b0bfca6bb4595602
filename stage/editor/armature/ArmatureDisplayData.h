#pragma once

#include "stage/editor/armature/DisplayData.h"

namespace editor {

// A nested armature shown by a bone; `name` is the armature's.
class ArmatureDisplayData : public DisplayData {
public:
    static ArmatureDisplayData* create();

    ArmatureDisplayData() { displayType = DISPLAY_ARMATURE; }
};

}  // namespace editor
