/*
 * Keeps a timeline's duration, name and ids as plain values, stored unchecked, and shares
 * ownership of its channels by reference count.
 */
#pragma once

#include "stage/builder/SBSequenceProperty.h"
#include "stage/foundation/Ref.h"

#include <string>

namespace builder {

// A named timeline of a document, with its optional callback and sound channels.
class SBSequence : public stage::Ref {
public:
    ~SBSequence() override;

    float getDuration() const { return _duration; }
    void setDuration(float duration) { _duration = duration; }
    // Points into _name, so the result is good only until the next setName or the end of the
    // sequence.
    const char* getName() const { return _name.c_str(); }
    // Null becomes an empty name, as a std::string must not be assigned a null pointer.
    void setName(const char* name) { _name = name ? name : ""; }
    int getSequenceId() const { return _sequenceId; }
    void setSequenceId(int id) { _sequenceId = id; }
    int getChainedSequenceId() const { return _chainedSequenceId; }
    void setChainedSequenceId(int id) { _chainedSequenceId = id; }
    SBSequenceProperty* getCallbackChannel() const { return _callbackChannel; }
    void setCallbackChannel(SBSequenceProperty* channel);
    SBSequenceProperty* getSoundChannel() const { return _soundChannel; }
    void setSoundChannel(SBSequenceProperty* channel);

private:
    float _duration = 0.0f;
    std::string _name;
    int _sequenceId = 0;
    int _chainedSequenceId = 0;
    // Retained while set; null means the timeline has no such channel.
    SBSequenceProperty* _callbackChannel = nullptr;
    SBSequenceProperty* _soundChannel = nullptr;
};

}  // namespace builder
