/*
 * Creates a plain sprite and applies its frame and mirroring from the record. Both handlers claim
 * one property name and leave the others to NodeLoader; tint, opacity and blending are handled by
 * the TintedLoader base. A null frame leaves the sprite as it was.
 */
#include "stage/builder/SpriteLoader.h"

#include "stage/scene/Sprite.h"

#include <cstring>

namespace builder {

stage::Node* SpriteLoader::createNode(stage::Node*, SBReader*) { return stage::Sprite::create(); }

void SpriteLoader::onHandlePropTypeSpriteFrame(stage::Node* node, stage::Node* parent, const char* propertyName,
                                               stage::SpriteFrame* spriteFrame, SBReader* reader) {
    if (std::strcmp(propertyName, "displayFrame") != 0)
        NodeLoader::onHandlePropTypeSpriteFrame(node, parent, propertyName, spriteFrame, reader);
    else if (spriteFrame)
        static_cast<stage::Sprite*>(node)->setSpriteFrame(spriteFrame);
}

void SpriteLoader::onHandlePropTypeFlip(stage::Node* node, stage::Node* parent, const char* propertyName,
                                        bool* flip, SBReader* reader) {
    // The array must hold two values: flip[0] mirrors along x, flip[1] along y.
    if (std::strcmp(propertyName, "flip") == 0) {
        static_cast<stage::Sprite*>(node)->setFlippedX(flip[0]);
        static_cast<stage::Sprite*>(node)->setFlippedY(flip[1]);
    } else {
        NodeLoader::onHandlePropTypeFlip(node, parent, propertyName, flip, reader);
    }
}

}  // namespace builder
