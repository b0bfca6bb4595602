#include "stage/builder/LabelNode.h"

#include "stage/text/Label.h"

#include <new>

namespace builder {

namespace {
// Label dimensions become unsigned whole units: a document's negative or not-a-number
// extent gives 0 and a huge one the largest float below 2^32, never a conversion out of
// range.
float sbLabelExtent(float value) {
    constexpr float kLargest = 4294967040.0f;
    if (!(value > 0)) return 0.0f;
    return value < kLargest ? value : kLargest;
}
}  // namespace

LabelNode* LabelNode::create() {
    auto* node = new (std::nothrow) LabelNode();
    if (node && node->init()) {
        node->autorelease();
        return node;
    }
    delete node;
    return nullptr;
}

stage::Label* LabelNode::createLabel() const {
    stage::Size dimensions(sbLabelExtent(_width), sbLabelExtent(_height));
    stage::Label* label =
        stage::Label::create(_string, _systemFontName, _systemFontSize, dimensions, _hAlignment, _vAlignment);
    if (!label) return nullptr;
    label->setVisible(isVisible());
    label->setPosition(getPosition());
    label->setAnchorPoint(getAnchorPoint());
    label->ignoreAnchorPointForPosition(isIgnoreAnchorPointForPosition());
    label->setScaleX(getScaleX());
    label->setScaleY(getScaleY());
    label->setRotation(getRotation());
    label->setSkewX(getSkewX());
    label->setSkewY(getSkewY());
    label->setTag(getTag());
    label->setOpacity(_opacity);
    label->setTextColor(stage::Color4B(_color.r, _color.g, _color.b, 255));
    return label;
}

}  // namespace builder
