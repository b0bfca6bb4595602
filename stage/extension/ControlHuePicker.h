#pragma once

#include "stage/extension/Control.h"

namespace stage {
class Sprite;
}

namespace stage::extension {

// The hue ring of the colour picker: a handle runs around a ring whose sprites live in
// the target given at init (the colour picker's batch node); the picker itself has no
// children. Hue 0 puts the handle on the left, 90 at the bottom, 180 right, 270 top.
class ControlHuePicker : public Control {
public:
    // Returned whatever the initialiser answered: without the sheet's frames it shows
    // nothing and ignores touches.
    static ControlHuePicker* create(Node* target, const Vec2& pos);

    ControlHuePicker();
    ~ControlHuePicker() override;

    // ---- added virtual operations ----
    // False, with a log line, when the frames are not cached or there is no target.
    virtual bool initWithTargetAndPos(Node* target, const Vec2& pos);
    virtual float getHue() const { return _hue; }
    // Degrees; moves the handle, sends nothing.
    virtual void setHue(float hue);
    virtual float getHuePercentage() const { return _huePercentage; }
    virtual void setHuePercentage(float percentage);
    virtual Sprite* getBackground() const { return _background; }
    virtual void setBackground(Sprite* sprite);
    virtual Sprite* getSlider() const { return _slider; }
    virtual void setSlider(Sprite* sprite);
    virtual const Vec2& getStartPos() const { return _startPos; }

    // ---- overrides ----
    void setEnabled(bool enabled) override;
    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;

protected:
    // On the ring (59 < distance from (-10, 0) < 80): picks the hue there.
    bool checkSliderPosition(const Vec2& location);
    void updateSliderPosition(const Vec2& location);
    // The ring's centre in the picker's space; false without a ring.
    bool ringCentre(Vec2& centre) const;

    float _hue = 0;
    float _huePercentage = 0;
    Sprite* _background = nullptr;  // retained
    Sprite* _slider = nullptr;      // retained
    Vec2 _startPos;
};

}  // namespace stage::extension
