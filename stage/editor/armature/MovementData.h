#pragma once

#include <string>

#include "stage/editor/armature/MovementBoneData.h"
#include "stage/foundation/Map.h"
#include "stage/foundation/Ref.h"

namespace editor {

// One movement (a named clip): a track per bone.
class MovementData : public stage::Ref {
public:
    static MovementData* create();

    MovementData() = default;
    ~MovementData() override = default;

    // Stores the track under its bone name, replacing one of that name.
    void addMovementBoneData(MovementBoneData* movementBoneData);
    // The track, or null.
    MovementBoneData* getMovementBoneData(const std::string& boneName);

    std::string name;
    // Length in frames.
    int duration = 0;
    float scale = 1.0f;
    int transitionFrames = 0;
    int tweenFrames = 0;
    bool loop = true;
    int easing = 0;
    stage::Map<std::string, MovementBoneData*> tracks;
};

}  // namespace editor
