#pragma once

#include "stage/actions/ActionInterval.h"

namespace stage {

// Scales the target to absolute scale factors per axis.
class ScaleTo : public ActionInterval {
public:
    // (s, s, s).
    static ScaleTo* create(float duration, float s);
    // (sx, sy, 1).
    static ScaleTo* create(float duration, float sx, float sy);
    static ScaleTo* create(float duration, float sx, float sy, float sz);

    bool initWithDuration(float duration, float sx, float sy, float sz);

    ScaleTo* clone() const override;
    // Null: an absolute change has no reverse.
    ScaleTo* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    ScaleTo() = default;

    float _startScaleX = 0;
    float _startScaleY = 0;
    float _startScaleZ = 0;
    float _endScaleX = 0;  // for ScaleBy: the factors
    float _endScaleY = 0;
    float _endScaleZ = 0;
    float _deltaX = 0;
    float _deltaY = 0;
    float _deltaZ = 0;
};

// Multiplies the target's scale per axis by factors.
class ScaleBy : public ScaleTo {
public:
    static ScaleBy* create(float duration, float s);
    static ScaleBy* create(float duration, float sx, float sy);
    static ScaleBy* create(float duration, float sx, float sy, float sz);

    ScaleBy* clone() const override;
    // The inverse factors.
    ScaleBy* reverse() const override;
    void startWithTarget(Node* target) override;

protected:
    ScaleBy() = default;
};

}  // namespace stage
