#pragma once

#include "stage/editor/armature/DisplayData.h"

namespace editor {

// A particle system shown by a bone; `name` is its property-list path.
class ParticleDisplayData : public DisplayData {
public:
    static ParticleDisplayData* create();

    ParticleDisplayData() { displayType = DISPLAY_PARTICLE; }
};

}  // namespace editor
