/*
 * Declares the loaders for menu items: an abstract base with the callback and enabled handling,
 * and a concrete loader for items drawn from sprite frames.
 */
#pragma once

#include "stage/builder/NodeLoader.h"

namespace builder {

// Handlers of every menu item record; makes no node of its own.
class MenuItemLoader : public NodeLoader {
protected:
    // Made pure again although NodeLoader implements it, so that a new item loader cannot forget
    // to create its own node type and end up with a plain Node.
    stage::Node* createNode(stage::Node* parent, SBReader* reader) override = 0;
    void onHandlePropTypeBlock(stage::Node* node, stage::Node* parent, const char* propertyName,
                               BlockData* blockData, SBReader* reader) override;
    void onHandlePropTypeCheck(stage::Node* node, stage::Node* parent, const char* propertyName, bool check,
                               SBReader* reader) override;
};

class MenuItemImageLoader : public MenuItemLoader {
public:
    static MenuItemImageLoader* loader() { return makeLoader<MenuItemImageLoader>(); }

protected:
    stage::Node* createNode(stage::Node* parent, SBReader* reader) override;
    void onHandlePropTypeSpriteFrame(stage::Node* node, stage::Node* parent, const char* propertyName,
                                     stage::SpriteFrame* spriteFrame, SBReader* reader) override;
};

}  // namespace builder
