/*
 * Holds an integer percent and shows it as a ball position and a progress width. Image loads and
 * size changes mark the bar and progress dirty; adaptRenderers then refits them to the content
 * size, and a completed refit ends in setPercent, which works from the _barLength stored by the
 * bar's refit. Touches run the other way: the touch's x becomes a percent, setPercent applies it
 * and the callback is told. Switching nine-slice replaces both renderers and replays the stored
 * names, types and cap insets onto the new ones.
 */
#include "stage/ui/Slider.h"

#include "stage/extension/Scale9Sprite.h"
#include "stage/foundation/Touch.h"
#include "stage/scene/Sprite.h"
#include "stage/ui/ImageRenderer.h"
#include "stage/ui/WidgetRenderers.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace stage::ui {

namespace {
using detail::kRendererTag;
// Bar and progress share this z, so the order of adding puts the progress over the bar; the ball's
// higher z keeps it above both.
constexpr int kSliderBarZ = -2;
constexpr int kSliderBallZ = -1;

// The cast is unchecked: it is valid only while _scale9Enabled is true, so callers test that flag
// first.
extension::Scale9Sprite* nineSlice(Node* renderer) { return static_cast<extension::Scale9Sprite*>(renderer); }
}  // namespace

ObjectFactory::TInfo Slider::__Type("Slider", &Slider::createInstance);

Slider::Slider() { setTouchEnabled(true); }

Slider::~Slider() = default;

// Returns null when allocation or init fails; deleting a null pointer is harmless. The result is
// autoreleased, so a caller that keeps it must retain it or add it to a parent.
Slider* Slider::create() {
    auto* slider = new (std::nothrow) Slider();
    if (slider && slider->init()) {
        slider->autorelease();
        return slider;
    }
    delete slider;
    return nullptr;
}

Ref* Slider::createInstance() { return create(); }

void Slider::initRenderer() {
    _barRenderer = Sprite::create();
    _progressBarRenderer = Sprite::create();
    // Anchored at the middle of the left edge, so a change of width moves only the right end.
    _progressBarRenderer->setAnchorPoint(Vec2(0, 0.5f));
    addProtectedChild(_barRenderer, kSliderBarZ, kRendererTag);
    addProtectedChild(_progressBarRenderer, kSliderBarZ, kRendererTag);
    _slidBallNormalRenderer = Sprite::create();
    _slidBallPressedRenderer = Sprite::create();
    _slidBallPressedRenderer->setVisible(false);
    _slidBallDisabledRenderer = Sprite::create();
    _slidBallDisabledRenderer->setVisible(false);
    // The three state sprites hang under one plain node, so setPercent moves them together
    // whichever is visible.
    _slidBallRenderer = Node::create();
    _slidBallRenderer->addChild(_slidBallNormalRenderer);
    _slidBallRenderer->addChild(_slidBallPressedRenderer);
    _slidBallRenderer->addChild(_slidBallDisabledRenderer);
    addProtectedChild(_slidBallRenderer, kSliderBallZ, kRendererTag);
}

// --- images

void Slider::loadBarTexture(const std::string& name, TextureResType texType) {
    if (!_barRenderer) return;
    // An empty name keeps the current image and stored name. setScale9Enabled and
    // copySpecialProperties rely on this when they pass on names that were never set.
    if (name.empty()) return;
    _textureFile = name;
    _barTexType = texType;
    ImageRenderer::load(_barRenderer, _scale9Enabled, name, texType);
    _barRendererAdaptDirty = true;
    // The progress is fitted to the content size too, which a new bar image may change.
    _progressBarRendererDirty = true;
    updateContentSizeWithTextureSize(_barRenderer->getContentSize());
}

