/*
 * Builds a nine-slice sprite from a record, one property at a time. Each handler takes one type of
 * value, compares the property's name, and either sets the sprite or passes the call on to
 * NodeLoader. The casts to Scale9Sprite rely on the node having come from createNode.
 */
#include "stage/builder/Scale9SpriteLoader.h"

#include "stage/extension/Scale9Sprite.h"

#include <cstring>

namespace builder {

using stage::extension::Scale9Sprite;

namespace {
bool nineSliceNameIs(const char* name, const char* expected) { return std::strcmp(name, expected) == 0; }
}  // namespace

stage::Node* Scale9SpriteLoader::createNode(stage::Node*, SBReader*) {
    Scale9Sprite* sprite = Scale9Sprite::create();
    if (sprite) sprite->setAnchorPoint(stage::Vec2(0, 0));
    return sprite;
}

void Scale9SpriteLoader::onHandlePropTypeSpriteFrame(stage::Node* node, stage::Node* parent,
                                                     const char* propertyName, stage::SpriteFrame* spriteFrame,
                                                     SBReader* reader) {
    if (!nineSliceNameIs(propertyName, "spriteFrame"))
        return NodeLoader::onHandlePropTypeSpriteFrame(node, parent, propertyName, spriteFrame, reader);
    // A null frame is dropped, so the sprite keeps the frame it has.
    if (spriteFrame) static_cast<Scale9Sprite*>(node)->setSpriteFrame(spriteFrame);
}

void Scale9SpriteLoader::onHandlePropTypeSize(stage::Node* node, stage::Node* parent, const char* propertyName,
                                              stage::Size size, SBReader* reader) {
    // Claimed and ignored, so it never reaches NodeLoader; the size comes from the preferred size
    // alone.
    if (nineSliceNameIs(propertyName, "contentSize")) return;
    // The spelling is the key to match: any other form falls through to NodeLoader.
    if (nineSliceNameIs(propertyName, "preferedSize"))
        static_cast<Scale9Sprite*>(node)->setPreferredSize(size);
    else
        NodeLoader::onHandlePropTypeSize(node, parent, propertyName, size, reader);
}

void Scale9SpriteLoader::onHandlePropTypeFloat(stage::Node* node, stage::Node* parent, const char* propertyName,
                                               float value, SBReader* reader) {
    auto* sprite = static_cast<Scale9Sprite*>(node);
    // Each inset is a property of its own, so a record may give any subset of the four.
    if (nineSliceNameIs(propertyName, "insetLeft"))
        sprite->setInsetLeft(value);
    else if (nineSliceNameIs(propertyName, "insetTop"))
        sprite->setInsetTop(value);
    else if (nineSliceNameIs(propertyName, "insetRight"))
        sprite->setInsetRight(value);
    else if (nineSliceNameIs(propertyName, "insetBottom"))
        sprite->setInsetBottom(value);
    else
        NodeLoader::onHandlePropTypeFloat(node, parent, propertyName, value, reader);
}

}  // namespace builder
