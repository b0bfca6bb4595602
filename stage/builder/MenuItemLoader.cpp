/*
 * Connects menu items to their callbacks and gives image items their sprite frames. The shared
 * handlers deal with the callback and the enabled switch; the image loader adds three frame
 * properties and sends other names upwards.
 */
#include "stage/builder/MenuItemLoader.h"

#include "stage/builder/BlockData.h"
#include "stage/scene/MenuItemImage.h"

#include <cstring>

namespace builder {

namespace {
bool menuItemNameIs(const char* name, const char* expected) { return std::strcmp(name, expected) == 0; }
}  // namespace

void MenuItemLoader::onHandlePropTypeBlock(stage::Node* node, stage::Node* parent, const char* propertyName,
                                           BlockData* blockData, SBReader* reader) {
    if (!menuItemNameIs(propertyName, "block"))
        return NodeLoader::onHandlePropTypeBlock(node, parent, propertyName, blockData, reader);
    // Null means the parse step found no handler to call, or left the callback to the reader's
    // lists; the item keeps the callback it had.
    if (!blockData) return;
    // The caller frees blockData once this handler returns, so the lambda captures copies of both
    // members, not the pointer. The target is captured as a plain pointer and must outlive the
    // callback.
    stage::Ref* target = blockData->_target;
    SEL_MenuHandler handler = blockData->mSELMenuHandler;
    static_cast<stage::MenuItem*>(node)->setCallback([target, handler](stage::Ref* sender) { (target->*handler)(sender); });
}

void MenuItemLoader::onHandlePropTypeCheck(stage::Node* node, stage::Node* parent, const char* propertyName,
                                           bool check, SBReader* reader) {
    if (menuItemNameIs(propertyName, "isEnabled"))
        static_cast<stage::MenuItem*>(node)->setEnabled(check);
    else
        NodeLoader::onHandlePropTypeCheck(node, parent, propertyName, check, reader);
}

stage::Node* MenuItemImageLoader::createNode(stage::Node*, SBReader*) { return stage::MenuItemImage::create(); }

void MenuItemImageLoader::onHandlePropTypeSpriteFrame(stage::Node* node, stage::Node* parent,
                                                      const char* propertyName, stage::SpriteFrame* spriteFrame,
                                                      SBReader* reader) {
    auto* item = static_cast<stage::MenuItemImage*>(node);
    // A frame that could not be loaded arrives as null and leaves the item's present frame in
    // place.
    if (menuItemNameIs(propertyName, "normalSpriteFrame")) {
        if (spriteFrame) item->setNormalSpriteFrame(spriteFrame);
    } else if (menuItemNameIs(propertyName, "selectedSpriteFrame")) {
        if (spriteFrame) item->setSelectedSpriteFrame(spriteFrame);
    } else if (menuItemNameIs(propertyName, "disabledSpriteFrame")) {
        if (spriteFrame) item->setDisabledSpriteFrame(spriteFrame);
    } else {
        MenuItemLoader::onHandlePropTypeSpriteFrame(node, parent, propertyName, spriteFrame, reader);
    }
}

}  // namespace builder
