#pragma once

#include <string>

#include "stage/editor/armature/BoneData.h"
#include "stage/foundation/Map.h"
#include "stage/foundation/Ref.h"

namespace editor {

// An armature description: its bones by name.
class ArmatureData : public stage::Ref {
public:
    static ArmatureData* create();

    ArmatureData() = default;
    ~ArmatureData() override = default;

    bool init() { return true; }

    // Stores the bone under its name, replacing (and releasing) one of that name.
    void addBoneData(BoneData* boneData);
    // The bone, or null.
    BoneData* getBoneData(const std::string& boneName);

    std::string name;
    stage::Map<std::string, BoneData*> bones;
    float version = 0.1f;
};

}  // namespace editor
