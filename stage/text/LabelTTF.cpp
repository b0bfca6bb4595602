/*
 * Shows system-font text through one child Label, which stores the text, font and effect settings;
 * this node adds a dirty flag for its own size. Setters that can change the layout forward the
 * value and set _contentDirty instead of measuring at once, so several changes in a row need one
 * size update at the next visit. The size is copied from the label in visit, or earlier when
 * getContentSize is called.
 */
#include "stage/text/LabelTTF.h"

#include "stage/foundation/NumericCast.h"
#include "stage/foundation/StringUtils.h"
#include "stage/text/Label.h"

#include <new>

namespace stage {

LabelTTF* LabelTTF::create() {
    auto* node = new (std::nothrow) LabelTTF();
    if (node) node->autorelease();
    return node;
}

LabelTTF* LabelTTF::create(const std::string& text, const std::string& fontName, float fontSize,
                           const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment) {
    auto* node = new (std::nothrow) LabelTTF();
    if (node == nullptr) return nullptr;
    // The result is not checked because initWithString always returns true.
    node->initWithString(text, fontName, fontSize, dimensions, hAlignment, vAlignment);
    node->autorelease();
    return node;
}

LabelTTF* LabelTTF::createWithFontDefinition(const std::string& text, FontDefinition& textDefinition) {
    auto* node = new (std::nothrow) LabelTTF();
    if (node == nullptr) return nullptr;
    node->initWithStringAndTextDefinition(text, textDefinition);
    node->autorelease();
    return node;
}

LabelTTF::LabelTTF() : _label(Label::create()) {
    _label->setAnchorPoint(Vec2::ZERO);
    addChild(_label);
    setAnchorPoint(Vec2(0.5f, 0.5f));
    // Colour and opacity set on this node reach the label by cascading; this class has no setColor
    // of its own to forward them.
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
}

bool LabelTTF::initWithString(const std::string& text, const std::string& fontName, float fontSize,
                              const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment) {
    _label->setString(text);
    _label->setSystemFontSize(fontSize);
    // The casts drop fractions, so 120.8 by 40.5 becomes 120 by 40. Neither side may be -1 or
    // lower, as such a float has no defined unsigned value.
    _label->setDimensions(static_cast<unsigned int>(dimensions.width), static_cast<unsigned int>(dimensions.height));
    _label->setAlignment(hAlignment, vAlignment);
    _label->setSystemFontName(fontName);
    _contentDirty = true;
    return true;
}

bool LabelTTF::initWithStringAndTextDefinition(const std::string& text, FontDefinition& textDefinition) {
    _label->setFontDefinition(textDefinition);
    _label->setString(text);
    _contentDirty = true;
    return true;
}

void LabelTTF::takeLabelSize() { setContentSize(_label->getContentSize()); }

void LabelTTF::setString(const std::string& text) {
    _label->setString(text);
    _contentDirty = true;
}

const std::string& LabelTTF::getString() const { return _label->getString(); }
void LabelTTF::setBlendFunc(const BlendFunc& blendFunc) { _label->setBlendFunc(blendFunc); }
const BlendFunc& LabelTTF::getBlendFunc() const { return _label->getBlendFunc(); }
// Replaces any horizontal scale set directly on the label; this node's own scale is untouched.
void LabelTTF::setFlippedX(bool flippedX) { _label->setScaleX(flippedX ? -1.0f : 1.0f); }
void LabelTTF::setFlippedY(bool flippedY) { _label->setScaleY(flippedY ? -1.0f : 1.0f); }

void LabelTTF::setHorizontalAlignment(TextHAlignment alignment) {
    // Both alignments travel in one call, so the vertical one is read back to keep it.
    _label->setAlignment(alignment, _label->getVerticalAlignment());
    _contentDirty = true;
}
TextHAlignment LabelTTF::getHorizontalAlignment() const { return _label->getHorizontalAlignment(); }

void LabelTTF::setVerticalAlignment(TextVAlignment alignment) {
    _label->setAlignment(_label->getHorizontalAlignment(), alignment);
    _contentDirty = true;
}
TextVAlignment LabelTTF::getVerticalAlignment() const { return _label->getVerticalAlignment(); }

void LabelTTF::setDimensions(const Size& dimensions) {
    _label->setDimensions(static_cast<unsigned int>(dimensions.width), static_cast<unsigned int>(dimensions.height));
    _contentDirty = true;
}
const Size& LabelTTF::getDimensions() const { return _label->getDimensions(); }

void LabelTTF::setFontSize(float fontSize) {
    _label->setSystemFontSize(fontSize);
    _contentDirty = true;
}
float LabelTTF::getFontSize() const { return _label->getSystemFontSize(); }

void LabelTTF::setFontName(const std::string& fontName) {
    _label->setSystemFontName(fontName);
    _contentDirty = true;
}
const std::string& LabelTTF::getFontName() const { return _label->getSystemFontName(); }

void LabelTTF::setTextDefinition(const FontDefinition& theDefinition) {
    _label->setFontDefinition(theDefinition);
    _contentDirty = true;
}
const FontDefinition& LabelTTF::getTextDefinition() const { return _label->getFontDefinition(); }

// The shadow is black, with the opacity scaled to an alpha out of 255: 0.2 gives 51. The unnamed
// flag has no effect.
void LabelTTF::enableShadow(const Size& shadowOffset, float shadowOpacity, float shadowBlur, bool) {
    _label->enableShadow(Color4B(0, 0, 0, clampedCast<uint8_t>(shadowOpacity * 255)), shadowOffset,
                         clampedCast<int>(shadowBlur));
    _contentDirty = true;
}

void LabelTTF::disableShadow(bool) {
    _label->disableEffect();
    _contentDirty = true;
}

void LabelTTF::enableStroke(const Color3B& strokeColor, float strokeSize, bool) {
    _label->enableOutline(Color4B(strokeColor), clampedCast<int>(strokeSize));
    _contentDirty = true;
}

void LabelTTF::disableStroke(bool) {
    _label->disableEffect();
    _contentDirty = true;
}

// Colour does not alter the text's measurements, so the size is not marked dirty.
void LabelTTF::setFontFillColor(const Color3B& tintColor, bool) { _label->setTextColor(Color4B(tintColor)); }

std::string LabelTTF::getDescription() const {
    return StringUtils::format("<LabelTTF | FontName = %s, FontSize = %f, Label = '%s'>",
                               _label->getSystemFontName().c_str(), static_cast<double>(_label->getSystemFontSize()),
                               _label->getString().c_str());
}

// Takes the size on every call, so a caller sees the effect of a setter before the next visit. The
// dirty flag is left as it is, and visit may copy the same size once more.
const Size& LabelTTF::getContentSize() const {
    const_cast<LabelTTF*>(this)->takeLabelSize();
    return Node::getContentSize();
}

// The size is settled before the base visit so that the traversal works with the current one;
// while nothing changes, the flag spares the copy.
void LabelTTF::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (_contentDirty) {
        takeLabelSize();
        _contentDirty = false;
    }
    Node::visit(renderer, parentTransform, parentFlags);
}

Rect LabelTTF::getBoundingBox() const { return _label->getBoundingBox(); }

}  // namespace stage
