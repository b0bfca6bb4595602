#pragma once

#include "stage/actions/ActionTweenDelegate.h"
#include "stage/scene/Sprite.h"

namespace stage {
class ClippingNode;
class Label;
class Texture2D;
}  // namespace stage

namespace stage::extension {

// What a switch draws: the mask's picture with a clipping node (stencil: the mask) that
// holds the on part, the off part, their labels and the thumb, slid sideways together
// between the off position (negative) and the on position (0).
class ControlSwitchSprite : public Sprite, public ActionTweenDelegate {
public:
    // Returned whatever the initialiser answered: one given a missing sprite is an empty
    // sprite that shows nothing.
    static ControlSwitchSprite* create(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite, Sprite* thumbSprite,
                                       Label* onLabel, Label* offLabel);

    ControlSwitchSprite();
    ~ControlSwitchSprite() override;

    // False, with a log line, when the mask, on, off or thumb sprite is missing. The labels
    // may be null.
    bool initWithMaskSprite(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite, Sprite* thumbSprite,
                            Label* onLabel, Label* offLabel);

    // ---- added virtual operations ----
    // Any key moves the slider.
    void updateTweenAction(float value, const std::string& key) override;
    virtual float getOnPosition() const { return _onPosition; }
    virtual void setOnPosition(float position) { _onPosition = position; }
    virtual float getOffPosition() const { return _offPosition; }
    virtual void setOffPosition(float position) { _offPosition = position; }
    virtual Texture2D* getMaskTexture() const { return _maskTexture; }
    virtual void setMaskTexture(Texture2D* texture);
    virtual unsigned int getTextureLocation() const { return _textureLocation; }
    virtual void setTextureLocation(unsigned int location) { _textureLocation = location; }
    virtual unsigned int getMaskLocation() const { return _maskLocation; }
    virtual void setMaskLocation(unsigned int location) { _maskLocation = location; }
    virtual Sprite* getOnSprite() const { return _onSprite; }
    virtual void setOnSprite(Sprite* sprite);
    virtual Sprite* getOffSprite() const { return _offSprite; }
    virtual void setOffSprite(Sprite* sprite);
    virtual Sprite* getThumbSprite() const { return _thumbSprite; }
    virtual void setThumbSprite(Sprite* sprite);
    virtual Label* getOnLabel() const { return _onLabel; }
    virtual void setOnLabel(Label* label);
    virtual Label* getOffLabel() const { return _offLabel; }
    virtual void setOffLabel(Label* label);

    // Places the parts for the slider position.
    void needsLayout();
    // Clamped between the off and the on position.
    void setSliderXPosition(float sliderXPosition);
    float getSliderXPosition() const { return _sliderXPosition; }

protected:
    float _sliderXPosition = 0;
    float _onPosition = 0;
    float _offPosition = 0;
    Texture2D* _maskTexture = nullptr;  // retained
    unsigned int _textureLocation = 0;
    unsigned int _maskLocation = 0;
    Sprite* _onSprite = nullptr;       // retained
    Sprite* _offSprite = nullptr;      // retained
    Sprite* _thumbSprite = nullptr;    // retained
    Label* _onLabel = nullptr;         // retained
    Label* _offLabel = nullptr;        // retained
    Sprite* _clipperStencil = nullptr;  // retained
};

}  // namespace stage::extension
