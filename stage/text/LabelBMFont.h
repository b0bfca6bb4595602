#pragma once

#include "stage/foundation/TextAlignment.h"
#include "stage/foundation/math/Vec2.h"
#include "stage/scene/BlendProtocol.h"
#include "stage/scene/Node.h"
#include "stage/text/LabelProtocol.h"

#include <string>

namespace stage {

class Label;
class Sprite;

// The older bitmap-font text node: owns one Label child (anchor (0, 0)) and forwards to
// it, keeping its own content size equal to the label's.
class LabelBMFont : public Node, public LabelProtocol, public BlendProtocol {
public:
    static LabelBMFont* create();
    // Null when the bitmap font cannot be set up. `width` is the maximum line width in
    // points (0: no wrapping); `imageOffset` in points.
    static LabelBMFont* create(const std::string& text, const std::string& fntFile, float width = 0,
                               TextHAlignment alignment = TextHAlignment::LEFT, const Vec2& imageOffset = Vec2::ZERO);

    LabelBMFont();

    bool initWithString(const std::string& text, const std::string& fntFile, float width = 0,
                        TextHAlignment alignment = TextHAlignment::LEFT, const Vec2& imageOffset = Vec2::ZERO);

    void setString(const std::string& newString) override;
    const std::string& getString() const override;
    virtual void setAlignment(TextHAlignment alignment);
    // The maximum line width, points.
    virtual void setWidth(float width);
    virtual void setLineBreakWithoutSpace(bool breakWithoutSpace);
    void setBlendFunc(const BlendFunc& blendFunc) override;
    const BlendFunc& getBlendFunc() const override;
    // The inner label's letter sprite, or null.
    virtual Sprite* getLetter(int letterIndex);

    // Sets the inner label's font when the name differs; the size follows at the next
    // getContentSize.
    void setFntFile(const std::string& fntFile, const Vec2& imageOffset = Vec2::ZERO);
    const std::string& getFntFile() const { return _fntFile; }
    Label* getLabel() const { return _label; }

    // "<LabelBMFont | Tag = %d, Label = '%s'>"
    std::string getDescription() const override;
    // The inner label's size, taken as this node's.
    const Size& getContentSize() const override;
    // The inner label's letter of that index.
    Node* getChildByTag(int tag) const override;
    Rect getBoundingBox() const override;
    void setColor(const Color3B& color) override;
    void setOpacityModifyRGB(bool isOpacityModifyRGB) override;
    bool isOpacityModifyRGB() const override;

private:
    void takeLabelSize();

    std::string _fntFile;
    Label* _label;  // child
};

}  // namespace stage
