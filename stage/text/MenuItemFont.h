#pragma once

#include "stage/text/MenuItemLabel.h"

#include <string>

namespace stage {

// A label item whose label is system-font text. New items take the class-wide default
// font name and size ("Marker Felt", 32 at start).
class MenuItemFont : public MenuItemLabel {
public:
    static void setFontSize(int size);
    static int getFontSize();
    static void setFontName(const std::string& name);
    static const std::string& getFontName();

    // Autoreleased.
    static MenuItemFont* create(const std::string& text);
    static MenuItemFont* create(const std::string& text, const ccMenuCallback& callback);

    bool initWithString(const std::string& text, const ccMenuCallback& callback);

    // This item's size and font name; the label follows (when it is a Label) and the
    // item takes the label's new size.
    void setFontSizeObj(int size);
    int getFontSizeObj() const { return _fontSize; }
    void setFontNameObj(const std::string& name);
    const std::string& getFontNameObj() const { return _fontName; }

protected:
    int _fontSize = 0;
    std::string _fontName;
};

}  // namespace stage
