#pragma once

#include "stage/extension/Control.h"

#include <string>

namespace stage {
class Sprite;
}

namespace stage::extension {

// A horizontal bar with a thumb: a touch picks a value between the allowed values, and
// every value stays between the minimum and the maximum. The progress image shows up to
// the thumb.
class ControlSlider : public Control {
public:
    // The creators return the slider whatever its initialiser answered: one given a
    // missing sprite shows and does nothing.
    static ControlSlider* create(const std::string& backgroundFile, const std::string& progressFile,
                                 const std::string& thumbFile);
    static ControlSlider* create(const std::string& backgroundFile, const std::string& progressFile,
                                 const std::string& thumbFile, const std::string& selectedThumbFile);
    static ControlSlider* create(Sprite* background, Sprite* progress, Sprite* thumb);
    static ControlSlider* create(Sprite* background, Sprite* progress, Sprite* thumb, Sprite* selectedThumb);

    ControlSlider();
    ~ControlSlider() override;

    // ---- added virtual operations ----
    // The selected thumb is the thumb's image tinted grey.
    virtual bool initWithSprites(Sprite* background, Sprite* progress, Sprite* thumb);
    // False, with a log line, when a sprite is missing.
    virtual bool initWithSprites(Sprite* background, Sprite* progress, Sprite* thumb, Sprite* selectedThumb);
    // A bound that is not a finite number is refused. The other bound moves one unit away
    // when they would cross; then the value is set again.
    virtual void setMaximumValue(float value);
    // Clamped to the bounds (infinities included); a value that is not a number is refused
    // without an event. Sends VALUE_CHANGED.
    virtual void setValue(float value);
    virtual void setMinimumValue(float value);
    virtual float getValue() const { return _value; }
    virtual float getMinimumValue() const { return _minimumValue; }
    virtual float getMaximumValue() const { return _maximumValue; }
    virtual float getMinimumAllowedValue() const { return _minimumAllowedValue; }
    // What a touch can choose; a value that is not a number is refused.
    virtual void setMinimumAllowedValue(float value);
    virtual float getMaximumAllowedValue() const { return _maximumAllowedValue; }
    virtual void setMaximumAllowedValue(float value);
    // Retaining setters; they neither add nor remove children.
    virtual Sprite* getThumbSprite() const { return _thumbSprite; }
    virtual void setThumbSprite(Sprite* sprite);
    virtual Sprite* getSelectedThumbSprite() const { return _selectedThumbSprite; }
    virtual void setSelectedThumbSprite(Sprite* sprite);
    virtual Sprite* getProgressSprite() const { return _progressSprite; }
    virtual void setProgressSprite(Sprite* sprite);
    virtual Sprite* getBackgroundSprite() const { return _backgroundSprite; }
    virtual void setBackgroundSprite(Sprite* sprite);

    // ---- overrides ----
    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    // Ends the drag as a lifted touch does.
    void onTouchCancelled(Touch* touch, Event* event) override;
    void setEnabled(bool enabled) override;
    void needsLayout() override;
    // The bounding box widened by the thumb's width.
    bool isTouchInside(Touch* touch) override;

    // The touch in the slider's space, x clamped to the background's width.
    Vec2 locationFromTouch(Touch* touch);

protected:
    float valueForLocation(const Vec2& location) const;
    void sliderBegan(const Vec2& location);
    void sliderMoved(const Vec2& location);
    void sliderEnded(const Vec2& location);

    float _value = 0;
    float _minimumValue = 0;
    float _maximumValue = 0;
    float _minimumAllowedValue = 0;
    float _maximumAllowedValue = 0;
    Sprite* _thumbSprite = nullptr;          // retained
    Sprite* _selectedThumbSprite = nullptr;  // retained
    Sprite* _progressSprite = nullptr;       // retained
    Sprite* _backgroundSprite = nullptr;     // retained
};

}  // namespace stage::extension