void Slider::loadProgressBarTexture(const std::string& name, TextureResType texType) {
    if (!_progressBarRenderer) return;
    if (name.empty()) return;
    _progressBarTextureFile = name;
    _progressBarTexType = texType;
    ImageRenderer::load(_progressBarRenderer, _scale9Enabled, name, texType);
    _progressBarRenderer->setAnchorPoint(Vec2(0, 0.5f));
    // Kept apart from the renderer because setPercent narrows the renderer itself; the full size
    // could not be read back from it afterwards.
    _progressBarTextureSize = _progressBarRenderer->getContentSize();
    _progressBarRendererDirty = true;
}

void Slider::loadSlidBallTextures(const std::string& normal, const std::string& pressed, const std::string& disabled,
                                  TextureResType texType) {
    loadSlidBallTextureNormal(normal, texType);
    loadSlidBallTexturePressed(pressed, texType);
    loadSlidBallTextureDisabled(disabled, texType);
}

void Slider::loadSlidBallTextureNormal(const std::string& name, TextureResType texType) {
    if (name.empty()) return;
    _slidBallNormalTextureFile = name;
    _ballNTexType = texType;
    ImageRenderer::loadSprite(_slidBallNormalRenderer, name, texType);
}

void Slider::loadSlidBallTexturePressed(const std::string& name, TextureResType texType) {
    if (name.empty()) return;
    _slidBallPressedTextureFile = name;
    _ballPTexType = texType;
    ImageRenderer::loadSprite(_slidBallPressedRenderer, name, texType);
}

void Slider::loadSlidBallTextureDisabled(const std::string& name, TextureResType texType) {
    if (name.empty()) return;
    _slidBallDisabledTextureFile = name;
    _ballDTexType = texType;
    ImageRenderer::loadSprite(_slidBallDisabledRenderer, name, texType);
}

Size Slider::getVirtualRendererSize() const {
    return _barRenderer ? _barRenderer->getContentSize() : Size::ZERO;
}

// --- nine-slice

// A slider built without init (a script's "new") has no renderers: the operations on
// its images then do nothing.
void Slider::setScale9Enabled(bool enabled) {
    if (_scale9Enabled == enabled || !_barRenderer) return;
    // The flag changes before the rebuild because the loads below read it to choose the kind of
    // renderer.
    _scale9Enabled = enabled;
    // Removal comes while the members still point to the old renderers; the new ones overwrite
    // them next.
    removeProtectedChild(_barRenderer, true);
    removeProtectedChild(_progressBarRenderer, true);
    _barRenderer = ImageRenderer::create(_scale9Enabled);
    _progressBarRenderer = ImageRenderer::create(_scale9Enabled);
    loadBarTexture(_textureFile, _barTexType);
    loadProgressBarTexture(_progressBarTextureFile, _progressBarTexType);
    // A progress renderer without an image still fills from the bar's left end.
    _progressBarRenderer->setAnchorPoint(Vec2(0, 0.5f));
    addProtectedChild(_barRenderer, kSliderBarZ, kRendererTag);
    addProtectedChild(_progressBarRenderer, kSliderBarZ, kRendererTag);
    ImageRenderer::switchSizeSetting(this, _scale9Enabled, &_prevIgnoreSize);
    // The new renderers know nothing of the stored insets, so they are applied again; with
    // nine-slice off these calls only store them.
    setCapInsetsBarRenderer(_capInsetsBarRenderer);
    setCapInsetProgressBarRebderer(_capInsetsProgressBarRenderer);
}

void Slider::ignoreContentAdaptWithSize(bool ignore) {
    // Leaving here also keeps _prevIgnoreSize as it was.
    if (_scale9Enabled && ignore) return;
    Widget::ignoreContentAdaptWithSize(ignore);
    _prevIgnoreSize = ignore;
}

void Slider::setCapInsets(const Rect& capInsets) {
    setCapInsetsBarRenderer(capInsets);
    setCapInsetProgressBarRebderer(capInsets);
}

void Slider::setCapInsetsBarRenderer(const Rect& capInsets) {
    _capInsetsBarRenderer = capInsets;
    if (_scale9Enabled && _barRenderer) nineSlice(_barRenderer)->setCapInsets(capInsets);
}

