#pragma once

#include "stage/extension/Control.h"
#include "stage/extension/ControlUtils.h"

namespace stage {
class Sprite;
}

namespace stage::extension {

// The saturation-brightness square of the colour picker: a handle moves inside a disc over
// a square tinted with the picked hue. Its sprites live in the target given at init (the
// colour picker's batch node), which holds them; the picker itself has no children.
// Saturation is 1 at the left edge of the box, brightness 1 at the top.
class ControlSaturationBrightnessPicker : public Control {
public:
    // Returned whatever the initialiser answered: without the sheet's frames it shows
    // nothing and ignores touches.
    static ControlSaturationBrightnessPicker* create(Node* target, const Vec2& pos);

    ControlSaturationBrightnessPicker();
    ~ControlSaturationBrightnessPicker() override;

    // ---- added virtual operations ----
    virtual float getSaturation() const { return _saturation; }
    virtual float getBrightness() const { return _brightness; }
    virtual Sprite* getBackground() const { return _background; }
    virtual Sprite* getOverlay() const { return _overlay; }
    virtual Sprite* getShadow() const { return _shadow; }
    virtual Sprite* getSlider() const { return _slider; }
    virtual const Vec2& getStartPos() const { return _startPos; }
    // False, with a log line, when the frames are not cached or there is no target.
    virtual bool initWithTargetAndPos(Node* target, const Vec2& pos);
    // Tints the square with the pure hue.
    virtual void updateWithHSV(const HSV& hsv);
    // Moves the handle to the saturation and value; sends nothing.
    virtual void updateDraggerWithHSV(const HSV& hsv);

    // ---- overrides ----
    void setEnabled(bool enabled) override;
    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;

    int getBoxPos() const { return _boxPos; }
    int getBoxSize() const { return _boxSize; }

protected:
    // Inside the disc: moves the handle there and sends VALUE_CHANGED.
    bool checkSliderPosition(const Vec2& location);
    void updateSliderPosition(Vec2 sliderPosition);

    float _saturation = 0;
    float _brightness = 0;
    // Held by the target.
    Sprite* _background = nullptr;
    Sprite* _overlay = nullptr;
    Sprite* _shadow = nullptr;
    Sprite* _slider = nullptr;
    Vec2 _startPos;
    int _boxPos = 0;
    int _boxSize = 0;
};

// The colour of RGBfromHSV: each channel times 255, truncated.
Color3B colourOfRGBA(const RGBA& rgba);

}  // namespace stage::extension
