#include "stage/builder/LabelNode.h"

#include "stage/text/Label.h"

#include <new>

namespace builder {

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
    stage::Label* label = stage::Label::create(_string, _systemFontName, _systemFontSize,
                                               stage::Size(_width, _height), _hAlignment, _vAlignment);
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
