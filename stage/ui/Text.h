#pragma once

#include "stage/foundation/ObjectFactory.h"
#include "stage/foundation/TextAlignment.h"
#include "stage/foundation/Types.h"
#include "stage/ui/Widget.h"

#include <string>

namespace stage {
class Label;
}

namespace stage::ui {

// A text widget around one label: a system font or, when the font name is an existing
// file, a TrueType font; an optional wrapping area, alignment and effects; it can grow
// while pressed. It takes its label's size while it ignores its custom size, else it
// wraps the text inside the custom size and stretches the label to it.
class Text : public Widget {
public:
    // 0 system font, 1 TrueType file.
    enum class Type { SYSTEM = 0, TTF = 1 };

    static Text* create();
    // Autoreleased; null on failure.
    static Text* create(const std::string& textContent, const std::string& fontName, int fontSize);
    // The object factory's creator.
    static Ref* createInstance();

    Text() = default;
    ~Text() override;

    bool init() override;
    virtual bool init(const std::string& textContent, const std::string& fontName, int fontSize);
    std::string getDescription() const override { return "Label"; }

    void setString(const std::string& text);
    const std::string& getString() const;
    // In characters (UTF-16 units).
    int getStringLength() const;

    // As last given (the label keeps its own defaults until the first call).
    void setFontName(const std::string& name);
    const std::string& getFontName() const { return _fontName; }
    void setFontSize(int size);
    int getFontSize() const { return _fontSize; }
    Type getType() const { return _type; }

    // The wrapping area in points, each side truncated to a whole number (NaN and
    // negatives give 0, no area on that side).
    void setTextAreaSize(const Size& size);
    const Size& getTextAreaSize() const;
    void setTextHorizontalAlignment(TextHAlignment alignment);
    TextHAlignment getTextHorizontalAlignment() const;
    void setTextVerticalAlignment(TextVAlignment alignment);
    TextVAlignment getTextVerticalAlignment() const;

    // While on (and touch enabled), the label grows by 0.5 on each axis while pressed.
    void setTouchScaleChangeEnabled(bool enabled) { _touchScaleChangeEnabled = enabled; }
    bool isTouchScaleChangeEnabled() const { return _touchScaleChangeEnabled; }

    void enableShadow(const Color4B& shadowColor = Color4B::BLACK, const Size& offset = Size(2, -2),
                      int blurRadius = 0);
    void enableOutline(const Color4B& outlineColor, int outlineSize = -1);
    // TrueType text only; nothing for a system font.
    void enableGlow(const Color4B& glowColor);
    void disableEffect();

    Node* getVirtualRenderer() override;
    Size getVirtualRendererSize() const override;

    static ObjectFactory::TInfo __Type;

protected:
    void initRenderer() override;
    void onSizeChanged() override;
    void onPressStateChangedToNormal() override;
    void onPressStateChangedToPressed() override;
    void onPressStateChangedToDisabled() override {}
    void updateFlippedX() override;
    void updateFlippedY() override;
    void adaptRenderers() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

private:
    // After a change of the label's text, font or area: the widget follows its size.
    void labelChanged();
    void labelScaleChangedWithSize();

    bool _touchScaleChangeEnabled = false;
    float _normalScaleValueX = 1.0f;
    float _normalScaleValueY = 1.0f;
    std::string _fontName = "Thonburi";
    int _fontSize = 10;
    float _onSelectedScaleOffset = 0.5f;
    Label* _labelRenderer = nullptr;
    bool _labelRendererAdaptDirty = true;
    Type _type = Type::SYSTEM;
};

}  // namespace stage::ui
