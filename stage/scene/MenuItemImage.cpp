/*
 * Builds menu items whose normal, selected and disabled looks are sprites made from image files or
 * sprite frames. The create overloads that take names meet in the one with four arguments, which
 * runs initWithNormalImage; the plain create() gets there through init(). The sprites are then
 * handed to initWithNormalSprite, while the frame setters replace one look at a time on an
 * existing item.
 */
#include "stage/scene/MenuItemImage.h"

#include "stage/scene/Sprite.h"

#include <new>

namespace stage {

namespace {

// A sprite of the file, or null for an empty name (or a file that does not load).
Node* imageOf(const std::string& name) {
    return name.empty() ? nullptr : Sprite::create(name);
}

}  // namespace

MenuItemImage* MenuItemImage::create() {
    auto* item = new (std::nothrow) MenuItemImage();
    if (item != nullptr && item->init()) {
        item->autorelease();
        return item;
    }
    delete item;
    return nullptr;
}

MenuItemImage* MenuItemImage::create(const std::string& normalImage, const std::string& selectedImage) {
    return create(normalImage, selectedImage, "", ccMenuCallback());
}

MenuItemImage* MenuItemImage::create(const std::string& normalImage, const std::string& selectedImage,
                                     const std::string& disabledImage) {
    return create(normalImage, selectedImage, disabledImage, ccMenuCallback());
}

MenuItemImage* MenuItemImage::create(const std::string& normalImage, const std::string& selectedImage,
                                     const std::string& disabledImage, const ccMenuCallback& callback) {
    // The nothrow form of new gives null when memory runs out, and deleting null does nothing, so
    // both kinds of failure can share the exit below.
    auto* item = new (std::nothrow) MenuItemImage();
    if (item != nullptr && item->initWithNormalImage(normalImage, selectedImage, disabledImage, callback)) {
        item->autorelease();
        return item;
    }
    delete item;
    return nullptr;
}

bool MenuItemImage::init() {
    return initWithNormalImage("", "", "", ccMenuCallback());
}

bool MenuItemImage::initWithNormalImage(const std::string& normalImage, const std::string& selectedImage,
                                        const std::string& disabledImage, const ccMenuCallback& callback) {
    // A name that yields no sprite passes on a null image and does not make the init fail, as the
    // result is true either way.
    initWithNormalSprite(imageOf(normalImage), imageOf(selectedImage), imageOf(disabledImage), callback);
    return true;
}

void MenuItemImage::setNormalSpriteFrame(SpriteFrame* frame) {
    // Wraps the frame in a new sprite, since the item's looks are nodes and a frame is not one.
    setNormalImage(Sprite::createWithSpriteFrame(frame));
}

void MenuItemImage::setSelectedSpriteFrame(SpriteFrame* frame) {
    setSelectedImage(Sprite::createWithSpriteFrame(frame));
}

void MenuItemImage::setDisabledSpriteFrame(SpriteFrame* frame) {
    setDisabledImage(Sprite::createWithSpriteFrame(frame));
}

}  // namespace stage
