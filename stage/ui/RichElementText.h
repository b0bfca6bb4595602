#pragma once

#include "stage/ui/RichElement.h"

#include <string>

namespace stage::ui {

// A run of UTF-8 text in one font. The font name is a TrueType file when such a file
// exists, else a system font name.
class RichElementText : public RichElement {
public:
    // Autoreleased.
    static RichElementText* create(int tag, const Color3B& color, uint8_t opacity, const std::string& text,
                                   const std::string& fontName, float fontSize);

    RichElementText() { _type = Type::TEXT; }

    bool init(int tag, const Color3B& color, uint8_t opacity, const std::string& text, const std::string& fontName,
              float fontSize);

    const std::string& getText() const { return _text; }
    const std::string& getFontName() const { return _fontName; }
    float getFontSize() const { return _fontSize; }

private:
    std::string _text;
    std::string _fontName;
    float _fontSize = 0;
};

}  // namespace stage::ui
