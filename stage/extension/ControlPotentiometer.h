#pragma once

#include "stage/extension/Control.h"

#include <string>

namespace stage {
class ProgressTimer;
class Sprite;
}  // namespace stage

namespace stage::extension {

// A dial turned by circular dragging: one full clockwise turn around the progress timer
// runs across the whole range. The progress timer shows the fraction, the thumb turns with
// it.
class ControlPotentiometer : public Control {
public:
    // Null when a file does not load.
    static ControlPotentiometer* create(const std::string& backgroundFile, const std::string& progressFile,
                                        const std::string& thumbFile);

    ControlPotentiometer();
    ~ControlPotentiometer() override;

    // False, with a log line, when a part is missing.
    bool initWithTrackSprite_ProgressTimer_ThumbSprite(Sprite* trackSprite, ProgressTimer* progressTimer,
                                                       Sprite* thumbSprite);

    // Clamped to the bounds (infinities included); a value that is not a number is refused
    // without an event. Sends VALUE_CHANGED.
    void setValue(float value);
    float getValue() const { return _value; }
    // A bound that is not a finite number is refused. When the bounds would cross the other
    // moves one unit away; the value then jumps to the maximum (or the minimum).
    void setMinimumValue(float minimumValue);
    float getMinimumValue() const { return _minimumValue; }
    void setMaximumValue(float maximumValue);
    float getMaximumValue() const { return _maximumValue; }

    // ---- added virtual operations ----
    virtual Sprite* getThumbSprite() const { return _thumbSprite; }
    virtual void setThumbSprite(Sprite* sprite);
    virtual ProgressTimer* getProgressTimer() const { return _progressTimer; }
    virtual void setProgressTimer(ProgressTimer* timer);
    virtual const Vec2& getPreviousLocation() const { return _previousLocation; }
    virtual void setPreviousLocation(const Vec2& location) { _previousLocation = location; }

    // ---- overrides ----
    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    // Ends the turn as a lifted touch does.
    void onTouchCancelled(Touch* touch, Event* event) override;
    void setEnabled(bool enabled) override;
    // Nearer to the progress timer than half the smaller side.
    bool isTouchInside(Touch* touch) override;

    float distanceBetweenPointAndPoint(const Vec2& point1, const Vec2& point2) const;
    // Degrees from the upward direction, clockwise: of the first line minus of the second.
    float angleInDegreesBetweenLineFromPoint_toPoint_toLineFromPoint_toPoint(const Vec2& beginLineA,
                                                                            const Vec2& endLineA,
                                                                            const Vec2& beginLineB,
                                                                            const Vec2& endLineB) const;
    void potentiometerBegan(const Vec2& location);
    void potentiometerMoved(const Vec2& location);
    void potentiometerEnded(const Vec2& location);

protected:
    float _value = 0;
    float _minimumValue = 0;
    float _maximumValue = 0;
    Sprite* _thumbSprite = nullptr;           // retained
    ProgressTimer* _progressTimer = nullptr;  // retained
    Vec2 _previousLocation;
};

}  // namespace stage::extension
