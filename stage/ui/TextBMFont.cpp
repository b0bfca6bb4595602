/*
 * Shows text through one child label that uses a bitmap font file, and holds the text back until
 * such a file has been named. setString stores its value at once but passes it to the label only
 * after setFntFile has raised _fntFileHasInit. setFntFile ends by calling setString with the
 * stored value, so font and text may arrive in either order. From then on the widget takes over
 * the label's size, and a dirty flag makes adaptRenderers refit the label.
 */
#include "stage/ui/TextBMFont.h"

#include "stage/text/Label.h"
#include "stage/ui/ImageRenderer.h"
#include "stage/ui/WidgetRenderers.h"

#include <new>

namespace stage::ui {

namespace {
using detail::kLabelZ;
using detail::kLabelTag;


}  // namespace

ObjectFactory::TInfo TextBMFont::__Type("TextBMFont", &TextBMFont::createInstance);

TextBMFont::~TextBMFont() = default;

TextBMFont* TextBMFont::create() {
    auto* widget = new (std::nothrow) TextBMFont();
    if (widget && widget->init()) {
        widget->autorelease();
        return widget;
    }
    delete widget;
    return nullptr;
}

TextBMFont* TextBMFont::create(const std::string& text, const std::string& fontFile) {
    TextBMFont* widget = create();
    if (!widget) return nullptr;
    // With an empty file name this call does nothing, and the text set next is only held.
    widget->setFntFile(fontFile);
    widget->setString(text);
    return widget;
}

Ref* TextBMFont::createInstance() { return TextBMFont::create(); }

void TextBMFont::initRenderer() {
    _labelBMFontRenderer = Label::create();
    addProtectedChild(_labelBMFontRenderer, kLabelZ, kLabelTag);
}

void TextBMFont::setFntFile(const std::string& fileName) {
    if (!_labelBMFontRenderer) return;
    if (fileName.empty()) return;
    _fntFileName = fileName;
    _labelBMFontRenderer->setBMFontFilePath(fileName, Vec2::ZERO);
    // Records that a file was named, whether or not it turned out to be a usable bitmap font.
    _fntFileHasInit = true;
    // Shows text that was waiting and measures it again in the new font. The argument is the very
    // member that setString assigns to, which is harmless because assigning a std::string to
    // itself leaves it unchanged.
    setString(_stringValue);
}

void TextBMFont::setString(const std::string& value) {
    if (!_labelBMFontRenderer) return;
    _stringValue = value;
    // The text waits for a font file.
    if (!_fntFileHasInit) return;
    _labelBMFontRenderer->setString(value);
    updateContentSizeWithTextureSize(_labelBMFontRenderer->getContentSize());
    _labelBMFontRendererAdaptDirty = true;
}

// Counts the label's text, so text still waiting for a font file is not included although
// getString already returns it.
int TextBMFont::getStringLength() const { return _labelBMFontRenderer ? _labelBMFontRenderer->getStringLength() : 0; }

Node* TextBMFont::getVirtualRenderer() { return _labelBMFontRenderer; }

Size TextBMFont::getVirtualRendererSize() const {
    return _labelBMFontRenderer ? _labelBMFontRenderer->getContentSize() : _contentSize;
}

void TextBMFont::onSizeChanged() {
    Widget::onSizeChanged();
    _labelBMFontRendererAdaptDirty = true;
}

void TextBMFont::adaptRenderers() {
    if (!_labelBMFontRenderer) return;
    if (!_labelBMFontRendererAdaptDirty) return;
    ImageRenderer::fit(_labelBMFontRenderer, _labelBMFontRenderer->getContentSize(), _contentSize, _ignoreSize,
                       nullptr);
    _labelBMFontRendererAdaptDirty = false;
}

Widget* TextBMFont::createCloneInstance() { return TextBMFont::create(); }

void TextBMFont::copySpecialProperties(Widget* widget) {
    auto* model = dynamic_cast<TextBMFont*>(widget);
    if (!model) return;
    // A model without a font file passes an empty name, which is ignored; the text that follows is
    // then held in the clone just as in the model.
    setFntFile(model->_fntFileName);
    setString(model->_stringValue);
}

}  // namespace stage::ui
