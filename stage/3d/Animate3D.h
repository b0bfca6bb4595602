#pragma once

#include "stage/3d/Animation3D.h"
#include "stage/actions/ActionInterval.h"

#include <map>

namespace stage {

class Bone3D;
class MeshSkin;

// Plays an Animation3D, or a time range of it, on a Sprite3D: each update evaluates the
// curves of the sprite's bones the animation names and posts them, with the action's
// weight, as this action's blend state. On any other target it runs and moves nothing.
class Animate3D : public ActionInterval {
public:
    // The whole animation.
    static Animate3D* create(Animation3D* animation);
    // `duration` seconds from `fromTime`, cut at the animation's end.
    static Animate3D* create(Animation3D* animation, float fromTime, float duration);

    ~Animate3D() override;

    Animate3D* clone() const override;
    Animate3D* reverse() const override;
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    void update(float t) override;

    float getSpeed() const { return _reversed ? -_speedMagnitude : _speedMagnitude; }
    void setSpeed(float speed);
    float getWeight() const { return _weight; }
    void setWeight(float weight);
    float getRangeStart() const { return _rangeStart; }
    float getRangeLength() const { return _rangeLength; }
    Animation3D* getAnimation() const { return _animation; }

protected:
    Animate3D() = default;
    bool initWithAnimation(Animation3D* animation);

    Animation3D* _animation = nullptr;  // retained
    float _speedMagnitude = 1;
    float _weight = 1;
    float _rangeStart = 0;
    float _rangeLength = 1;
    bool _reversed = false;
    std::map<Bone3D*, Animation3D::Curve*> _boneCurves;
    MeshSkin* _skin = nullptr;  // retained while started: the map points into its bones
};

}  // namespace stage
