#pragma once

#include "stage/foundation/ObjectFactory.h"
#include "stage/ui/Widget.h"

#include <string>

namespace stage::ui {

// A progress bar: one image shown from one end up to a percentage of its length, as a
// plain sprite cropped to the percentage or, with nine-slice on, a nine-slice sprite
// sized to it. Fills from the left or from the right. Takes no touches and raises no
// events.
class LoadingBar : public Widget {
public:
    enum class Direction { LEFT = 0, RIGHT = 1 };

    static LoadingBar* create();
    // Loads the image file, then sets the percentage.
    static LoadingBar* create(const std::string& textureName, float percentage = 0);
    // The object factory's creator.
    static Ref* createInstance();

    LoadingBar() = default;
    ~LoadingBar() override;

    std::string getDescription() const override { return "LoadingBar"; }

    // An empty name is ignored; otherwise the bar takes the image's size (while it ignores
    // its custom size) and is fitted at once.
    void loadTexture(const std::string& name, TextureResType texType = TextureResType::LOCAL);
    // Ignored outside 0..100 (no clamping), when not a number, and while the bar has no
    // length yet (no image).
    void setPercent(float percent);
    float getPercent() const { return _percent; }
    // Mirrors a plain sprite and re-anchors it at the end the bar fills from.
    void setDirection(Direction direction);
    Direction getDirection() const { return _direction; }

    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return _scale9Enabled; }
    // Stored; reach the renderer only while nine-slice is on.
    void setCapInsets(const Rect& capInsets);
    const Rect& getCapInsets() const { return _capInsets; }

    // While nine-slice is on, a request to ignore the custom size is dropped.
    void ignoreContentAdaptWithSize(bool ignore) override;

    Node* getVirtualRenderer() override { return _barRenderer; }
    Size getVirtualRendererSize() const override { return _barRendererTextureSize; }
    // The full length of the bar in points (0 before an image is loaded).
    float getTotalLength() const { return _totalLength; }

    static ObjectFactory::TInfo __Type;

protected:
    void initRenderer() override;
    void onSizeChanged() override;
    void adaptRenderers() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    void barRendererScaleChangedWithSize();
    // Anchor and mirroring for the direction.
    void applyDirection();

    Direction _direction = Direction::LEFT;
    float _percent = 100;
    float _totalLength = 0;
    Node* _barRenderer = nullptr;  // protected child: a Sprite, or a Scale9Sprite with nine-slice on
    TextureResType _renderBarTexType = TextureResType::LOCAL;
    Size _barRendererTextureSize;
    bool _scale9Enabled = false;
    bool _prevIgnoreSize = true;
    Rect _capInsets;
    std::string _textureFile;
    bool _barRendererAdaptDirty = true;
};

}  // namespace stage::ui
