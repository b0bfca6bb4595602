#pragma once

namespace builder {

// Hears when a document's sequence has played to its end.
class SBAnimationManagerDelegate {
public:
    virtual ~SBAnimationManagerDelegate() = default;
    virtual void animationSequenceCompleted(const char* name) = 0;
};

}  // namespace builder
