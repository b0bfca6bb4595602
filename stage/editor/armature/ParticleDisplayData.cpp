/*
 * Creates autoreleased particle descriptions, whose type the constructor has already set.
 */
#include "stage/editor/armature/ParticleDisplayData.h"

namespace editor {

ParticleDisplayData* ParticleDisplayData::create() {
    auto* data = new ParticleDisplayData();
    data->autorelease();
    return data;
}

}  // namespace editor
