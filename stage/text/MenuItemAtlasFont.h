#pragma once

#include "stage/text/MenuItemLabel.h"

#include <string>

namespace stage {

// A label item whose label is character-map text (a LabelAtlas): the text, the map image,
// the width and height of one character cell and the first character the map holds.
class MenuItemAtlasFont : public MenuItemLabel {
public:
    // Autoreleased; null when the map image cannot make the label.
    static MenuItemAtlasFont* create(const std::string& text, const std::string& charMapFile, int itemWidth,
                                     int itemHeight, char startCharMap);
    static MenuItemAtlasFont* create(const std::string& text, const std::string& charMapFile, int itemWidth,
                                     int itemHeight, char startCharMap, const ccMenuCallback& callback);

    bool initWithString(const std::string& text, const std::string& charMapFile, int itemWidth, int itemHeight,
                        char startCharMap, const ccMenuCallback& callback);
};

}  // namespace stage
