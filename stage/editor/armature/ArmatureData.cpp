/*
 * Builds autoreleased armature descriptions and files each bone under the name it has when added;
 * a null bone is ignored.
 */
#include "stage/editor/armature/ArmatureData.h"

namespace editor {

ArmatureData* ArmatureData::create() {
    auto* data = new ArmatureData();
    data->init();
    data->autorelease();
    return data;
}

void ArmatureData::addBoneData(BoneData* boneData) {
    if (boneData != nullptr) bones.insert(boneData->name, boneData);
}

BoneData* ArmatureData::getBoneData(const std::string& boneName) { return bones.at(boneName); }

}  // namespace editor
