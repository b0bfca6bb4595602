#pragma once

#include <string>

#include "stage/editor/armature/BaseData.h"
#include "stage/foundation/Types.h"

namespace editor {

// One keyframe of one bone's track; its transform is the bone's pose at that frame.
class FrameData : public BaseData {
public:
    static FrameData* create();

    FrameData() = default;
    ~FrameData() override;

    // BaseData's fields; from another keyframe also its duration, display index, easing
    // with its parameters (a fresh array of easingParamCount values, none for a count of
    // 0), blend function and tween flag. frameIndex and the names are not copied.
    void copy(const BaseData* other) override;

    int frameIndex = 0;
    // Length in frames.
    int duration = 1;
    // Easing of the tween leaving this keyframe; 0 is linear.
    int easing = 0;
    int easingParamCount = 0;
    // Owned: new[] / delete[].
    float* easingValues = nullptr;
    // Tween towards the next keyframe; false holds this one.
    bool tweened = true;
    int displayIndex = 0;
    stage::BlendFunc blendFunc = {1, 771};
    std::string eventName;
    std::string movementName;
    std::string soundName;
    std::string soundEffectName;
};

}  // namespace editor