void Slider::setCapInsetProgressBarRebderer(const Rect& capInsets) {
    _capInsetsProgressBarRenderer = capInsets;
    if (_scale9Enabled && _progressBarRenderer) nineSlice(_progressBarRenderer)->setCapInsets(capInsets);
}

// --- value

void Slider::setPercent(int percent) {
    _percent = std::clamp(percent, 0, 100);
    if (!_progressBarRenderer || !_slidBallRenderer) return;
    const float ratio = static_cast<float>(_percent) / 100.0f;
    // With _barLength 200 and percent 25, the ball's x and a nine-slice progress width are both
    // 50.
    const float distance = _barLength * ratio;
    _slidBallRenderer->setPosition(Vec2(distance, _contentSize.height * 0.5f));
    if (_scale9Enabled) {
        nineSlice(_progressBarRenderer)->setPreferredSize(Size(distance, _progressBarTextureSize.height));
    } else {
        // The crop is in the image's own units, as the sprite is already stretched: an image 100
        // wide on a bar of 200 is cropped to 25 at 25 percent and shows as 50.
        ImageRenderer::cropWidth(static_cast<Sprite*>(_progressBarRenderer), _progressBarTextureSize.width * ratio);
    }
}

int Slider::getPercentWithBallPos(float x) const {
    // Written as a negation so that a NaN length lands here too, as does the 0 held before the
    // first fit.
    if (!(_barLength > 0)) return x > 0 ? 100 : 0;
    const float percent = x / _barLength * 100.0f;
    // On a bar of 200, x = 51 gives 25.5 and returns 25; x = -3 returns -1, which setPercent
    // raises to 0.
    if (std::isnan(percent)) return 0;
    // Far outside the bar the value is clamped anyway; bounding it first keeps the
    // conversion to int defined.
    return static_cast<int>(std::clamp(percent, -1000.0f, 1000.0f));
}

void Slider::percentChangedEvent() {
    // The callback may drop the last outside reference to this slider; the extra one keeps it
    // alive until the call returns.
    retain();
    if (_eventCallback) _eventCallback(this, EventType::ON_PERCENTAGE_CHANGED);
    release();
}

// --- touch

bool Slider::hitTest(const Vec2& worldPoint) const {
    // The normal ball's rectangle is used in every press state, so the touch area does not change
    // when another sprite is shown. Testing in that sprite's node space accounts for the ball's
    // current position.
    if (!_slidBallNormalRenderer) return false;
    const Vec2 point = _slidBallNormalRenderer->convertToNodeSpace(worldPoint);
    const Size& ball = _slidBallNormalRenderer->getContentSize();
    return Rect(0, 0, ball.width, ball.height).containsPoint(point);
}

bool Slider::onTouchBegan(Touch* touch, Event* event) {
    // The base class goes first because _hitted and _touchBeganPosition, read below, are not set
    // here.
    const bool taken = Widget::onTouchBegan(touch, event);
    if (_hitted) {
        const Vec2 point = convertToNodeSpace(_touchBeganPosition);
        setPercent(getPercentWithBallPos(point.x));
        percentChangedEvent();
    }
    return taken;
}

void Slider::onTouchMoved(Touch* touch, Event*) {
    // There is no hit test here, so a drag continues off the ball, and past either end the percent
    // stays at 0 or 100. The event is raised even when the percent comes out the same.
    _touchMovePosition = touch->getLocation();
    const Vec2 point = convertToNodeSpace(_touchMovePosition);
    setPercent(getPercentWithBallPos(point.x));
    percentChangedEvent();
}

// --- press states

void Slider::showBall(Sprite* shown) {
    if (!_slidBallNormalRenderer || !_slidBallPressedRenderer || !_slidBallDisabledRenderer) return;
    _slidBallNormalRenderer->setVisible(shown == _slidBallNormalRenderer);
    _slidBallPressedRenderer->setVisible(shown == _slidBallPressedRenderer);
    _slidBallDisabledRenderer->setVisible(shown == _slidBallDisabledRenderer);
}

