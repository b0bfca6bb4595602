/*
 * Builds menu items from system-font text and holds the two defaults, name and size, that an item
 * copies when it is initialised. Changing a default later leaves existing items as they are. The
 * setters ending in Obj work on one item: they store the value, pass it to the label and then take
 * over the label's new size.
 */
#include "stage/text/MenuItemFont.h"

#include "stage/text/Label.h"

#include <new>

namespace stage {

namespace {

int s_fontSize = 32;

// The function-local static is built on first use, so other static initialisers can read or set
// the name at any time.
std::string& defaultFontName() {
    static std::string name = "Marker Felt";
    return name;
}

}  // namespace

void MenuItemFont::setFontSize(int size) {
    s_fontSize = size;
}

int MenuItemFont::getFontSize() {
    return s_fontSize;
}

void MenuItemFont::setFontName(const std::string& name) {
    defaultFontName() = name;
}

const std::string& MenuItemFont::getFontName() {
    return defaultFontName();
}

MenuItemFont* MenuItemFont::create(const std::string& text) {
    return create(text, ccMenuCallback());
}

MenuItemFont* MenuItemFont::create(const std::string& text, const ccMenuCallback& callback) {
    auto* item = new (std::nothrow) MenuItemFont();
    if (item != nullptr && item->initWithString(text, callback)) {
        item->autorelease();
        return item;
    }
    delete item;
    return nullptr;
}

bool MenuItemFont::initWithString(const std::string& text, const ccMenuCallback& callback) {
    _fontName = defaultFontName();
    _fontSize = s_fontSize;
    Label* label = Label::createWithSystemFont(text, _fontName, static_cast<float>(_fontSize), Size::ZERO,
                                               TextHAlignment::LEFT, TextVAlignment::TOP);
    initWithLabel(label, callback);
    return true;
}

void MenuItemFont::setFontSizeObj(int size) {
    _fontSize = size;
    // setLabel accepts any node, so the cast can fail; the value is then only stored and the item
    // keeps its size.
    if (auto* label = dynamic_cast<Label*>(_label)) {
        label->setSystemFontSize(static_cast<float>(size));
        setContentSize(label->getContentSize());
    }
}

void MenuItemFont::setFontNameObj(const std::string& name) {
    _fontName = name;
    if (auto* label = dynamic_cast<Label*>(_label)) {
        label->setSystemFontName(name);
        setContentSize(label->getContentSize());
    }
}

}  // namespace stage
