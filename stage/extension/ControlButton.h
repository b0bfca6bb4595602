#pragma once

#include "stage/extension/Control.h"
#include "stage/foundation/Map.h"

#include <string>
#include <unordered_map>

namespace stage {
class SpriteFrame;
}

namespace stage::extension {

class Scale9Sprite;

// The push button: a title label over a nine-slice background, each chosen per state from
// tables that fall back to the NORMAL entry. It sizes itself around its title plus margins
// (or around a preferred size), zooms while pressed and sends the touch events.
class ControlButton : public Control {
public:
    // The tag of the zoom action run while pressed and released (0xCCCB0001).
    static constexpr int kZoomActionTag = static_cast<int>(0xCCCB0001u);

    // Null when init fails.
    static ControlButton* create();
    // The following return the button whatever its initialiser answered: a button given no
    // background, or a title that is not a label, shows and does nothing.
    static ControlButton* create(const std::string& title, const std::string& fontName, float fontSize);
    static ControlButton* create(Node* label, Scale9Sprite* backgroundSprite);
    static ControlButton* create(Scale9Sprite* backgroundSprite);

    ControlButton();
    ~ControlButton() override;

    // ---- added virtual operations ----
    // The state's entry, else the NORMAL entry, else "" / white / null.
    virtual std::string getTitleForState(State state);
    // An empty title removes the state's entry.
    virtual void setTitleForState(const std::string& title, State state);
    virtual Color3B getTitleColorForState(State state) const;
    virtual void setTitleColorForState(const Color3B& color, State state);
    virtual Node* getTitleLabelForState(State state);
    // The label becomes a hidden child (z-order 1) anchored at its centre.
    virtual void setTitleLabelForState(Node* label, State state);
    virtual void setTitleTTFForState(const std::string& fontName, State state);
    // "" when the state's label is not a Label.
    virtual const std::string& getTitleTTFForState(State state);
    virtual void setTitleTTFSizeForState(float size, State state);
    virtual float getTitleTTFSizeForState(State state);
    virtual void setTitleBMFontForState(const std::string& fntFile, State state);
    virtual const std::string& getTitleBMFontForState(State state);
    virtual Scale9Sprite* getBackgroundSpriteForState(State state);
    // The sprite becomes a hidden child anchored at its centre; null removes the entry.
    virtual void setBackgroundSpriteForState(Scale9Sprite* sprite, State state);
    virtual void setBackgroundSpriteFrameForState(SpriteFrame* spriteFrame, State state);
    virtual void setMargins(int marginH, int marginV);
    // False (the button then shows and does nothing) for a label that is not a
    // LabelProtocol or a null background.
    virtual bool initWithLabelAndBackgroundSprite(Node* label, Scale9Sprite* backgroundSprite);
    virtual bool initWithBackgroundSprite(Scale9Sprite* sprite);
    virtual bool initWithTitleAndFontNameAndFontSize(const std::string& title, const std::string& fontName,
                                                     float fontSize);
    virtual const Color3B& getCurrentTitleColor() const { return _currentTitleColor; }
    virtual Node* getTitleLabel() const { return _titleLabel; }
    // Retaining setters of what is shown now (no layout).
    virtual void setTitleLabel(Node* label);
    virtual Scale9Sprite* getBackgroundSprite() const { return _backgroundSprite; }
    virtual void setBackgroundSprite(Scale9Sprite* sprite);
    virtual const Size& getPreferredSize() const { return _preferredSize; }
    // (0, 0) turns background adjusting on; another size turns it off and reaches every
    // background in the table.
    virtual void setPreferredSize(const Size& size);
    virtual bool getZoomOnTouchDown() const { return _zoomOnTouchDown; }
    virtual void setZoomOnTouchDown(bool zoom) { _zoomOnTouchDown = zoom; }
    virtual float getScaleRatio() const { return _scaleRatio; }
    virtual void setScaleRatio(float ratio) { _scaleRatio = ratio; }
    virtual const Vec2& getLabelAnchorPoint() const { return _labelAnchorPoint; }
    virtual void setLabelAnchorPoint(const Vec2& point);
    virtual int getVerticalMargin() const { return _marginV; }
    // The horizontal margin.
    virtual int getHorizontalOrigin() const { return _marginH; }

    // ---- overrides ----
    void setOpacity(uint8_t opacity) override;
    void updateDisplayedOpacity(uint8_t parentOpacity) override;
    void setColor(const Color3B& color) override;
    void updateDisplayedColor(const Color3B& parentColor) override;
    bool init() override;
    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;
    void setEnabled(bool enabled) override;
    void setSelected(bool selected) override;
    // Switches the state between HIGHLIGHTED and NORMAL, lays out and zooms.
    void setHighlighted(bool highlighted) override;
    void needsLayout() override;

    void setAdjustBackgroundImage(bool adjust);
    bool doesAdjustBackgroundImage() const { return _doesAdjustBackgroundImage; }
    bool isPushed() const { return _isPushed; }
    const std::string& getCurrentTitle() const { return _currentTitle; }

protected:
    bool _isPushed = false;
    bool _parentInited = false;
    bool _doesAdjustBackgroundImage = false;
    std::string _currentTitle;
    Color3B _currentTitleColor = Color3B::WHITE;
    Node* _titleLabel = nullptr;                 // retained
    Scale9Sprite* _backgroundSprite = nullptr;   // retained
    Size _preferredSize;
    bool _zoomOnTouchDown = false;
    float _scaleRatio = 0;
    Vec2 _labelAnchorPoint;
    std::unordered_map<int, std::string> _titleDispatchTable;
    std::unordered_map<int, Color3B> _titleColorDispatchTable;
    Map<int, Node*> _titleLabelDispatchTable;
    Map<int, Scale9Sprite*> _backgroundSpriteDispatchTable;
    int _marginV = 2;
    int _marginH = 8;
};

}  // namespace stage::extension
