#pragma once

#include "stage/foundation/ObjectFactory.h"
#include "stage/ui/Widget.h"

#include <functional>
#include <string>

namespace stage {
class Sprite;
}

namespace stage::ui {

// A horizontal slider: a bar, a progress image covering the bar from its left end up to
// the value, and a ball the user drags. The value is an integer percent, 0..100. Bar and
// progress are plain sprites or, with nine-slice on, nine-slice sprites; the ball has a
// normal, a pressed and a disabled sprite. Only the ball takes touches; the touch-down and
// every move of that touch set the percent from the touch's x and report it.
class Slider : public Widget {
public:
    enum class EventType { ON_PERCENTAGE_CHANGED = 0 };
    using ccSliderCallback = std::function<void(Ref*, EventType)>;

    static Slider* create();
    // The object factory's creator.
    static Ref* createInstance();

    Slider();
    ~Slider() override;

    std::string getDescription() const override { return "Slider"; }

    // Each ignores an empty name. The bar sizes the slider; the progress image does not.
    void loadBarTexture(const std::string& name, TextureResType texType = TextureResType::LOCAL);
    void loadProgressBarTexture(const std::string& name, TextureResType texType = TextureResType::LOCAL);
    void loadSlidBallTextures(const std::string& normal, const std::string& pressed, const std::string& disabled,
                              TextureResType texType = TextureResType::LOCAL);
    void loadSlidBallTextureNormal(const std::string& name, TextureResType texType = TextureResType::LOCAL);
    void loadSlidBallTexturePressed(const std::string& name, TextureResType texType = TextureResType::LOCAL);
    void loadSlidBallTextureDisabled(const std::string& name, TextureResType texType = TextureResType::LOCAL);

    // Rebuilds bar and progress as nine-slice (or plain) sprites from the stored names.
    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return _scale9Enabled; }
    void setCapInsets(const Rect& capInsets);
    // Stored; reach the renderer only while nine-slice is on.
    void setCapInsetsBarRenderer(const Rect& capInsets);
    const Rect& getCapInsetsBarRenderer() const { return _capInsetsBarRenderer; }
    void setCapInsetProgressBarRebderer(const Rect& capInsets);
    const Rect& getCapInsetsProgressBarRebderer() const { return _capInsetsProgressBarRenderer; }

    // While nine-slice is on, a request to ignore the custom size is dropped.
    void ignoreContentAdaptWithSize(bool ignore) override;

    // Clamped into 0..100; moves the ball and crops (or sizes) the progress image. No event.
    void setPercent(int percent);
    int getPercent() const { return _percent; }
    // Replaces the event callback: (this slider, ON_PERCENTAGE_CHANGED).
    void addEventListener(const ccSliderCallback& callback) { _eventCallback = callback; }

    // Only the ball's own rectangle takes a touch (edges included).
    bool hitTest(const Vec2& worldPoint) const override;
    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;

    Node* getVirtualRenderer() override { return _barRenderer; }
    Size getVirtualRendererSize() const override;

    Node* getBarRenderer() const { return _barRenderer; }
    Node* getProgressBarRenderer() const { return _progressBarRenderer; }
    Node* getBallRenderer() const { return _slidBallRenderer; }
    Sprite* getBallNormalRenderer() const { return _slidBallNormalRenderer; }
    Sprite* getBallPressedRenderer() const { return _slidBallPressedRenderer; }
    Sprite* getBallDisabledRenderer() const { return _slidBallDisabledRenderer; }

    static ObjectFactory::TInfo __Type;

protected:
    void initRenderer() override;
    void onSizeChanged() override;
    void onPressStateChangedToNormal() override;
    void onPressStateChangedToPressed() override;
    void onPressStateChangedToDisabled() override;
    void adaptRenderers() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    void percentChangedEvent();
    // The percent for x in the slider's node space: truncated toward zero (clamped later
    // by setPercent); x that is not a number gives 0.
    int getPercentWithBallPos(float x) const;
    void barRendererScaleChangedWithSize();
    void progressBarRendererScaleChangedWithSize();
    void showBall(Sprite* shown);

    Node* _barRenderer = nullptr;          // protected child
    Node* _progressBarRenderer = nullptr;  // protected child, anchored at its left end
    Size _progressBarTextureSize;
    Sprite* _slidBallNormalRenderer = nullptr;    // children of the ball node
    Sprite* _slidBallPressedRenderer = nullptr;
    Sprite* _slidBallDisabledRenderer = nullptr;
    Node* _slidBallRenderer = nullptr;     // protected child
    float _barLength = 0;
    int _percent = 0;
    bool _scale9Enabled = false;
    bool _prevIgnoreSize = true;
    std::string _textureFile;
    std::string _progressBarTextureFile;
    std::string _slidBallNormalTextureFile;
    std::string _slidBallPressedTextureFile;
    std::string _slidBallDisabledTextureFile;
    Rect _capInsetsBarRenderer;
    Rect _capInsetsProgressBarRenderer;
    ccSliderCallback _eventCallback;
    TextureResType _barTexType = TextureResType::LOCAL;
    TextureResType _progressBarTexType = TextureResType::LOCAL;
    TextureResType _ballNTexType = TextureResType::LOCAL;
    TextureResType _ballPTexType = TextureResType::LOCAL;
    TextureResType _ballDTexType = TextureResType::LOCAL;
    bool _barRendererAdaptDirty = true;
    bool _progressBarRendererDirty = true;
};

}  // namespace stage::ui