void Slider::onPressStateChangedToNormal() { showBall(_slidBallNormalRenderer); }
void Slider::onPressStateChangedToPressed() { showBall(_slidBallPressedRenderer); }
void Slider::onPressStateChangedToDisabled() { showBall(_slidBallDisabledRenderer); }

// --- fitting

void Slider::onSizeChanged() {
    Widget::onSizeChanged();
    _barRendererAdaptDirty = true;
    _progressBarRendererDirty = true;
}

void Slider::adaptRenderers() {
    // The bar goes first: it stores the _barLength that the progress refit uses through
    // setPercent.
    if (_barRendererAdaptDirty) {
        barRendererScaleChangedWithSize();
        _barRendererAdaptDirty = false;
    }
    if (_progressBarRendererDirty) {
        progressBarRendererScaleChangedWithSize();
        _progressBarRendererDirty = false;
    }
}

void Slider::barRendererScaleChangedWithSize() {
    if (!_barRenderer) return;
    _barLength = _contentSize.width;
    if (_ignoreSize) {
        _barRenderer->setScale(1.0f);
    } else if (_scale9Enabled) {
        nineSlice(_barRenderer)->setPreferredSize(_contentSize);
    } else if (!ImageRenderer::stretch(_barRenderer, _barRenderer->getContentSize(), _contentSize)) {
        // When the stretch reports failure, position and percent are left alone, though _barLength
        // already holds the new width.
        return;
    }
    _barRenderer->setPosition(ImageRenderer::centreOf(_contentSize));
    // The ball's place depends on the length: at 50 percent, a width going from 200 to 300 moves
    // it from x = 100 to 150.
    setPercent(_percent);
}

void Slider::progressBarRendererScaleChangedWithSize() {
    if (!_progressBarRenderer) return;
    if (_ignoreSize) {
        // Without a progress image its size is zero: scale 1, not a division by zero.
        if (!_scale9Enabled) ImageRenderer::stretch(_progressBarRenderer, _progressBarTextureSize, _contentSize);
    } else if (_scale9Enabled) {
        nineSlice(_progressBarRenderer)->setPreferredSize(_contentSize);
        // Read back at full size before setPercent narrows it, since the height is reused there:
        // content of 300 by 20 at 40 percent ends as 120 by 20.
        _progressBarTextureSize = _progressBarRenderer->getContentSize();
    } else if (!ImageRenderer::stretch(_progressBarRenderer, _progressBarTextureSize, _contentSize)) {
        return;
    }
    _progressBarRenderer->setPosition(Vec2(0, _contentSize.height * 0.5f));
    setPercent(_percent);
}

// --- cloning

Widget* Slider::createCloneInstance() { return Slider::create(); }

void Slider::copySpecialProperties(Widget* widget) {
    auto* model = dynamic_cast<Slider*>(widget);
    if (!model) return;
    _prevIgnoreSize = model->_prevIgnoreSize;
    // Set before the loads, so that the images go straight into the right kind of renderer.
    setScale9Enabled(model->_scale9Enabled);
    loadBarTexture(model->_textureFile, model->_barTexType);
    loadProgressBarTexture(model->_progressBarTextureFile, model->_progressBarTexType);
    loadSlidBallTextureNormal(model->_slidBallNormalTextureFile, model->_ballNTexType);
    loadSlidBallTexturePressed(model->_slidBallPressedTextureFile, model->_ballPTexType);
    loadSlidBallTextureDisabled(model->_slidBallDisabledTextureFile, model->_ballDTexType);
    // _barLength may not be fitted yet; the percent is stored now and the later refit applies it
    // again with the real length.
    setPercent(model->_percent);
    _eventCallback = model->_eventCallback;
}

}  // namespace stage::ui
