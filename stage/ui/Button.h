#pragma once

#include "stage/foundation/ObjectFactory.h"
#include "stage/foundation/Types.h"
#include "stage/foundation/math/Geometry.h"
#include "stage/ui/Widget.h"

#include <string>

namespace stage {
class Label;
}

namespace stage::ui {

// A push button: three state images (normal, pressed, disabled), each a plain sprite or,
// with nine-slice on, a nine-slice sprite stretched to the button, and a title centred
// on top. While pressed it can zoom its image (a 0.05 s scale by +0.1 on each axis); a
// button without a pressed image enlarges (or, nine-slice, greys) its normal image.
// Touches reach the user only through the widget's touch callback. Renderers are fitted
// lazily, before the next draw after a load, a size change or a nine-slice switch.
class Button : public Widget {
public:
    static Button* create();
    // Loads the three images (empty names are skipped). Autoreleased; null on failure.
    static Button* create(const std::string& normalImage, const std::string& selectedImage = "",
                          const std::string& disableImage = "", TextureResType texType = TextureResType::LOCAL);
    // The object factory's creator.
    static Ref* createInstance();

    Button();
    ~Button() override;

    bool init() override;
    virtual bool init(const std::string& normalImage, const std::string& selectedImage,
                      const std::string& disableImage, TextureResType texType);
    std::string getDescription() const override { return "Button"; }

    // --- images: an empty name changes nothing; any other is stored (for nine-slice
    // switches and clones) with its type.
    void loadTextures(const std::string& normal, const std::string& selected, const std::string& disabled,
                      TextureResType texType = TextureResType::LOCAL);
    void loadTextureNormal(const std::string& normal, TextureResType texType = TextureResType::LOCAL);
    void loadTexturePressed(const std::string& selected, TextureResType texType = TextureResType::LOCAL);
    void loadTextureDisabled(const std::string& disabled, TextureResType texType = TextureResType::LOCAL);

    // Insets in points of each image; passed to the renderers while nine-slice is on.
    void setCapInsets(const Rect& capInsets);
    void setCapInsetsNormalRenderer(const Rect& capInsets);
    void setCapInsetsPressedRenderer(const Rect& capInsets);
    void setCapInsetsDisabledRenderer(const Rect& capInsets);
    const Rect& getCapInsetsNormalRenderer() const { return _normal.capInsets; }
    const Rect& getCapInsetsPressedRenderer() const { return _pressed.capInsets; }
    const Rect& getCapInsetsDisabledRenderer() const { return _disabled.capInsets; }

    // Replaces the three renderers and loads the stored images again. While on, the
    // button uses its custom size; turning it off restores the earlier setting.
    virtual void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return _scale9Enabled; }
    // While nine-slice is on, a request to ignore the custom size (true) is dropped.
    void ignoreContentAdaptWithSize(bool ignore) override;

    void setPressedActionEnabled(bool enabled) { _pressedActionEnabled = enabled; }

    // --- title
    void setTitleText(const std::string& text);
    const std::string& getTitleText() const;
    void setTitleColor(const Color3B& color);
    const Color3B& getTitleColor() const;
    // Truncated toward zero; the getter returns the stored whole number.
    void setTitleFontSize(float size);
    float getTitleFontSize() const { return static_cast<float>(_titleFontSize); }
    // A name of an existing file is used as a TrueType font file, any other as a system
    // font name. The button's size is not changed.
    void setTitleFontName(const std::string& fontName);
    const std::string& getTitleFontName() const { return _titleFontName; }

    // The disabled renderer while not bright; else the normal (NORMAL) or pressed
    // (HIGHLIGHT) renderer; null for the unset style.
    Node* getVirtualRenderer() override;
    // The normal image's size as last loaded.
    Size getVirtualRendererSize() const override { return _normal.textureSize; }

    Node* getRendererNormal() const { return _normal.renderer; }
    Node* getRendererClicked() const { return _pressed.renderer; }
    Node* getRendererDisabled() const { return _disabled.renderer; }
    Label* getTitleRenderer() const { return _titleRenderer; }

    static ObjectFactory::TInfo __Type;

protected:
    void initRenderer() override;
    void onSizeChanged() override;
    void onPressStateChangedToNormal() override;
    void onPressStateChangedToPressed() override;
    void onPressStateChangedToDisabled() override;
    void updateFlippedX() override;
    void updateFlippedY() override;
    void adaptRenderers() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

private:
    // One state image: its renderer and what was last loaded into it.
    struct StateImage {
        Node* renderer = nullptr;  // protected child, z -2, tag -1
        std::string fileName;      // last non-empty name loaded
        TextureResType texType = TextureResType::LOCAL;
        Rect capInsets;
        Size textureSize;          // the renderer's content size after the last load
        Vec2 scale{1.0f, 1.0f};    // fitted to the content size (read for normal and pressed)
        bool loaded = false;
        bool adaptDirty = true;
    };
    void loadImage(StateImage& image, const std::string& name, TextureResType texType);
    // Fits the renderer to the content size.
    void adaptImage(StateImage& image);
    void setCapInsetsOf(StateImage& image, const Rect& capInsets);
    // Stops the renderer's actions and scales it at once.
    static void scaleAtOnce(Node* renderer, float scaleX, float scaleY);

    StateImage _normal;
    StateImage _pressed;
    StateImage _disabled;
    Label* _titleRenderer = nullptr;
    bool _prevIgnoreSize = true;
    bool _scale9Enabled = false;
    bool _pressedActionEnabled = false;
    std::string _titleFontName = "Thonburi";
    int _titleFontSize = 10;
    int _type = 0;  // 0 system font, 1 TrueType file
};

}  // namespace stage::ui
