/*
 * Shows bitmap-font text through one child Label, which holds the string, alignment and wrap
 * width; this node keeps the font name and a copy of the label's size. Setters such as setString
 * and setWidth forward to the label and then copy its size here through takeLabelSize. Colour,
 * blend, letter and bounding-box calls go to the label as well.
 */
#include "stage/text/LabelBMFont.h"

#include "stage/foundation/NumericCast.h"
#include "stage/foundation/StringUtils.h"
#include "stage/scene/Sprite.h"
#include "stage/text/Label.h"

#include <new>

namespace stage {

LabelBMFont* LabelBMFont::create() {
    auto* node = new (std::nothrow) LabelBMFont();
    if (node) node->autorelease();
    return node;
}

LabelBMFont* LabelBMFont::create(const std::string& text, const std::string& fntFile, float width,
                                 TextHAlignment alignment, const Vec2& imageOffset) {
    auto* node = new (std::nothrow) LabelBMFont();
    if (node == nullptr) return nullptr;
    if (!node->initWithString(text, fntFile, width, alignment, imageOffset)) {
        node->release();
        return nullptr;
    }
    node->autorelease();
    return node;
}

LabelBMFont::LabelBMFont() : _label(Label::create()) {
    // With its anchor at (0, 0) the label starts at this node's origin, so equal sizes make the
    // two rectangles cover each other.
    _label->setAnchorPoint(Vec2::ZERO);
    addChild(_label);
    setAnchorPoint(Vec2(0.5f, 0.5f));
    setCascadeOpacityEnabled(true);
}

bool LabelBMFont::initWithString(const std::string& text, const std::string& fntFile, float width,
                                 TextHAlignment alignment, const Vec2& imageOffset) {
    // The font comes first: if it fails, the stored name, width, alignment and text stay as they
    // were.
    if (!_label->setBMFontFilePath(fntFile, imageOffset)) return false;
    _fntFile = fntFile;
    _label->setMaxLineWidth(clampedCast<unsigned int>(width));
    // The label's setter takes both alignments, so the vertical one is read back and passed on
    // unchanged.
    _label->setAlignment(alignment, _label->getVerticalAlignment());
    _label->setString(text);
    takeLabelSize();
    return true;
}

void LabelBMFont::takeLabelSize() { setContentSize(_label->getContentSize()); }

void LabelBMFont::setString(const std::string& newString) {
    _label->setString(newString);
    takeLabelSize();
}

const std::string& LabelBMFont::getString() const { return _label->getString(); }

void LabelBMFont::setAlignment(TextHAlignment alignment) {
    _label->setAlignment(alignment, _label->getVerticalAlignment());
    takeLabelSize();
}

void LabelBMFont::setWidth(float width) {
    _label->setMaxLineWidth(clampedCast<unsigned int>(width));
    takeLabelSize();
}

void LabelBMFont::setLineBreakWithoutSpace(bool breakWithoutSpace) {
    _label->setLineBreakWithoutSpace(breakWithoutSpace);
    takeLabelSize();
}

void LabelBMFont::setBlendFunc(const BlendFunc& blendFunc) { _label->setBlendFunc(blendFunc); }
const BlendFunc& LabelBMFont::getBlendFunc() const { return _label->getBlendFunc(); }
Sprite* LabelBMFont::getLetter(int letterIndex) { return _label->getLetter(letterIndex); }

void LabelBMFont::setFntFile(const std::string& fntFile, const Vec2& imageOffset) {
    if (fntFile == _fntFile) return;
    _fntFile = fntFile;
    _label->setBMFontFilePath(fntFile, imageOffset);
}

std::string LabelBMFont::getDescription() const {
    return StringUtils::format("<LabelBMFont | Tag = %d, Label = '%s'>", _tag, _label->getString().c_str());
}

// Reading the size also updates it, hence the const_cast: changes made by setFntFile, or directly
// on the label through getLabel(), are picked up here.
const Size& LabelBMFont::getContentSize() const {
    const_cast<LabelBMFont*>(this)->takeLabelSize();
    return Node::getContentSize();
}

// The tag is used as a letter index, so children of this node are not found by their own tags.
Node* LabelBMFont::getChildByTag(int tag) const { return _label->getLetter(tag); }
Rect LabelBMFont::getBoundingBox() const { return _label->getBoundingBox(); }
void LabelBMFont::setColor(const Color3B& color) { _label->setColor(color); }
bool LabelBMFont::isOpacityModifyRGB() const { return _label->isOpacityModifyRGB(); }

void LabelBMFont::setOpacityModifyRGB(bool isOpacityModifyRGB) {
    _label->setOpacityModifyRGB(isOpacityModifyRGB);
    for (Node* child : _children) child->setOpacityModifyRGB(isOpacityModifyRGB);
}

}  // namespace stage
