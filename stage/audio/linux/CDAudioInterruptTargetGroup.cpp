/*
 * Holds a list of audio targets and repeats its own mute and enable settings to them, taking a
 * reference on those that are reference-counted.
 */
#include "stage/audio/linux/CDAudioInterruptTargetGroup.h"

#include <algorithm>

namespace sound {

namespace {
// A target that is not a stage::Ref is kept as a bare pointer and must stay alive until it is
// removed or the group is gone.
void retainInterruptTarget(CDAudioInterruptProtocol* target) {
    if (auto* ref = dynamic_cast<stage::Ref*>(target)) ref->retain();
}
void releaseInterruptTarget(CDAudioInterruptProtocol* target) {
    if (auto* ref = dynamic_cast<stage::Ref*>(target)) ref->release();
}
}  // namespace

CDAudioInterruptTargetGroup::~CDAudioInterruptTargetGroup() {
    for (CDAudioInterruptProtocol* child : _children) releaseInterruptTarget(child);
}

bool CDAudioInterruptTargetGroup::init() {
    _mute = false;
    _enabled = true;
    _children.reserve(32);
    return true;
}

void CDAudioInterruptTargetGroup::addAudioInterruptTarget(CDAudioInterruptProtocol* target) {
    if (!target) return;
    target->setMute(_mute);
    target->setEnabled(_enabled);
    retainInterruptTarget(target);
    _children.push_back(target);
}

void CDAudioInterruptTargetGroup::removeAudioInterruptTarget(CDAudioInterruptProtocol* target) {
    // A target added twice has two entries; one call here drops one of them and its reference.
    auto it = std::find(_children.begin(), _children.end(), target);
    if (it == _children.end()) return;
    _children.erase(it);
    releaseInterruptTarget(target);
}

void CDAudioInterruptTargetGroup::setMute(bool mute) {
    // Setting the current value again reaches no member, so a change a member made on its own
    // stays until the group's value flips.
    if (mute == _mute) return;
    _mute = mute;
    for (CDAudioInterruptProtocol* child : _children) child->setMute(mute);
}

void CDAudioInterruptTargetGroup::setEnabled(bool enabled) {
    if (enabled == _enabled) return;
    _enabled = enabled;
    for (CDAudioInterruptProtocol* child : _children) child->setEnabled(enabled);
}

}  // namespace sound
