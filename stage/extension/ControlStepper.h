#pragma once

#include "stage/extension/Control.h"

namespace stage {
class Label;
class Sprite;
}  // namespace stage

namespace stage::extension {

// Minus and plus parts side by side: a tap steps the value on release, a held part steps
// it repeatedly (after 0.45 s, every 0.15 s; every third tick for the first twelve).
class ControlStepper : public Control {
public:
    enum class Part { MINUS = 0, PLUS = 1, NONE = 2 };

    // Null when a sprite is missing.
    static ControlStepper* create(Sprite* minusSprite, Sprite* plusSprite);

    ControlStepper();
    // Unschedules the auto-repeat first.
    ~ControlStepper() override;

    bool initWithMinusSpriteAndPlusSprite(Sprite* minusSprite, Sprite* plusSprite);

    // ---- added virtual operations ----
    // Stepping past one end continues at the other.
    virtual void setWraps(bool wraps);
    // The bounds are not compared with each other; a bound that is not a number is refused.
    virtual void setMinimumValue(double minimum);
    virtual void setMaximumValue(double maximum);
    // setValueWithSendingEvent(value, true).
    virtual void setValue(double value);
    virtual double getValue() const { return _value; }
    // A step that is not a number is refused; 0 or below makes the auto-repeat idle.
    virtual void setStepValue(double step);
    // Out-of-range values go to the near end (or the far end when wrapping); a value that
    // is not a number is refused without an event.
    virtual void setValueWithSendingEvent(double value, bool send);
    virtual bool isContinuous() const { return _continuous; }
    virtual Sprite* getMinusSprite() const { return _minusSprite; }
    virtual void setMinusSprite(Sprite* sprite);
    virtual Sprite* getPlusSprite() const { return _plusSprite; }
    virtual void setPlusSprite(Sprite* sprite);
    virtual Label* getMinusLabel() const { return _minusLabel; }
    virtual void setMinusLabel(Label* label);
    virtual Label* getPlusLabel() const { return _plusLabel; }
    virtual void setPlusLabel(Label* label);

    // ---- overrides ----
    // One auto-repeat tick.
    void update(float dt) override;
    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    // Stops the auto-repeat and the tint; the value stays.
    void onTouchCancelled(Touch* touch, Event* event) override;

    bool isWraps() const { return _wraps; }
    double getMinimumValue() const { return _minimumValue; }
    double getMaximumValue() const { return _maximumValue; }
    double getStepValue() const { return _stepValue; }
    Part getTouchedPart() const { return _touchedPart; }

    void startAutorepeat();
    void stopAutorepeat();
    // Picks and tints the touched part for a location in the stepper's space.
    void updateLayoutUsingTouchLocation(const Vec2& location);

protected:
    void releaseParts();

    double _value = 0;
    bool _continuous = false;
    bool _autorepeat = false;
    bool _wraps = false;
    double _minimumValue = 0;
    double _maximumValue = 0;
    double _stepValue = 0;
    bool _touchInsideFlag = false;
    Part _touchedPart = Part::NONE;
    int _autorepeatCount = 0;
    Sprite* _minusSprite = nullptr;  // retained
    Sprite* _plusSprite = nullptr;   // retained
    Label* _minusLabel = nullptr;    // retained
    Label* _plusLabel = nullptr;     // retained
};

}  // namespace stage::extension
