#pragma once

#include <string>

#include "stage/editor/armature/FrameData.h"
#include "stage/foundation/Ref.h"
#include "stage/foundation/Vector.h"

namespace editor {

// One bone's track within a movement: its keyframes in time order.
class MovementBoneData : public stage::Ref {
public:
    static MovementBoneData* create();

    MovementBoneData() = default;
    ~MovementBoneData() override = default;

    virtual bool init() { return true; }

    // Appends, retaining.
    void addFrameData(FrameData* frameData);
    // The keyframe at `index`, or null outside the list.
    FrameData* getFrameData(int index);

    // Start offset, as a fraction of the movement.
    float delay = 0.0f;
    // Time scale of the track.
    float scale = 1.0f;
    // Total frames of the track.
    float duration = 0.0f;
    std::string boneName;
    stage::Vector<FrameData*> frames;
};

}  // namespace editor
