#pragma once

#include "stage/foundation/Ref.h"
#include "stage/foundation/Value.h"

namespace builder {

// One keyframe of a timeline: a time, an easing and either a value or an object
// (a sprite frame), which it retains.
class SBKeyframe : public stage::Ref {
public:
    enum class EasingType {
        INSTANT,
        LINEAR,
        CUBIC_IN,
        CUBIC_OUT,
        CUBIC_INOUT,
        ELASTIC_IN,
        ELASTIC_OUT,
        ELASTIC_INOUT,
        BOUNCE_IN,
        BOUNCE_OUT,
        BOUNCE_INOUT,
        BACK_IN,
        BACK_OUT,
        BACK_INOUT,
    };

    ~SBKeyframe() override;

    const stage::Value& getValue() const { return _value; }
    void setValue(const stage::Value& value) { _value = value; }
    stage::Ref* getObject() const { return _object; }
    void setObject(stage::Ref* object);
    float getTime() const { return _time; }
    void setTime(float time) { _time = time; }
    EasingType getEasingType() const { return _easingType; }
    void setEasingType(EasingType type) { _easingType = type; }
    float getEasingOpt() const { return _easingOpt; }
    void setEasingOpt(float opt) { _easingOpt = opt; }

private:
    stage::Value _value;
    stage::Ref* _object = nullptr;
    float _time = 0.0f;
    EasingType _easingType = EasingType::INSTANT;
    float _easingOpt = 0.0f;
};

}  // namespace builder
