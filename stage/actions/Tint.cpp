/*
 * Recolours a node over time, one variant towards a fixed colour and the other by signed amounts.
 * Both capture the node's colour at start and compute every update from that capture, so rounding
 * does not build up from frame to frame. An update therefore relies on an earlier start with a
 * target.
 */
#include "stage/actions/Tint.h"

#include "stage/actions/ActionSupport.h"
#include "stage/scene/Node.h"

#include <new>

namespace stage {

TintTo* TintTo::create(float duration, uint8_t red, uint8_t green, uint8_t blue) {
    auto* action = new (std::nothrow) TintTo();
    return autoreleaseOrDelete(action, action && action->initWithDuration(duration, red, green, blue));
}

bool TintTo::initWithDuration(float duration, uint8_t red, uint8_t green, uint8_t blue) {
    ActionInterval::initWithDuration(duration);
    _to = Color3B(red, green, blue);
    return true;
}

TintTo* TintTo::clone() const { return create(_duration, _to.r, _to.g, _to.b); }

TintTo* TintTo::reverse() const { return nullptr; }

void TintTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target) _from = target->getColor();
}

void TintTo::update(float t) {
    if (!_target) return;
    // The byte channels are promoted to int before the subtraction, so falling channels work too:
    // from 200 to 100 the difference is -100, and t = 0.25 gives 175.
    _target->setColor(Color3B(channelTowardZero(_from.r + (_to.r - _from.r) * t),
                              channelTowardZero(_from.g + (_to.g - _from.g) * t),
                              channelTowardZero(_from.b + (_to.b - _from.b) * t)));
}

TintBy* TintBy::create(float duration, int16_t deltaRed, int16_t deltaGreen, int16_t deltaBlue) {
    auto* action = new (std::nothrow) TintBy();
    return autoreleaseOrDelete(action, action && action->initWithDuration(duration, deltaRed, deltaGreen, deltaBlue));
}

bool TintBy::initWithDuration(float duration, int16_t deltaRed, int16_t deltaGreen, int16_t deltaBlue) {
    ActionInterval::initWithDuration(duration);
    _deltaR = deltaRed;
    _deltaG = deltaGreen;
    _deltaB = deltaBlue;
    return true;
}

TintBy* TintBy::clone() const { return create(_duration, _deltaR, _deltaG, _deltaB); }

TintBy* TintBy::reverse() const {
    // Negation promotes to int, hence the casts back to the 16-bit parameters: 40, -20, 0 become
    // -40, 20, 0.
    return create(_duration, static_cast<int16_t>(-_deltaR), static_cast<int16_t>(-_deltaG),
                  static_cast<int16_t>(-_deltaB));
}

void TintBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (!target) return;
    const Color3B& color = target->getColor();
    _fromR = color.r;
    _fromG = color.g;
    _fromB = color.b;
}

void TintBy::update(float t) {
    if (!_target) return;
    // Start plus amount may lie outside a byte: 250 with +20 reaches 270 at t = 1, which wraps to
    // 14.
    _target->setColor(Color3B(channelTowardZero(_fromR + _deltaR * t), channelTowardZero(_fromG + _deltaG * t),
                              channelTowardZero(_fromB + _deltaB * t)));
}

}  // namespace stage
