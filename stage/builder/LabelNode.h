#pragma once

#include "stage/foundation/TextAlignment.h"
#include "stage/foundation/Types.h"
#include "stage/scene/Node.h"

#include <string>

namespace stage {
class Label;
}

namespace builder {

// Collects a TTF label's properties while its record is read; the reader then puts the
// label made by createLabel() in its place.
class LabelNode : public stage::Node {
public:
    static LabelNode* create();

    virtual void setColor(const stage::Color3B& color) override { _color = color; }
    virtual void setBlendFunc(const stage::BlendFunc& blendFunc) { _blendFunc = blendFunc; }
    virtual void setSystemFontName(const std::string& name) { _systemFontName = name; }
    virtual void setString(const std::string& text) { _string = text; }
    virtual void setSystemFontSize(float size) { _systemFontSize = size; }
    virtual void setHorizontalAlignment(stage::TextHAlignment alignment) { _hAlignment = alignment; }
    virtual void setVerticalAlignment(stage::TextVAlignment alignment) { _vAlignment = alignment; }
    virtual void setDimensions(float width, float height) {
        _width = width;
        _height = height;
    }
    // Stores the label's opacity; the placeholder's own stays as it is.
    void setOpacity(uint8_t opacity) override { _opacity = opacity; }

    stage::Label* createLabel() const;

private:
    stage::Color3B _color = stage::Color3B(255, 255, 255);
    uint8_t _opacity = 255;
    stage::BlendFunc _blendFunc{0, 0};
    std::string _systemFontName;
    std::string _string;
    float _systemFontSize = 0.0f;
    stage::TextVAlignment _vAlignment = stage::TextVAlignment::TOP;
    stage::TextHAlignment _hAlignment = stage::TextHAlignment::LEFT;
    float _width = 0.0f;
    float _height = 0.0f;
};

}  // namespace builder
