/*
 * Shows text through one child label whose glyphs are cut from a character-map image. setProperty
 * stores its inputs and gives the label first the map and then the text; setString later changes
 * the text alone. Both hand the label's new size to the widget and raise the dirty flag, which
 * adaptRenderers clears once it has fitted the label. The inputs are kept beside the label so that
 * a clone can be built by running setProperty again.
 */
#include "stage/ui/TextAtlas.h"

#include "stage/text/Label.h"
#include "stage/ui/ImageRenderer.h"
#include "stage/ui/WidgetRenderers.h"

#include <new>

namespace stage::ui {

namespace {
using detail::kLabelZ;
using detail::kLabelTag;


}  // namespace

ObjectFactory::TInfo TextAtlas::__Type("TextAtlas", &TextAtlas::createInstance);

TextAtlas::~TextAtlas() = default;

TextAtlas* TextAtlas::create() {
    auto* widget = new (std::nothrow) TextAtlas();
    if (widget && widget->init()) {
        widget->autorelease();
        return widget;
    }
    delete widget;
    return nullptr;
}

TextAtlas* TextAtlas::create(const std::string& stringValue, const std::string& charMapFile, int itemWidth,
                             int itemHeight, const std::string& startCharMap) {
    TextAtlas* widget = create();
    // The widget is already initialized and autoreleased here, and setProperty reports nothing
    // back, so a map that does not load still gives a widget and not null.
    if (widget) widget->setProperty(stringValue, charMapFile, itemWidth, itemHeight, startCharMap);
    return widget;
}

Ref* TextAtlas::createInstance() { return TextAtlas::create(); }

void TextAtlas::initRenderer() {
    _labelAtlasRenderer = Label::create();
    // Anchored at its middle, so that scaling during a fit spreads evenly around that point.
    _labelAtlasRenderer->setAnchorPoint(Vec2(0.5f, 0.5f));
    addProtectedChild(_labelAtlasRenderer, kLabelZ, kLabelTag);
}

void TextAtlas::setProperty(const std::string& stringValue, const std::string& charMapFile, int itemWidth,
                            int itemHeight, const std::string& startCharMap) {
    // Stored before the label is checked, so a widget without a label still holds the values that
    // a clone copies.
    _stringValue = stringValue;
    _charMapFileName = charMapFile;
    _itemWidth = itemWidth;
    _itemHeight = itemHeight;
    _startCharMap = startCharMap;
    if (!_labelAtlasRenderer) return;  // built without init (a script's "new")
    // The first byte as a signed 8-bit code.
    const int code = startCharMap.empty() ? 0 : static_cast<int>(static_cast<signed char>(startCharMap[0]));
    // A start map of "." gives code 46, so the next cells stand for 47 and 48, which are "/" and
    // "0". A first byte above 127 turns negative: 0xE9 gives -23. The map goes in before the text,
    // and the size is read after both.
    _labelAtlasRenderer->setCharMap(charMapFile, itemWidth, itemHeight, code);
    _labelAtlasRenderer->setString(stringValue);
    updateContentSizeWithTextureSize(_labelAtlasRenderer->getContentSize());
    _labelAtlasRendererAdaptDirty = true;
}

void TextAtlas::setString(const std::string& value) {
    // Without a label the value is not stored either, unlike in setProperty.
    if (!_labelAtlasRenderer) return;
    _stringValue = value;
    _labelAtlasRenderer->setString(value);
    updateContentSizeWithTextureSize(_labelAtlasRenderer->getContentSize());
    _labelAtlasRendererAdaptDirty = true;
}

const std::string& TextAtlas::getString() const { static const std::string kNone; return _labelAtlasRenderer ? _labelAtlasRenderer->getString() : kNone; }

int TextAtlas::getStringLength() const { return _labelAtlasRenderer ? _labelAtlasRenderer->getStringLength() : 0; }

Node* TextAtlas::getVirtualRenderer() { return _labelAtlasRenderer; }

Size TextAtlas::getVirtualRendererSize() const {
    return _labelAtlasRenderer ? _labelAtlasRenderer->getContentSize() : _contentSize;
}

void TextAtlas::onSizeChanged() {
    Widget::onSizeChanged();
    _labelAtlasRendererAdaptDirty = true;
}

void TextAtlas::adaptRenderers() {
    // The dirty flag stays raised on this path, so the fit is still due once there is a label.
    if (!_labelAtlasRenderer) return;
    if (!_labelAtlasRendererAdaptDirty) return;
    // The last argument is null because no scale is needed back: unlike Text, this widget has no
    // press state that returns to it.
    ImageRenderer::fit(_labelAtlasRenderer, _labelAtlasRenderer->getContentSize(), _contentSize, _ignoreSize,
                       nullptr);
    _labelAtlasRendererAdaptDirty = false;
}

Widget* TextAtlas::createCloneInstance() { return TextAtlas::create(); }

void TextAtlas::copySpecialProperties(Widget* widget) {
    auto* model = dynamic_cast<TextAtlas*>(widget);
    if (!model) return;
    // setString also updates _stringValue, so the clone gets the latest text and not the one first
    // given to setProperty.
    setProperty(model->_stringValue, model->_charMapFileName, model->_itemWidth, model->_itemHeight,
                model->_startCharMap);
}

}  // namespace stage::ui
