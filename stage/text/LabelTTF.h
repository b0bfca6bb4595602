#pragma once

#include "stage/foundation/FontDefinition.h"
#include "stage/foundation/TextAlignment.h"
#include "stage/scene/BlendProtocol.h"
#include "stage/scene/Node.h"
#include "stage/text/LabelProtocol.h"

#include <string>

namespace stage {

class Label;

// The older system-font text node: owns one Label child (anchor (0, 0)) and forwards to
// it, keeping its own content size equal to the label's. Creation never fails.
class LabelTTF : public Node, public LabelProtocol, public BlendProtocol {
public:
    static LabelTTF* create();
    // `fontSize` in points; `dimensions` (0, 0) = no fixed box.
    static LabelTTF* create(const std::string& text, const std::string& fontName, float fontSize,
                            const Size& dimensions = Size::ZERO, TextHAlignment hAlignment = TextHAlignment::CENTER,
                            TextVAlignment vAlignment = TextVAlignment::TOP);
    static LabelTTF* createWithFontDefinition(const std::string& text, FontDefinition& textDefinition);

    LabelTTF();

    bool initWithString(const std::string& text, const std::string& fontName, float fontSize,
                        const Size& dimensions = Size::ZERO, TextHAlignment hAlignment = TextHAlignment::CENTER,
                        TextVAlignment vAlignment = TextVAlignment::TOP);
    bool initWithStringAndTextDefinition(const std::string& text, FontDefinition& textDefinition);

    void setString(const std::string& text) override;
    const std::string& getString() const override;
    void setBlendFunc(const BlendFunc& blendFunc) override;
    const BlendFunc& getBlendFunc() const override;
    // The inner label's scale x (y) becomes -1 when flipped, else 1.
    virtual void setFlippedX(bool flippedX);
    virtual void setFlippedY(bool flippedY);

    void setHorizontalAlignment(TextHAlignment alignment);
    TextHAlignment getHorizontalAlignment() const;
    void setVerticalAlignment(TextVAlignment alignment);
    TextVAlignment getVerticalAlignment() const;
    void setDimensions(const Size& dimensions);
    const Size& getDimensions() const;
    void setFontSize(float fontSize);
    float getFontSize() const;
    void setFontName(const std::string& fontName);
    const std::string& getFontName() const;
    void setTextDefinition(const FontDefinition& theDefinition);
    const FontDefinition& getTextDefinition() const;

    // Offset in points, opacity 0 ... 1; the blur and `updateTexture` are not used.
    void enableShadow(const Size& shadowOffset, float shadowOpacity, float shadowBlur, bool updateTexture = true);
    void disableShadow(bool updateTexture = true);
    void enableStroke(const Color3B& strokeColor, float strokeSize, bool updateTexture = true);
    void disableStroke(bool updateTexture = true);
    void setFontFillColor(const Color3B& tintColor, bool updateTexture = true);

    Label* getLabel() const { return _label; }

    // "<LabelTTF | FontName = %s, FontSize = %f, Label = '%s'>"
    std::string getDescription() const override;
    // The inner label's size, taken as this node's.
    const Size& getContentSize() const override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    Rect getBoundingBox() const override;

private:
    void takeLabelSize();

    Label* _label;  // child
    bool _contentDirty = false;
};

}  // namespace stage
