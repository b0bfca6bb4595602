/*
 * Shows one image as a bar whose visible part follows a percentage. Loading an image records its
 * size, and the fitting step derives from that or from the custom size the full length that
 * setPercent needs. The percentage then crops a plain sprite or resizes a nine-slice one, while
 * the anchor and position hold the filled end still. _scale9Enabled must always match the
 * renderer's real class, because the casts depend on it. Size changes only mark the fitting as
 * stale, and adaptRenderers redoes it.
 */
#include "stage/ui/LoadingBar.h"

#include "stage/extension/Scale9Sprite.h"
#include "stage/scene/Sprite.h"
#include "stage/ui/ImageRenderer.h"
#include "stage/ui/WidgetRenderers.h"

#include <cmath>
#include <new>

namespace stage::ui {

namespace {
using detail::kRendererTag;
constexpr int kLoadingBarZ = -1;
}  // namespace

ObjectFactory::TInfo LoadingBar::__Type("LoadingBar", &LoadingBar::createInstance);

LoadingBar::~LoadingBar() = default;

LoadingBar* LoadingBar::create() {
    auto* bar = new (std::nothrow) LoadingBar();
    if (bar && bar->Widget::init()) {
        bar->autorelease();
        return bar;
    }
    delete bar;
    return nullptr;
}

LoadingBar* LoadingBar::create(const std::string& textureName, float percentage) {
    LoadingBar* bar = create();
    if (!bar) return nullptr;
    // The image has to come first: setPercent is ignored while the length is 0. With an empty name
    // the bar therefore keeps its initial 100 percent.
    bar->loadTexture(textureName);
    bar->setPercent(percentage);
    return bar;
}

Ref* LoadingBar::createInstance() { return create(); }

void LoadingBar::initRenderer() {
    // A plain sprite, in line with _scale9Enabled starting as false; its left-middle anchor suits
    // the initial LEFT direction.
    _barRenderer = Sprite::create();
    addProtectedChild(_barRenderer, kLoadingBarZ, kRendererTag);
    _barRenderer->setAnchorPoint(Vec2(0, 0.5f));
}

// A loading bar built without init (a script's "new") has no renderer: the image
// operations then do nothing.
void LoadingBar::loadTexture(const std::string& name, TextureResType texType) {
    if (name.empty() || !_barRenderer) return;
    _renderBarTexType = texType;
    _textureFile = name;
    ImageRenderer::load(_barRenderer, _scale9Enabled, name, texType, _capInsets);
    // The image's full size, kept as the base for later crops and stretching.
    _barRendererTextureSize = _barRenderer->getContentSize();
    applyDirection();
    barRendererScaleChangedWithSize();
    updateContentSizeWithTextureSize(_barRendererTextureSize);
    // The fitting above ran before the content size was updated, so another one is requested for
    // the final size.
    _barRendererAdaptDirty = true;
}

void LoadingBar::applyDirection() {
    if (!_barRenderer) return;
    switch (_direction) {
        case Direction::LEFT:
            _barRenderer->setAnchorPoint(Vec2(0, 0.5f));
            if (!_scale9Enabled) static_cast<Sprite*>(_barRenderer)->setFlippedX(false);
            break;
        case Direction::RIGHT:
            // Anchored at its right edge, the image shrinks towards the right end as the
            // percentage falls. Only a plain sprite is mirrored.
            _barRenderer->setAnchorPoint(Vec2(1, 0.5f));
            if (!_scale9Enabled) static_cast<Sprite*>(_barRenderer)->setFlippedX(true);
            break;
    }
}

void LoadingBar::setDirection(Direction direction) {
    if (_direction == direction) return;
    _direction = direction;
    applyDirection();
    if (!_barRenderer) return;
    // Where the renderer sits until the next fitting is open; placing it as the fitting
    // does keeps the filled end in place at once.
    switch (_direction) {
        case Direction::LEFT: _barRenderer->setPosition(Vec2(0, _contentSize.height * 0.5f)); break;
        case Direction::RIGHT: _barRenderer->setPosition(Vec2(_totalLength, _contentSize.height * 0.5f)); break;
    }
}

void LoadingBar::setPercent(float percent) {
    if (!_barRenderer) return;
    // A refused value leaves both the stored percentage and the picture as they were.
    if (!std::isfinite(percent) || percent < 0 || percent > 100) return;
    if (!(_totalLength > 0)) return;
    _percent = percent;
    const float ratio = _percent / 100.0f;
    if (_scale9Enabled) {
        // Nine-slice works in bar length: 25 percent of a length of 200 gives a width of 50.
        static_cast<extension::Scale9Sprite*>(_barRenderer)
            ->setPreferredSize(Size(ratio * _totalLength, _contentSize.height));
    } else {
        // The crop is measured in the image's own width, not the bar's length: 25 percent of an
        // image 80 wide keeps 20, whatever length the bar is stretched to.
        ImageRenderer::cropWidth(static_cast<Sprite*>(_barRenderer), _barRendererTextureSize.width * ratio);
    }
}

// --- nine-slice

void LoadingBar::setScale9Enabled(bool enabled) {
    if (_scale9Enabled == enabled || !_barRenderer) return;
    // Changed before the new renderer is made and loaded, since create, load and the casts in
    // applyDirection and the fitting all go by this flag.
    _scale9Enabled = enabled;
    removeProtectedChild(_barRenderer, true);
    _barRenderer = ImageRenderer::create(_scale9Enabled);
    // Does nothing if no image was ever loaded; the new renderer then stays empty until
    // loadTexture is called.
    loadTexture(_textureFile, _renderBarTexType);
    addProtectedChild(_barRenderer, kLoadingBarZ, kRendererTag);
    ImageRenderer::switchSizeSetting(this, _scale9Enabled, &_prevIgnoreSize);
    // The replacement renderer has neither the insets nor the percentage of the old one, so both
    // are applied again.
    setCapInsets(_capInsets);
    setPercent(_percent);
}

void LoadingBar::setCapInsets(const Rect& capInsets) {
    _capInsets = capInsets;
    if (_scale9Enabled && _barRenderer) static_cast<extension::Scale9Sprite*>(_barRenderer)->setCapInsets(capInsets);
}

void LoadingBar::ignoreContentAdaptWithSize(bool ignore) {
    if (_scale9Enabled && ignore) return;
    Widget::ignoreContentAdaptWithSize(ignore);
    // Records the last accepted setting; setScale9Enabled hands it to switchSizeSetting.
    _prevIgnoreSize = ignore;
}

// --- fitting

void LoadingBar::onSizeChanged() {
    Widget::onSizeChanged();
    _barRendererAdaptDirty = true;
}

void LoadingBar::adaptRenderers() {
    if (!_barRendererAdaptDirty) return;
    barRendererScaleChangedWithSize();
    _barRendererAdaptDirty = false;
}

void LoadingBar::barRendererScaleChangedWithSize() {
    if (!_barRenderer) return;
    // While the custom size is ignored, a plain sprite shows at its natural scale and the image
    // width is the full length. With nine-slice on, this branch leaves length and renderer size
    // alone and only the position below is set.
    if (_ignoreSize) {
        if (!_scale9Enabled) {
            _totalLength = _barRendererTextureSize.width;
            _barRenderer->setScale(1.0f);
        }
    } else {
        _totalLength = _contentSize.width;
        if (_scale9Enabled) {
            // Sized with the percentage included, so a resize keeps the fill: a bar of 200 by 20
            // at 25 percent gives 50 by 20.
            static_cast<extension::Scale9Sprite*>(_barRenderer)
                ->setPreferredSize(Size(_percent / 100.0f * _totalLength, _contentSize.height));
        } else if (!ImageRenderer::stretch(_barRenderer, _barRendererTextureSize, _contentSize)) {
            // When stretch reports false, the renderer keeps its old position too.
            return;
        }
    }
    switch (_direction) {
        case Direction::LEFT: _barRenderer->setPosition(Vec2(0, _contentSize.height * 0.5f)); break;
        // With the anchor at the right edge, x is the full length: a fill of 50 on a bar of 200
        // spans 150 to 200.
        case Direction::RIGHT: _barRenderer->setPosition(Vec2(_totalLength, _contentSize.height * 0.5f)); break;
    }
}

// --- cloning

Widget* LoadingBar::createCloneInstance() { return LoadingBar::create(); }

void LoadingBar::copySpecialProperties(Widget* widget) {
    auto* model = dynamic_cast<LoadingBar*>(widget);
    if (!model) return;
    // The order matters: the saved size setting is in place before setScale9Enabled passes it on,
    // the renderer kind is settled before the image is loaded into it, and the image gives the bar
    // its length before setPercent needs one.
    _prevIgnoreSize = model->_prevIgnoreSize;
    setScale9Enabled(model->_scale9Enabled);
    loadTexture(model->_textureFile, model->_renderBarTexType);
    setCapInsets(model->_capInsets);
    setPercent(model->_percent);
    setDirection(model->_direction);
}

}  // namespace stage::ui
