/*
 * Holds one reference on each channel a timeline stores, given up when the channel is replaced or
 * the timeline destroyed.
 */
#include "stage/builder/SBSequence.h"

#include "stage/foundation/Macros.h"

namespace builder {

SBSequence::~SBSequence() {
    STAGE_SAFE_RELEASE(_callbackChannel);
    STAGE_SAFE_RELEASE(_soundChannel);
}

void SBSequence::setCallbackChannel(SBSequenceProperty* channel) {
    // Retained before the release, so setting the channel already held cannot free it.
    STAGE_SAFE_RETAIN(channel);
    STAGE_SAFE_RELEASE(_callbackChannel);
    _callbackChannel = channel;
}

void SBSequence::setSoundChannel(SBSequenceProperty* channel) {
    STAGE_SAFE_RETAIN(channel);
    STAGE_SAFE_RELEASE(_soundChannel);
    _soundChannel = channel;
}

}  // namespace builder
