/*
 * Builds and drives a push button by keeping three StateImage records in step with one set of
 * flags. The loaders funnel into loadImage, which records the name, fills the renderer and marks
 * it dirty; adaptRenderers later fits the dirty images and stores the scale that the press-state
 * handlers use as their resting point. The nine-slice flag decides which kind of renderer the
 * records hold, and casts rely on it, so flag and renderers must change together. Renderers and
 * title label come from initRenderer, and a button without them ignores loads and press states.
 */
#include "stage/ui/Button.h"

#include "stage/actions/Scale.h"
#include "stage/extension/Scale9Sprite.h"
#include "stage/platform/FileUtils.h"
#include "stage/scene/Sprite.h"
#include "stage/text/Label.h"
#include "stage/ui/ImageRenderer.h"
#include "stage/ui/Truncation.h"
#include "stage/ui/WidgetRenderers.h"

#include <cmath>
#include <new>

namespace stage::ui {

namespace {
using detail::kRendererTag;

// The title has the higher z of the two, so it is drawn over whichever state image is visible.
constexpr int kButtonRendererZ = -2;
constexpr int kButtonTitleZ = -1;
// Seconds for the zoom in and for the zoom back.
constexpr float kZoomDuration = 0.05f;
// Added to the fitted scale, not multiplied: an image fitted at 0.5 zooms to 0.6, one fitted at
// 2.0 to 2.1.
constexpr float kZoomOffset = 0.1f;

}  // namespace

// Pairs the type name with the creator, so the object factory can make a button from the string
// alone.
ObjectFactory::TInfo Button::__Type("Button", &Button::createInstance);

// Set here and not in init, so a button made with a plain "new" has touch enabled as well.
Button::Button() { setTouchEnabled(true); }

Button::~Button() = default;

// Ownership passes to the autorelease pool only after init succeeds. A failed button is still
// owned here and is deleted; deleting the null left by a failed allocation does nothing.
Button* Button::create() {
    auto* button = new (std::nothrow) Button();
    if (button && button->init()) {
        button->autorelease();
        return button;
    }
    delete button;
    return nullptr;
}

Button* Button::create(const std::string& normalImage, const std::string& selectedImage,
                       const std::string& disableImage, TextureResType texType) {
    auto* button = new (std::nothrow) Button();
    if (button && button->init(normalImage, selectedImage, disableImage, texType)) {
        button->autorelease();
        return button;
    }
    delete button;
    return nullptr;
}

Ref* Button::createInstance() { return Button::create(); }

bool Button::init() { return Widget::init(); }

bool Button::init(const std::string& normalImage, const std::string& selectedImage,
                  const std::string& disableImage, TextureResType texType) {
    if (!Widget::init()) return false;
    // Must follow Widget::init, because loadImage ignores an image that has no renderer yet.
    loadTextures(normalImage, selectedImage, disableImage, texType);
    return true;
}

// Fills the renderer pointers that the rest of the class tests for null. The normal renderer
// stands for all three in those tests, so the three must be created together.
void Button::initRenderer() {
    for (StateImage* image : {&_normal, &_pressed, &_disabled}) {
        image->renderer = Sprite::create();
        addProtectedChild(image->renderer, kButtonRendererZ, kRendererTag);
    }
    _titleRenderer = Label::create();
    _titleRenderer->setAnchorPoint(Vec2(0.5f, 0.5f));
    addProtectedChild(_titleRenderer, kButtonTitleZ, kRendererTag);
}

// --- images

void Button::loadTextures(const std::string& normal, const std::string& selected, const std::string& disabled,
                          TextureResType texType) {
    loadTextureNormal(normal, texType);
    loadTexturePressed(selected, texType);
    loadTextureDisabled(disabled, texType);
}

void Button::loadTextureNormal(const std::string& normal, TextureResType texType) {
    loadImage(_normal, normal, texType);
}

void Button::loadTexturePressed(const std::string& selected, TextureResType texType) {
    loadImage(_pressed, selected, texType);
}

void Button::loadTextureDisabled(const std::string& disabled, TextureResType texType) {
    loadImage(_disabled, disabled, texType);
}

// Shared path of all image loads. An empty name returns before anything is touched, so the
// previous picture, name and loaded flag stay as they were; nothing here ever unloads an image.
void Button::loadImage(StateImage& image, const std::string& name, TextureResType texType) {
    if (name.empty() || !image.renderer) return;
    // During a nine-slice switch name refers to this same string; assigning a string to itself
    // leaves it intact.
    image.fileName = name;
    image.texType = texType;
    ImageRenderer::load(image.renderer, _scale9Enabled, name, texType, image.capInsets);
    image.textureSize = image.renderer->getContentSize();
    // The flips are applied again after each load, and they cover all three renderers and the
    // title, not only the image just loaded.
    updateFlippedX();
    updateFlippedY();
    // Only the normal image sizes the button.
    if (&image == &_normal) updateContentSizeWithTextureSize(_normal.textureSize);
    // Set once and never cleared. For the pressed image this flag chooses between showing it and
    // altering the normal image instead.
    image.loaded = true;
    image.adaptDirty = true;
}

void Button::setCapInsets(const Rect& capInsets) {
    setCapInsetsNormalRenderer(capInsets);
    setCapInsetsPressedRenderer(capInsets);
    setCapInsetsDisabledRenderer(capInsets);
}

// The insets are kept even while nine-slice is off, so a later switch can apply them. The cast is
// valid only because a set flag means the renderer was created as a Scale9Sprite.
void Button::setCapInsetsOf(StateImage& image, const Rect& capInsets) {
    image.capInsets = capInsets;
    if (_scale9Enabled && image.renderer) static_cast<extension::Scale9Sprite*>(image.renderer)->setCapInsets(capInsets);
}

void Button::setCapInsetsNormalRenderer(const Rect& capInsets) { setCapInsetsOf(_normal, capInsets); }

void Button::setCapInsetsPressedRenderer(const Rect& capInsets) { setCapInsetsOf(_pressed, capInsets); }

void Button::setCapInsetsDisabledRenderer(const Rect& capInsets) { setCapInsetsOf(_disabled, capInsets); }

// Swaps the kind of all three renderers. The order matters: set the flag, replace every renderer,
// load the stored files, add the children, then settle size, insets and visible state. Without
// renderers, or with the flag unchanged, nothing happens.
void Button::setScale9Enabled(bool enabled) {
    if (_scale9Enabled == enabled || !_normal.renderer) return;
    // The unset style makes the setBright below show the state again.
    _brightStyle = BrightStyle::NONE;
    _scale9Enabled = enabled;
    // All three are of the new kind before any is loaded: a load flips all three.
    for (StateImage* image : {&_normal, &_pressed, &_disabled}) {
        // The old renderer is removed before its pointer is overwritten, as the record holds the
        // only pointer this class has to it.
        removeProtectedChild(image->renderer, true);
        image->renderer = ImageRenderer::create(_scale9Enabled);
    }
    for (StateImage* image : {&_normal, &_pressed, &_disabled}) loadImage(*image, image->fileName, image->texType);
    for (StateImage* image : {&_normal, &_pressed, &_disabled})
        addProtectedChild(image->renderer, kButtonRendererZ, kRendererTag);
    ImageRenderer::switchSizeSetting(this, _scale9Enabled, &_prevIgnoreSize);
    // loadImage skipped any image without a file name, so the stored insets of such an image reach
    // its new renderer only through these calls.
    setCapInsetsNormalRenderer(_normal.capInsets);
    setCapInsetsPressedRenderer(_pressed.capInsets);
    setCapInsetsDisabledRenderer(_disabled.capInsets);
    setBright(_bright);
}

void Button::ignoreContentAdaptWithSize(bool ignore) {
    if (_scale9Enabled && ignore) return;
    Widget::ignoreContentAdaptWithSize(ignore);
    // Records the explicit request as the setting that a nine-slice switch works with. A dropped
    // request returns earlier and so leaves the record alone.
    _prevIgnoreSize = ignore;
}

// --- press states

void Button::scaleAtOnce(Node* renderer, float scaleX, float scaleY) {
    renderer->stopAllActions();
    renderer->setScale(scaleX, scaleY);
}

// Undoes what the pressed state did, by the same three cases: a zoom when a pressed image is
// loaded, a grey tint for nine-slice without one, an enlarged normal image otherwise.
void Button::onPressStateChangedToNormal() {
    if (!_normal.renderer) return;
    _normal.renderer->setVisible(true);
    _pressed.renderer->setVisible(false);
    _disabled.renderer->setVisible(false);
    if (_pressed.loaded) {
        if (_pressedActionEnabled) {
            _normal.renderer->stopAllActions();
            _pressed.renderer->stopAllActions();
            // The press left the normal image at the zoomed scale, so it shrinks from there: with
            // both images fitted at 1.0 it runs from 1.1 to 1.0. The pressed image is hidden by
            // now and can snap back.
            _normal.renderer->runAction(ScaleTo::create(kZoomDuration, _normal.scale.x, _normal.scale.y));
            _pressed.renderer->setScale(_pressed.scale.x, _pressed.scale.y);
        }
    } else if (_scale9Enabled) {
        for (Node* renderer : {_normal.renderer, _pressed.renderer, _disabled.renderer}) {
            // Replaces the grey of the pressed state with the widget's own colour and opacity.
            renderer->setColor(getColor());
            renderer->setOpacity(getOpacity());
        }
    } else {
        scaleAtOnce(_normal.renderer, _normal.scale.x, _normal.scale.y);
    }
}

void Button::onPressStateChangedToPressed() {
    if (!_normal.renderer) return;
    if (_pressed.loaded) {
        _normal.renderer->setVisible(false);
        _pressed.renderer->setVisible(true);
        _disabled.renderer->setVisible(false);
        if (_pressedActionEnabled) {
            // Stops a zoom still running from a quick earlier tap, which would otherwise go on
            // changing the scale against the new one.
            _normal.renderer->stopAllActions();
            _pressed.renderer->stopAllActions();
            _pressed.renderer->runAction(
                ScaleTo::create(kZoomDuration, _pressed.scale.x + kZoomOffset, _pressed.scale.y + kZoomOffset));
            // The hidden normal image takes the final zoomed scale at once, so that the release
            // animation starts at the size the pressed image grew to.
            _normal.renderer->setScale(_pressed.scale.x + kZoomOffset, _pressed.scale.y + kZoomOffset);
        }
    } else {
        // With no pressed image loaded the normal one stays visible and carries the feedback
        // itself.
        _normal.renderer->setVisible(true);
        _pressed.renderer->setVisible(true);
        _disabled.renderer->setVisible(false);
        if (_scale9Enabled) {
            _normal.renderer->setColor(Color3B::GRAY);
        } else {
            scaleAtOnce(_normal.renderer, _normal.scale.x + kZoomOffset, _normal.scale.y + kZoomOffset);
        }
    }
}

// Does not look at the loaded flag: the normal image is hidden even if no disabled image was ever
// loaded.
void Button::onPressStateChangedToDisabled() {
    if (!_normal.renderer) return;
    _normal.renderer->setVisible(false);
    _pressed.renderer->setVisible(false);
    _disabled.renderer->setVisible(true);
    _normal.renderer->setScale(_normal.scale.x, _normal.scale.y);
    _pressed.renderer->setScale(_pressed.scale.x, _pressed.scale.y);
}

Node* Button::getVirtualRenderer() {
    if (!_bright) return _disabled.renderer;
    switch (_brightStyle) {
        case BrightStyle::NORMAL: return _normal.renderer;
        case BrightStyle::HIGHLIGHT: return _pressed.renderer;
        default: return nullptr;
    }
}

// --- fitting

void Button::onSizeChanged() {
    Widget::onSizeChanged();
    if (_titleRenderer) _titleRenderer->setPosition(ImageRenderer::centreOf(_contentSize));
    _normal.adaptDirty = true;
    _pressed.adaptDirty = true;
    _disabled.adaptDirty = true;
}

void Button::adaptRenderers() {
    for (StateImage* image : {&_normal, &_pressed, &_disabled}) {
        if (!image->adaptDirty) continue;
        adaptImage(*image);
        image->adaptDirty = false;
    }
}

void Button::adaptImage(StateImage& image) {
    if (!image.renderer) return;
    if (!_scale9Enabled) {
        // Writes the resulting scale into the record, from where the press-state handlers read it.
        ImageRenderer::fit(image.renderer, image.textureSize, _contentSize, _ignoreSize, &image.scale);
        return;
    }
    if (!_ignoreSize) {
        static_cast<extension::Scale9Sprite*>(image.renderer)->setPreferredSize(_contentSize);
        // A nine-slice sprite reaches the button's size through its preferred size, so its resting
        // scale is 1 and a press zooms from there.
        image.scale = Vec2(1.0f, 1.0f);
    }
    image.renderer->setPosition(ImageRenderer::centreOf(_contentSize));
}

// --- title

// A button built without init (a script's "new") has no title label: the title
// operations then do nothing and read as empty.
void Button::setTitleText(const std::string& text) {
    if (_titleRenderer) _titleRenderer->setString(text);
}

const std::string& Button::getTitleText() const {
    // The getter returns a reference, so the empty result needs a string that outlives the call.
    static const std::string kNoTitle;
    return _titleRenderer ? _titleRenderer->getString() : kNoTitle;
}

void Button::setTitleColor(const Color3B& color) {
    if (_titleRenderer) _titleRenderer->setColor(color);
}

const Color3B& Button::getTitleColor() const { return _titleRenderer ? _titleRenderer->getColor() : Color3B::WHITE; }

void Button::setTitleFontSize(float size) {
    // A size that is not a number is no size: ignored. One beyond the range of an int is
    // brought to its end, so the label's own conversions stay defined.
    if (std::isnan(size) || !_titleRenderer) return;
    size = clampToIntRange(size);
    // TrueType labels take the whole number, system fonts the unrounded size: 12.7 gives 12 in the
    // first case and 12.7 in the second, while the stored size is 12 in both.
    const int whole = truncateToInt(size);
    if (_type == 1) {
        TTFConfig config = _titleRenderer->getTTFConfig();
        config.fontSize = whole;
        _titleRenderer->setTTFConfig(config);
    } else {
        _titleRenderer->setSystemFontSize(size);
    }
    _titleFontSize = whole;
}

void Button::setTitleFontName(const std::string& fontName) {
    if (!_titleRenderer) return;
    if (FileUtils::getInstance()->isFileExist(fontName)) {
        TTFConfig config = _titleRenderer->getTTFConfig();
        config.fontFilePath = fontName;
        // Sizes set while a system font was in use never reached the TrueType configuration, so
        // the stored size is put in here.
        config.fontSize = _titleFontSize;
        _titleRenderer->setTTFConfig(config);
        _type = 1;
    } else {
        _titleRenderer->setSystemFontName(fontName);
        _type = 0;
    }
    _titleFontName = fontName;
}

// --- flips

void Button::updateFlippedX() {
    const float titleScale = _flippedX ? -1.0f : 1.0f;
    if (_titleRenderer) _titleRenderer->setScaleX(titleScale);
    for (Node* renderer : {_normal.renderer, _pressed.renderer, _disabled.renderer})
        ImageRenderer::setFlippedX(renderer, _scale9Enabled, _flippedX);
}

void Button::updateFlippedY() {
    const float titleScale = _flippedY ? -1.0f : 1.0f;
    if (_titleRenderer) _titleRenderer->setScaleY(titleScale);
    for (Node* renderer : {_normal.renderer, _pressed.renderer, _disabled.renderer})
        ImageRenderer::setFlippedY(renderer, _scale9Enabled, _flippedY);
}

// --- cloning

Widget* Button::createCloneInstance() { return Button::create(); }

// Nine-slice is switched first, so the images load straight into renderers of the right kind. A
// widget that is not a Button copies nothing.
void Button::copySpecialProperties(Widget* widget) {
    auto* model = dynamic_cast<Button*>(widget);
    if (!model) return;
    _prevIgnoreSize = model->_prevIgnoreSize;
    setScale9Enabled(model->_scale9Enabled);
    // Switching nine-slice on above stored the clone's current setting (already the
    // model's nine-slice one) as the earlier one: take the model's again.
    _prevIgnoreSize = model->_prevIgnoreSize;
    // Names the model never loaded are empty and are skipped, leaving those images of the clone
    // unloaded.
    loadTextureNormal(model->_normal.fileName, model->_normal.texType);
    loadTexturePressed(model->_pressed.fileName, model->_pressed.texType);
    loadTextureDisabled(model->_disabled.fileName, model->_disabled.texType);
    setCapInsetsNormalRenderer(model->_normal.capInsets);
    setCapInsetsPressedRenderer(model->_pressed.capInsets);
    setCapInsetsDisabledRenderer(model->_disabled.capInsets);
    setTitleText(model->getTitleText());
    // The name goes before the size, because it decides between TrueType and system font and so
    // which path the size takes.
    setTitleFontName(model->_titleFontName);
    setTitleFontSize(static_cast<float>(model->_titleFontSize));
    setTitleColor(model->getTitleColor());
    setPressedActionEnabled(model->_pressedActionEnabled);
}

}  // namespace stage::ui
