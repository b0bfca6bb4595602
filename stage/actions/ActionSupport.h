#pragma once

#include <cmath>
#include <cstdint>

namespace stage {

// The end of the two-phase creation every action kind uses: a new object whose
// initialisation succeeded is autoreleased and returned; otherwise it is deleted and the
// result is null. Null in (allocation failed) gives null.
template <class T>
T* autoreleaseOrDelete(T* action, bool initialised) {
    if (action == nullptr) return nullptr;
    if (!initialised) {
        delete action;
        return nullptr;
    }
    action->autorelease();
    return action;
}

// Stores value in a slot that holds a reference: nothing when it holds value already;
// otherwise the new object is retained (when not null) before the old one is released
// (when not null).
template <class T>
void setRetained(T*& slot, T* value) {
    if (value == slot) return;
    if (value) value->retain();
    if (slot) slot->release();
    slot = value;
}

// The start of the angle actions that head for an end angle: the current angle reduced
// to within one turn (the remainder by turn when positive, by -turn otherwise) and the
// way to the end angle, wrapped to the shorter side (above 180: -360; then below -180:
// +360). The end angle itself is not reduced.
inline void angleStartAndDelta(float current, float end, float turn, float* start, float* delta) {
    *start = current > 0 ? std::fmod(current, turn) : std::fmod(current, -turn);
    *delta = end - *start;
    if (*delta > 180) *delta -= 360;
    if (*delta < -180) *delta += 360;
}

// A colour channel or opacity from a computed value: its integer part (toward zero) taken
// modulo 256. Values an int cannot hold (eased values far outside the range, not a
// number) give 0.
inline uint8_t channelTowardZero(float value) {
    if (!(value > -2147483648.0f && value < 2147483648.0f)) return 0;
    return static_cast<uint8_t>(static_cast<int>(value));
}

}  // namespace stage
