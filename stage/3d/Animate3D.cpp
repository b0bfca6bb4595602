/*
 * Plays skeletal animation curves on a sprite's skin as a timed action. Starting the action pairs
 * the skin's bones with the animation's curves by name; step then scales the elapsed time by the
 * speed, and update maps the action's progress into the chosen key range and posts the evaluated
 * values to the paired bones. The range is kept as fractions of the full animation, while the
 * action's duration is in seconds.
 */
#include "stage/3d/Animate3D.h"

#include "stage/3d/Bone3D.h"
#include "stage/3d/MeshSkin.h"
#include "stage/3d/Sprite3D.h"
#include "stage/foundation/Macros.h"

#include <algorithm>
#include <cmath>

namespace stage {

Animate3D* Animate3D::create(Animation3D* animation) {
    if (animation == nullptr) return nullptr;
    auto* action = new Animate3D();
    action->initWithAnimation(animation);
    action->autorelease();
    return action;
}

// For a 10 second animation, fromTime 8 and duration 5 give a length of min(5, 2) = 2 seconds, so
// the range starts at 0.8, spans 0.2 and the action lasts 2 seconds.
Animate3D* Animate3D::create(Animation3D* animation, float fromTime, float duration) {
    Animate3D* action = create(animation);
    if (action == nullptr) return nullptr;
    const float full = animation->getDuration();
    // An animation without length plays its whole key range.
    if (!(full > 0)) return action;
    const float from = std::min(std::max(fromTime, 0.0f), full);
    const float length = std::max(0.0f, std::min(duration, full - from));
    action->_rangeStart = from / full;
    action->_rangeLength = length / full;
    action->initWithDuration(length);
    return action;
}

bool Animate3D::initWithAnimation(Animation3D* animation) {
    // Retained before the old one is released, so passing the animation already held cannot free
    // it.
    STAGE_SAFE_RETAIN(animation);
    STAGE_SAFE_RELEASE(_animation);
    _animation = animation;
    return initWithDuration(animation->getDuration());
}

Animate3D::~Animate3D() {
    STAGE_SAFE_RELEASE(_animation);
    STAGE_SAFE_RELEASE(_skin);
}

Animate3D* Animate3D::clone() const {
    Animate3D* copy = create(_animation);
    copy->_speedMagnitude = _speedMagnitude;
    copy->_weight = _weight;
    copy->_rangeStart = _rangeStart;
    copy->_rangeLength = _rangeLength;
    copy->_reversed = _reversed;
    // create() set the full animation's duration, so a clone of a partial range needs its own put
    // back.
    copy->setDuration(_duration);
    copy->_elapsed = _elapsed;
    return copy;
}

Animate3D* Animate3D::reverse() const {
    Animate3D* copy = clone();
    copy->_reversed = !_reversed;
    return copy;
}

void Animate3D::setSpeed(float speed) {
    _speedMagnitude = std::fabs(speed);
    // The sign replaces the direction rather than flipping it: setSpeed(2) on a reversed action
    // makes it play forwards.
    _reversed = speed < 0;
}

void Animate3D::setWeight(float weight) {
    _weight = std::fabs(weight);
}

void Animate3D::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // The map is emptied before the skin is released, since its keys are that skin's bones.
    _boneCurves.clear();
    STAGE_SAFE_RELEASE_NULL(_skin);
    auto* sprite = dynamic_cast<Sprite3D*>(target);
    MeshSkin* skin = sprite != nullptr ? sprite->getSkin() : nullptr;
    if (skin == nullptr) return;
    _skin = skin;
    _skin->retain();
    for (ssize_t i = 0; i < skin->getBoneCount(); ++i) {
        Bone3D* bone = skin->getBoneByIndex(static_cast<unsigned int>(i));
        // Bones without a curve are left out, so this action posts nothing for them.
        if (Animation3D::Curve* curve = _animation->getBoneCurveByName(bone->getName())) _boneCurves[bone] = curve;
    }
}

void Animate3D::step(float dt) {
    // Only the magnitude scales time: at speed 2 a 4 second action ends after 2. Direction is
    // applied in update.
    ActionInterval::step(dt * _speedMagnitude);
}

void Animate3D::update(float t) {
    if (_target == nullptr || !(_weight > 0)) return;
    // Reversal happens inside the range: with start 0.8 and length 0.2, t = 0.25 becomes 0.75 and
    // evaluates at 0.95.
    if (_reversed) t = 1 - t;
    const float time = _rangeStart + t * _rangeLength;
    float translation[3], rotation[4], scale[3];
    for (const auto& [bone, curve] : _boneCurves) {
        // The buffers are shared by all bones, so a part without a curve is posted as null rather
        // than with the previous bone's values.
        float* trans = nullptr;
        float* rot = nullptr;
        float* scl = nullptr;
        if (curve->translationCurve != nullptr) {
            curve->translationCurve->evaluate(time, translation, EvaluateType::Linear);
            trans = translation;
        }
        if (curve->rotationCurve != nullptr) {
            curve->rotationCurve->evaluate(time, rotation, EvaluateType::QuatSlerp);
            rot = rotation;
        }
        if (curve->scaleCurve != nullptr) {
            curve->scaleCurve->evaluate(time, scale, EvaluateType::Linear);
            scl = scale;
        }
        bone->setAnimationValue(trans, rot, scl, this, _weight);
    }
}

}  // namespace stage
