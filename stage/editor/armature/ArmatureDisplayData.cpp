#include "stage/editor/armature/ArmatureDisplayData.h"

namespace editor {

ArmatureDisplayData* ArmatureDisplayData::create() {
    auto* data = new ArmatureDisplayData();
    data->autorelease();
    return data;
}

}  // namespace editor
