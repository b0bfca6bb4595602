/*
 * Creates keyframes and copies them deeply, so that each one owns its easing array.
 */
#include "stage/editor/armature/FrameData.h"

#include <algorithm>

namespace editor {

FrameData* FrameData::create() {
    auto* data = new FrameData();
    data->autorelease();
    return data;
}

FrameData::~FrameData() { delete[] easingValues; }

void FrameData::copy(const BaseData* other) {
    BaseData::copy(other);
    const auto* frame = dynamic_cast<const FrameData*>(other);
    // A self-copy must stop here, because the array is deleted below before it is read.
    if (frame == nullptr || frame == this) return;
    duration = frame->duration;
    displayIndex = frame->displayIndex;
    easing = frame->easing;
    easingParamCount = frame->easingParamCount;
    blendFunc = frame->blendFunc;
    tweened = frame->tweened;

    delete[] easingValues;
    easingValues = nullptr;
    if (easingParamCount > 0) {
        // The parentheses zero the values, which matters when the source has a count but no array.
        easingValues = new float[easingParamCount]();
        if (frame->easingValues != nullptr)
            std::copy(frame->easingValues, frame->easingValues + easingParamCount, easingValues);
    } else {
        // A negative count is stored as 0, keeping count and array consistent.
        easingParamCount = 0;
    }
}

}  // namespace editor
