#pragma once

#include <string>

namespace stage {

// A node that an ActionTween can drive: it receives each new value with the name of the
// property it is meant for, and decides what that name means.
class ActionTweenDelegate {
public:
    virtual ~ActionTweenDelegate() = default;
    virtual void updateTweenAction(float value, const std::string& key) = 0;
};

}  // namespace stage
