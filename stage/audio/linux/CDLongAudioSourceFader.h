#pragma once
// Fades a long-sound channel's volume; stopping pauses the channel.
#include "stage/audio/linux/CDLongAudioSource.h"
#include "stage/audio/linux/CDPropertyModifier.h"

namespace sound {

class CDLongAudioSourceFader : public CDTargetPropertyModifier<CDLongAudioSource, &CDLongAudioSource::volume,
                                                               &CDLongAudioSource::setVolume, &CDLongAudioSource::pause> {
};

}  // namespace sound
