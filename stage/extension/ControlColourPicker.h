#pragma once

#include "stage/extension/Control.h"
#include "stage/extension/ControlUtils.h"

namespace stage {
class Sprite;
}

namespace stage::extension {

class ControlHuePicker;
class ControlSaturationBrightnessPicker;

// A colour picked on a panel of a hue ring and a saturation-brightness square, all drawn
// from one sprite sheet ("extensions/STControlColourPickerSpriteSheet.plist" and ".png")
// by one batch node. The picked colour is the node colour; each change by touch is sent as
// VALUE_CHANGED (first by the picker touched, then by this control).
class ControlColourPicker : public Control {
public:
    static constexpr const char* kSheetPlist = "extensions/STControlColourPickerSpriteSheet.plist";
    static constexpr const char* kSheetImage = "extensions/STControlColourPickerSpriteSheet.png";

    // Returned whatever init answered: without the sheet it is an empty control.
    static ControlColourPicker* create();

    ControlColourPicker();
    ~ControlColourPicker() override;

    // ---- added virtual operations ----
    virtual ControlSaturationBrightnessPicker* getcolourPicker() const { return _colourPicker; }
    virtual void setcolourPicker(ControlSaturationBrightnessPicker* picker);
    virtual ControlHuePicker* getHuePicker() const { return _huePicker; }
    virtual void setHuePicker(ControlHuePicker* picker);
    virtual Sprite* getBackground() const { return _background; }
    virtual void setBackground(Sprite* sprite);

    // ---- overrides ----
    // Also moves both handles; sends nothing.
    void setColor(const Color3B& colour) override;
    // False, with a log line, when the sheet lacks the panel's frame.
    bool init() override;
    // The picker takes no touch itself.
    bool onTouchBegan(Touch* touch, Event* event) override;
    // Also reaches both pickers.
    void setEnabled(bool enabled) override;

    // The handlers of the two pickers' VALUE_CHANGED.
    void hueSliderValueChanged(Ref* sender, EventType controlEvent);
    void colourSliderValueChanged(Ref* sender, EventType controlEvent);

protected:
    void updateHueAndControlPicker();

    HSV _hsv{0, 0, 0};
    ControlSaturationBrightnessPicker* _colourPicker = nullptr;  // owned
    ControlHuePicker* _huePicker = nullptr;                      // owned
    Sprite* _background = nullptr;                               // retained
};

}  // namespace stage::extension
