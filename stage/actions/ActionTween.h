#pragma once

#include "stage/actions/ActionInterval.h"
#include "stage/actions/ActionTweenDelegate.h"

#include <string>

namespace stage {

// Animates one named float property of a target that is an ActionTweenDelegate: each
// update hands the delegate the value between from and to, with the key. A target that
// is not a delegate gets nothing.
class ActionTween : public ActionInterval {
public:
    static ActionTween* create(float duration, const std::string& key, float from, float to);

    bool initWithDuration(float duration, const std::string& key, float from, float to);

    ActionTween* clone() const override;
    // From and to exchanged, same key.
    ActionTween* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    ActionTween() = default;

    std::string _key;
    float _from = 0;
    float _to = 0;
    float _delta = 0;
};

}  // namespace stage
