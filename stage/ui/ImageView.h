#pragma once

#include "stage/foundation/ObjectFactory.h"
#include "stage/foundation/math/Geometry.h"
#include "stage/ui/Widget.h"

#include <string>

namespace stage::ui {

// Shows one image: a plain sprite or, with nine-slice on, a nine-slice sprite stretched
// to the widget. It takes the image's size while it ignores its custom size, else it
// stretches the image to the custom size. Fitting is lazy (before the next draw).
class ImageView : public Widget {
public:
    static ImageView* create();
    // Autoreleased; null on failure.
    static ImageView* create(const std::string& imageFileName, TextureResType texType = TextureResType::LOCAL);
    // The object factory's creator.
    static Ref* createInstance();

    ImageView() = default;
    ~ImageView() override;

    bool init() override;
    virtual bool init(const std::string& imageFileName, TextureResType texType);
    std::string getDescription() const override { return "ImageView"; }

    // An empty name changes nothing; any other is stored (for nine-slice switches and
    // clones) with its type.
    void loadTexture(const std::string& fileName, TextureResType texType = TextureResType::LOCAL);
    // Plain sprite only: shows the part `rect` (points) of the texture; ignored with
    // nine-slice on. Neither the widget's size nor the stored image size changes.
    void setTextureRect(const Rect& rect);

    // Replaces the renderer and loads the stored image again. While on, the widget uses
    // its custom size; turning it off restores the earlier setting.
    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return _scale9Enabled; }
    // While nine-slice is on, a request to ignore the custom size (true) is dropped.
    void ignoreContentAdaptWithSize(bool ignore) override;

    // Insets in points; passed to the renderer while nine-slice is on.
    void setCapInsets(const Rect& capInsets);
    const Rect& getCapInsets() const { return _capInsets; }

    Node* getVirtualRenderer() override { return _imageRenderer; }
    // The image's size as last loaded.
    Size getVirtualRendererSize() const override { return _imageTextureSize; }

    static ObjectFactory::TInfo __Type;

protected:
    void initRenderer() override;
    void onSizeChanged() override;
    void updateFlippedX() override;
    void updateFlippedY() override;
    void adaptRenderers() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

private:
    bool _scale9Enabled = false;
    bool _prevIgnoreSize = true;
    Rect _capInsets;
    Node* _imageRenderer = nullptr;
    std::string _textureFile;
    TextureResType _imageTexType = TextureResType::LOCAL;
    Size _imageTextureSize;
    bool _imageRendererAdaptDirty = true;
};

}  // namespace stage::ui
