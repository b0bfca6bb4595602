/*
 * Holds one reference to the object, taken before the old one is dropped.
 */
#include "stage/builder/SBKeyframe.h"

#include "stage/foundation/Macros.h"

namespace builder {

SBKeyframe::~SBKeyframe() { STAGE_SAFE_RELEASE(_object); }

void SBKeyframe::setObject(stage::Ref* object) {
    STAGE_SAFE_RETAIN(object);
    STAGE_SAFE_RELEASE(_object);
    _object = object;
}

}  // namespace builder
