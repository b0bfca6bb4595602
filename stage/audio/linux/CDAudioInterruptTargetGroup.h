#pragma once
// Passes mute and enable settings on to its members.
#include "stage/audio/linux/CDConfig.h"
#include "stage/foundation/Ref.h"

#include <cstddef>
#include <vector>

namespace sound {

class CDAudioInterruptTargetGroup : public stage::Ref, public CDAudioInterruptProtocol {
public:
    ~CDAudioInterruptTargetGroup() override;
    bool init();
    // The member takes the group's settings first; it is retained.
    void addAudioInterruptTarget(CDAudioInterruptProtocol* target);
    // Removes that very object.
    void removeAudioInterruptTarget(CDAudioInterruptProtocol* target);
    size_t count() const { return _children.size(); }

    bool mute() const override { return _mute; }
    void setMute(bool mute) override;
    bool enabled() const override { return _enabled; }
    void setEnabled(bool enabled) override;

private:
    bool _mute = false;
    bool _enabled = true;
    std::vector<CDAudioInterruptProtocol*> _children;
};

}  // namespace sound
