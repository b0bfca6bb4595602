/*
 * Forwards text, font, wrapping area, alignment and effects to one child label, and keeps the
 * widget's size and the label's scale in step with it. The label is made in initRenderer; until
 * then the setters that reach it return without storing anything and the getters give defaults. A
 * change of text, font, area or alignment ends in labelChanged, which hands the label's new size
 * to the widget and raises a dirty flag. adaptRenderers later uses that flag to refit the label,
 * and the scale found there becomes the normal scale from which the press states start.
 */
#include "stage/ui/Text.h"

#include "stage/platform/FileUtils.h"
#include "stage/text/Label.h"
#include "stage/ui/ImageRenderer.h"
#include "stage/ui/Truncation.h"
#include "stage/ui/WidgetRenderers.h"

#include <new>

namespace stage::ui {

namespace {
using detail::kLabelZ;
using detail::kLabelTag;


}  // namespace

ObjectFactory::TInfo Text::__Type("Text", &Text::createInstance);

Text::~Text() = default;

Text* Text::create() {
    auto* text = new (std::nothrow) Text();
    if (text && text->init()) {
        text->autorelease();
        return text;
    }
    // Reached with null when the allocation failed, or with an object whose init failed; deleting
    // null does nothing, so both cases can share this line.
    delete text;
    return nullptr;
}

Text* Text::create(const std::string& textContent, const std::string& fontName, int fontSize) {
    auto* text = new (std::nothrow) Text();
    if (text && text->init(textContent, fontName, fontSize)) {
        text->autorelease();
        return text;
    }
    delete text;
    return nullptr;
}

Ref* Text::createInstance() { return Text::create(); }

bool Text::init() { return Widget::init(); }

bool Text::init(const std::string& textContent, const std::string& fontName, int fontSize) {
    // The base goes first: the setters below return at once while there is no label, so they count
    // on initRenderer having run by now.
    if (!Widget::init()) return false;
    setString(textContent);
    // The name goes before the size because it decides _type, which setFontSize uses to choose
    // between the TrueType config and the system font size.
    setFontName(fontName);
    setFontSize(fontSize);
    return true;
}

void Text::initRenderer() {
    _labelRenderer = Label::create();
    addProtectedChild(_labelRenderer, kLabelZ, kLabelTag);
}

void Text::labelChanged() {
    if (!_labelRenderer) return;
    updateContentSizeWithTextureSize(_labelRenderer->getContentSize());
    // Raised even if the widget's size stays the same, since the fit also depends on the label's
    // own size.
    _labelRendererAdaptDirty = true;
}

void Text::setString(const std::string& text) {
    if (!_labelRenderer) return;
    _labelRenderer->setString(text);
    labelChanged();
}

// The result is a reference, so the fallback has to be a static string; a temporary would be gone
// when the caller reads it.
const std::string& Text::getString() const { static const std::string kNone; return _labelRenderer ? _labelRenderer->getString() : kNone; }

int Text::getStringLength() const { return _labelRenderer ? _labelRenderer->getStringLength() : 0; }

void Text::setFontName(const std::string& name) {
    if (!_labelRenderer) return;
    if (FileUtils::getInstance()->isFileExist(name)) {
        TTFConfig config = _labelRenderer->getTTFConfig();
        config.fontFilePath = name;
        // The stored size is written in because the label's config may not hold it: a setFontSize
        // made under a system font changes only the system font size.
        config.fontSize = _fontSize;
        _labelRenderer->setTTFConfig(config);
        _type = Type::TTF;
    } else {
        _labelRenderer->setSystemFontName(name);
        _type = Type::SYSTEM;
    }
    _fontName = name;
    labelChanged();
}

void Text::setFontSize(int size) {
    if (!_labelRenderer) return;
    if (_type == Type::TTF) {
        TTFConfig config = _labelRenderer->getTTFConfig();
        config.fontSize = size;
        _labelRenderer->setTTFConfig(config);
    } else {
        _labelRenderer->setSystemFontSize(static_cast<float>(size));
    }
    _fontSize = size;
    labelChanged();
}

void Text::setTextAreaSize(const Size& size) {
    if (!_labelRenderer) return;
    // For example, 120.7 by 0 becomes 120 and 0: the width limits the text and the height stays
    // open. While a custom size is in use, the next refit replaces both values with that size.
    _labelRenderer->setDimensions(truncateToUnsigned(size.width), truncateToUnsigned(size.height));
    labelChanged();
}

const Size& Text::getTextAreaSize() const { return _labelRenderer ? _labelRenderer->getDimensions() : Size::ZERO; }

void Text::setTextHorizontalAlignment(TextHAlignment alignment) {
    if (!_labelRenderer) return;
    // The label takes both axes in one call, so the current vertical alignment is passed back
    // unchanged.
    _labelRenderer->setAlignment(alignment, _labelRenderer->getVerticalAlignment());
    labelChanged();
}

TextHAlignment Text::getTextHorizontalAlignment() const { return _labelRenderer ? _labelRenderer->getHorizontalAlignment() : TextHAlignment::LEFT; }

void Text::setTextVerticalAlignment(TextVAlignment alignment) {
    if (!_labelRenderer) return;
    _labelRenderer->setAlignment(_labelRenderer->getHorizontalAlignment(), alignment);
    labelChanged();
}

TextVAlignment Text::getTextVerticalAlignment() const { return _labelRenderer ? _labelRenderer->getVerticalAlignment() : TextVAlignment::TOP; }

void Text::enableShadow(const Color4B& shadowColor, const Size& offset, int blurRadius) {
    if (!_labelRenderer) return;
    // Effects do not go through labelChanged, so the widget keeps its size and no refit is asked
    // for.
    _labelRenderer->enableShadow(shadowColor, offset, blurRadius);
}

void Text::enableOutline(const Color4B& outlineColor, int outlineSize) {
    if (!_labelRenderer) return;
    _labelRenderer->enableOutline(outlineColor, outlineSize);
}

void Text::enableGlow(const Color4B& glowColor) {
    if (!_labelRenderer) return;
    // The font type at the time of the call counts: a glow asked for under a system font is
    // dropped, not kept for a later TrueType font.
    if (_type == Type::TTF) _labelRenderer->enableGlow(glowColor);
}

void Text::disableEffect() {
    if (_labelRenderer) _labelRenderer->disableEffect();
}

Node* Text::getVirtualRenderer() { return _labelRenderer; }

Size Text::getVirtualRendererSize() const { return _labelRenderer ? _labelRenderer->getContentSize() : _contentSize; }

// --- press states

void Text::onPressStateChangedToNormal() {
    if (!_labelRenderer) return;
    if (!_touchScaleChangeEnabled) return;
    // Goes back to the scale of the last fit, not to 1, so a stretched label stays stretched after
    // a press.
    _labelRenderer->setScaleX(_normalScaleValueX);
    _labelRenderer->setScaleY(_normalScaleValueY);
}

void Text::onPressStateChangedToPressed() {
    if (!_labelRenderer) return;
    if (!_touchScaleChangeEnabled) return;
    // The offset is added, not multiplied: a normal scale of 1 becomes 1.5 and one of 2 becomes
    // 2.5.
    _labelRenderer->setScaleX(_normalScaleValueX + _onSelectedScaleOffset);
    _labelRenderer->setScaleY(_normalScaleValueY + _onSelectedScaleOffset);
}

// --- fitting

void Text::onSizeChanged() {
    Widget::onSizeChanged();
    _labelRendererAdaptDirty = true;
}

void Text::adaptRenderers() {
    // Several changes between two calls raise the same flag and so cost one refit.
    if (!_labelRendererAdaptDirty) return;
    labelScaleChangedWithSize();
    _labelRendererAdaptDirty = false;
}

void Text::labelScaleChangedWithSize() {
    if (!_labelRenderer) return;
    // With a custom size the text wraps inside it before the label is stretched to it.
    if (!_ignoreSize)
        _labelRenderer->setDimensions(truncateToUnsigned(_contentSize.width),
                                      truncateToUnsigned(_contentSize.height));
    Vec2 scale;
    // The label's size is read only now because the dimensions set above can change it. The stored
    // scale is replaced only when the fit returns true; otherwise the press states go on using the
    // previous pair.
    if (ImageRenderer::fit(_labelRenderer, _labelRenderer->getContentSize(), _contentSize, _ignoreSize, &scale)) {
        _normalScaleValueX = scale.x;
        _normalScaleValueY = scale.y;
    }
}

// --- flips

void Text::updateFlippedX() {
    if (_labelRenderer) _labelRenderer->setScaleX(_flippedX ? -1.0f : 1.0f);
}

void Text::updateFlippedY() {
    if (_labelRenderer) _labelRenderer->setScaleY(_flippedY ? -1.0f : 1.0f);
}

// --- cloning

Widget* Text::createCloneInstance() { return Text::create(); }

void Text::copySpecialProperties(Widget* widget) {
    // A widget of another type gives null here and nothing is copied.
    auto* model = dynamic_cast<Text*>(widget);
    if (!model) return;
    // Name before size, as in init, so that the size goes to the kind of font the model uses.
    setFontName(model->_fontName);
    setFontSize(model->_fontSize);
    setString(model->getString());
    setTouchScaleChangeEnabled(model->_touchScaleChangeEnabled);
    setTextHorizontalAlignment(model->getTextHorizontalAlignment());
    setTextVerticalAlignment(model->getTextVerticalAlignment());
    setTextAreaSize(model->getTextAreaSize());
}

}  // namespace stage::ui
