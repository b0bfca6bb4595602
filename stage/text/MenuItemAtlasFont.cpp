/*
 * Builds a menu item whose text is drawn by a LabelAtlas. Both create forms lead to
 * initWithString, which makes the label and hands it with the callback to initWithLabel; a failure
 * on the way makes create return null.
 */
#include "stage/text/MenuItemAtlasFont.h"

#include "stage/text/LabelAtlas.h"

#include <new>

namespace stage {

MenuItemAtlasFont* MenuItemAtlasFont::create(const std::string& text, const std::string& charMapFile, int itemWidth,
                                             int itemHeight, char startCharMap) {
    return create(text, charMapFile, itemWidth, itemHeight, startCharMap, ccMenuCallback());
}

MenuItemAtlasFont* MenuItemAtlasFont::create(const std::string& text, const std::string& charMapFile, int itemWidth,
                                             int itemHeight, char startCharMap, const ccMenuCallback& callback) {
    auto* item = new (std::nothrow) MenuItemAtlasFont();
    if (item != nullptr && item->initWithString(text, charMapFile, itemWidth, itemHeight, startCharMap, callback)) {
        item->autorelease();
        return item;
    }
    // The item is not autoreleased yet, so it is deleted directly; deleting null does nothing.
    delete item;
    return nullptr;
}

bool MenuItemAtlasFont::initWithString(const std::string& text, const std::string& charMapFile, int itemWidth,
                                       int itemHeight, char startCharMap, const ccMenuCallback& callback) {
    // Where char is signed, a first character of 0xA0 would turn into -96; the cast keeps it at
    // 160.
    LabelAtlas* label = LabelAtlas::create(text, charMapFile, itemWidth, itemHeight, static_cast<unsigned char>(startCharMap));
    // An item without its label would show and measure nothing.
    if (label == nullptr) return false;
    return initWithLabel(label, callback);
}

}  // namespace stage
