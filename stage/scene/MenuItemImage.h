#pragma once

#include "stage/scene/MenuItemSprite.h"

#include <string>

namespace stage {

class SpriteFrame;

// A sprite item whose images are sprites made from image files or sprite frames. An
// empty file name means no image; a file that does not load gives no image either.
class MenuItemImage : public MenuItemSprite {
public:
    // No images; null when init() fails.
    static MenuItemImage* create();
    static MenuItemImage* create(const std::string& normalImage, const std::string& selectedImage);
    static MenuItemImage* create(const std::string& normalImage, const std::string& selectedImage,
                                 const std::string& disabledImage);
    static MenuItemImage* create(const std::string& normalImage, const std::string& selectedImage,
                                 const std::string& disabledImage, const ccMenuCallback& callback);

    bool init() override;
    bool initWithNormalImage(const std::string& normalImage, const std::string& selectedImage,
                             const std::string& disabledImage, const ccMenuCallback& callback);

    // Each shows a new sprite of the frame; a null frame removes that image.
    void setNormalSpriteFrame(SpriteFrame* frame);
    void setSelectedSpriteFrame(SpriteFrame* frame);
    void setDisabledSpriteFrame(SpriteFrame* frame);
};

}  // namespace stage
