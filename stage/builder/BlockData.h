#pragma once

#include "stage/builder/SBSelectorResolver.h"

namespace builder {

// A resolved menu handler and the object it runs on (not retained).
struct BlockData {
    SEL_MenuHandler mSELMenuHandler = nullptr;
    stage::Ref* _target = nullptr;
};

// A resolved control handler, its target (not retained) and the control events it serves.
struct BlockControlData {
    stage::extension::Control::Handler mSELControlHandler = nullptr;
    stage::Ref* _target = nullptr;
    int mControlEvents = 0;
};

}  // namespace builder
