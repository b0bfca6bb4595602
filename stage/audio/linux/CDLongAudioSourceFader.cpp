/*
 * Applies fade steps to a long-sound channel: a value becomes its volume and stopping pauses it.
 * The cast gives null for another kind of target, which _allowableType reports so that init
 * refuses it.
 */
#include "stage/audio/linux/CDLongAudioSourceFader.h"

#include "stage/audio/linux/CDLongAudioSource.h"

namespace sound {

namespace {
CDLongAudioSource* fadedChannel(stage::Ref* target) { return dynamic_cast<CDLongAudioSource*>(target); }
}  // namespace

void CDLongAudioSourceFader::_setTargetProperty(float value) { fadedChannel(target())->setVolume(value); }
float CDLongAudioSourceFader::_getTargetProperty() { return fadedChannel(target())->volume(); }
void CDLongAudioSourceFader::_stopTarget() { fadedChannel(target())->pause(); }
bool CDLongAudioSourceFader::_allowableType(stage::Ref* t) const { return fadedChannel(t) != nullptr; }

}  // namespace sound
