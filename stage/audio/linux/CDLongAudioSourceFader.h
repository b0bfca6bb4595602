#pragma once
// Fades a long-sound channel's volume; stopping pauses the channel.
#include "stage/audio/linux/CDPropertyModifier.h"

namespace sound {

class CDLongAudioSourceFader : public CDPropertyModifier {
public:
    void _setTargetProperty(float value) override;
    float _getTargetProperty() override;
    void _stopTarget() override;
    bool _allowableType(stage::Ref* target) const override;
};

}  // namespace sound
