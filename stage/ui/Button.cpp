#include "stage/ui/Button.h"

#include "stage/actions/Scale.h"
#include "stage/extension/Scale9Sprite.h"
#include "stage/platform/FileUtils.h"
#include "stage/scene/Sprite.h"
#include "stage/text/Label.h"
#include "stage/ui/ImageRenderer.h"
#include "stage/ui/Truncation.h"

#include <cmath>
#include <new>

namespace stage::ui {

namespace {

constexpr int kRendererZ = -2;
constexpr int kTitleZ = -1;
constexpr int kRendererTag = -1;
constexpr float kZoomDuration = 0.05f;
constexpr float kZoomOffset = 0.1f;

}  // namespace

ObjectFactory::TInfo Button::__Type("Button", &Button::createInstance);

Button::Button() { setTouchEnabled(true); }

Button::~Button() = default;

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
    loadTextures(normalImage, selectedImage, disableImage, texType);
    return true;
}

void Button::initRenderer() {
    _buttonNormalRenderer = Sprite::create();
    _buttonClickedRenderer = Sprite::create();
    _buttonDisableRenderer = Sprite::create();
    _titleRenderer = Label::create();
    _titleRenderer->setAnchorPoint(Vec2(0.5f, 0.5f));
    addProtectedChild(_buttonNormalRenderer, kRendererZ, kRendererTag);
    addProtectedChild(_buttonClickedRenderer, kRendererZ, kRendererTag);
    addProtectedChild(_buttonDisableRenderer, kRendererZ, kRendererTag);
    addProtectedChild(_titleRenderer, kTitleZ, kRendererTag);
}

// --- images

void Button::loadTextures(const std::string& normal, const std::string& selected, const std::string& disabled,
                          TextureResType texType) {
    loadTextureNormal(normal, texType);
    loadTexturePressed(selected, texType);
    loadTextureDisabled(disabled, texType);
}

void Button::loadTextureNormal(const std::string& normal, TextureResType texType) {
    loadState(State::NORMAL, normal, texType);
}

void Button::loadTexturePressed(const std::string& selected, TextureResType texType) {
    loadState(State::PRESSED, selected, texType);
}

void Button::loadTextureDisabled(const std::string& disabled, TextureResType texType) {
    loadState(State::DISABLED, disabled, texType);
}

void Button::loadState(State state, const std::string& name, TextureResType texType) {
    if (name.empty()) return;
    Node* renderer = nullptr;
    const Rect* capInsets = nullptr;
    Size* textureSize = nullptr;
    switch (state) {
        case State::NORMAL:
            _normalFileName = name;
            _normalTexType = texType;
            renderer = _buttonNormalRenderer;
            capInsets = &_capInsetsNormal;
            textureSize = &_normalTextureSize;
            break;
        case State::PRESSED:
            _clickedFileName = name;
            _pressedTexType = texType;
            renderer = _buttonClickedRenderer;
            capInsets = &_capInsetsPressed;
            textureSize = &_pressedTextureSize;
            break;
        case State::DISABLED:
            _disabledFileName = name;
            _disabledTexType = texType;
            renderer = _buttonDisableRenderer;
            capInsets = &_capInsetsDisabled;
            textureSize = &_disabledTextureSize;
            break;
    }
    ImageRenderer::load(renderer, _scale9Enabled, name, texType, *capInsets);
    *textureSize = renderer->getContentSize();
    updateFlippedX();
    updateFlippedY();
    switch (state) {
        case State::NORMAL:
            updateContentSizeWithTextureSize(_normalTextureSize);
            _normalTextureLoaded = true;
            _normalTextureAdaptDirty = true;
            break;
        case State::PRESSED:
            _pressedTextureLoaded = true;
            _pressedTextureAdaptDirty = true;
            break;
        case State::DISABLED:
            _disabledTextureLoaded = true;
            _disabledTextureAdaptDirty = true;
            break;
    }
}

void Button::setCapInsets(const Rect& capInsets) {
    setCapInsetsNormalRenderer(capInsets);
    setCapInsetsPressedRenderer(capInsets);
    setCapInsetsDisabledRenderer(capInsets);
}

void Button::setCapInsetsOf(Node* renderer, Rect* stored, const Rect& capInsets) {
    *stored = capInsets;
    if (_scale9Enabled) static_cast<extension::Scale9Sprite*>(renderer)->setCapInsets(capInsets);
}

void Button::setCapInsetsNormalRenderer(const Rect& capInsets) {
    setCapInsetsOf(_buttonNormalRenderer, &_capInsetsNormal, capInsets);
}

void Button::setCapInsetsPressedRenderer(const Rect& capInsets) {
    setCapInsetsOf(_buttonClickedRenderer, &_capInsetsPressed, capInsets);
}

void Button::setCapInsetsDisabledRenderer(const Rect& capInsets) {
    setCapInsetsOf(_buttonDisableRenderer, &_capInsetsDisabled, capInsets);
}

void Button::setScale9Enabled(bool enabled) {
    if (_scale9Enabled == enabled) return;
    // The unset style makes the setBright below show the state again.
    _brightStyle = BrightStyle::NONE;
    _scale9Enabled = enabled;
    removeProtectedChild(_buttonNormalRenderer, true);
    removeProtectedChild(_buttonClickedRenderer, true);
    removeProtectedChild(_buttonDisableRenderer, true);
    _buttonNormalRenderer = ImageRenderer::create(_scale9Enabled);
    _buttonClickedRenderer = ImageRenderer::create(_scale9Enabled);
    _buttonDisableRenderer = ImageRenderer::create(_scale9Enabled);
    loadTextureNormal(_normalFileName, _normalTexType);
    loadTexturePressed(_clickedFileName, _pressedTexType);
    loadTextureDisabled(_disabledFileName, _disabledTexType);
    addProtectedChild(_buttonNormalRenderer, kRendererZ, kRendererTag);
    addProtectedChild(_buttonClickedRenderer, kRendererZ, kRendererTag);
    addProtectedChild(_buttonDisableRenderer, kRendererZ, kRendererTag);
    if (_scale9Enabled) {
        const bool ignoreBefore = _ignoreSize;
        ignoreContentAdaptWithSize(false);
        _prevIgnoreSize = ignoreBefore;
    } else {
        ignoreContentAdaptWithSize(_prevIgnoreSize);
    }
    setCapInsetsNormalRenderer(_capInsetsNormal);
    setCapInsetsPressedRenderer(_capInsetsPressed);
    setCapInsetsDisabledRenderer(_capInsetsDisabled);
    setBright(_bright);
}

void Button::ignoreContentAdaptWithSize(bool ignore) {
    if (_scale9Enabled && ignore) return;
    Widget::ignoreContentAdaptWithSize(ignore);
    _prevIgnoreSize = ignore;
}

// --- press states

void Button::scaleAtOnce(Node* renderer, float scaleX, float scaleY) {
    renderer->stopAllActions();
    renderer->setScale(scaleX, scaleY);
}

void Button::onPressStateChangedToNormal() {
    _buttonNormalRenderer->setVisible(true);
    _buttonClickedRenderer->setVisible(false);
    _buttonDisableRenderer->setVisible(false);
    if (_pressedTextureLoaded) {
        if (_pressedActionEnabled) {
            _buttonNormalRenderer->stopAllActions();
            _buttonClickedRenderer->stopAllActions();
            _buttonNormalRenderer->runAction(ScaleTo::create(kZoomDuration, _normalScale.x, _normalScale.y));
            _buttonClickedRenderer->setScale(_pressedScale.x, _pressedScale.y);
        }
    } else if (_scale9Enabled) {
        for (Node* renderer : {_buttonNormalRenderer, _buttonClickedRenderer, _buttonDisableRenderer}) {
            renderer->setColor(getColor());
            renderer->setOpacity(getOpacity());
        }
    } else {
        scaleAtOnce(_buttonNormalRenderer, _normalScale.x, _normalScale.y);
    }
}

void Button::onPressStateChangedToPressed() {
    if (_pressedTextureLoaded) {
        _buttonNormalRenderer->setVisible(false);
        _buttonClickedRenderer->setVisible(true);
        _buttonDisableRenderer->setVisible(false);
        if (_pressedActionEnabled) {
            _buttonNormalRenderer->stopAllActions();
            _buttonClickedRenderer->stopAllActions();
            _buttonClickedRenderer->runAction(
                ScaleTo::create(kZoomDuration, _pressedScale.x + kZoomOffset, _pressedScale.y + kZoomOffset));
            _buttonNormalRenderer->setScale(_pressedScale.x + kZoomOffset, _pressedScale.y + kZoomOffset);
        }
    } else {
        _buttonNormalRenderer->setVisible(true);
        _buttonClickedRenderer->setVisible(true);
        _buttonDisableRenderer->setVisible(false);
        if (_scale9Enabled) {
            _buttonNormalRenderer->setColor(Color3B::GRAY);
        } else {
            scaleAtOnce(_buttonNormalRenderer, _normalScale.x + kZoomOffset, _normalScale.y + kZoomOffset);
        }
    }
}

void Button::onPressStateChangedToDisabled() {
    _buttonNormalRenderer->setVisible(false);
    _buttonClickedRenderer->setVisible(false);
    _buttonDisableRenderer->setVisible(true);
    _buttonNormalRenderer->setScale(_normalScale.x, _normalScale.y);
    _buttonClickedRenderer->setScale(_pressedScale.x, _pressedScale.y);
}

Node* Button::getVirtualRenderer() {
    if (!_bright) return _buttonDisableRenderer;
    switch (_brightStyle) {
        case BrightStyle::NORMAL: return _buttonNormalRenderer;
        case BrightStyle::HIGHLIGHT: return _buttonClickedRenderer;
        default: return nullptr;
    }
}

// --- fitting

void Button::onSizeChanged() {
    Widget::onSizeChanged();
    if (_titleRenderer) _titleRenderer->setPosition(ImageRenderer::centreOf(_contentSize));
    _normalTextureAdaptDirty = true;
    _pressedTextureAdaptDirty = true;
    _disabledTextureAdaptDirty = true;
}

void Button::adaptRenderers() {
    if (_normalTextureAdaptDirty) {
        adaptRenderer(_buttonNormalRenderer, _normalTextureSize, &_normalScale);
        _normalTextureAdaptDirty = false;
    }
    if (_pressedTextureAdaptDirty) {
        adaptRenderer(_buttonClickedRenderer, _pressedTextureSize, &_pressedScale);
        _pressedTextureAdaptDirty = false;
    }
    if (_disabledTextureAdaptDirty) {
        adaptRenderer(_buttonDisableRenderer, _disabledTextureSize, nullptr);
        _disabledTextureAdaptDirty = false;
    }
}

void Button::adaptRenderer(Node* renderer, const Size& textureSize, Vec2* storedScale) {
    if (!_scale9Enabled) {
        Vec2 scale;
        if (ImageRenderer::fit(renderer, textureSize, _contentSize, _ignoreSize, &scale) && storedScale)
            *storedScale = scale;
        return;
    }
    if (!_ignoreSize) {
        static_cast<extension::Scale9Sprite*>(renderer)->setPreferredSize(_contentSize);
        if (storedScale) *storedScale = Vec2(1.0f, 1.0f);
    }
    renderer->setPosition(ImageRenderer::centreOf(_contentSize));
}

// --- title

void Button::setTitleText(const std::string& text) { _titleRenderer->setString(text); }

const std::string& Button::getTitleText() const { return _titleRenderer->getString(); }

void Button::setTitleColor(const Color3B& color) { _titleRenderer->setColor(color); }

const Color3B& Button::getTitleColor() const { return _titleRenderer->getColor(); }

void Button::setTitleFontSize(float size) {
    // A size that is not a number is no size: ignored. One beyond the range of an int is
    // brought to its end, so the label's own conversions stay defined.
    if (std::isnan(size)) return;
    size = clampToIntRange(size);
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
    if (FileUtils::getInstance()->isFileExist(fontName)) {
        TTFConfig config = _titleRenderer->getTTFConfig();
        config.fontFilePath = fontName;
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
    _titleRenderer->setScaleX(titleScale);
    for (Node* renderer : {_buttonNormalRenderer, _buttonClickedRenderer, _buttonDisableRenderer})
        ImageRenderer::setFlippedX(renderer, _scale9Enabled, _flippedX);
}

void Button::updateFlippedY() {
    const float titleScale = _flippedY ? -1.0f : 1.0f;
    _titleRenderer->setScaleY(titleScale);
    for (Node* renderer : {_buttonNormalRenderer, _buttonClickedRenderer, _buttonDisableRenderer})
        ImageRenderer::setFlippedY(renderer, _scale9Enabled, _flippedY);
}

// --- cloning

Widget* Button::createCloneInstance() { return Button::create(); }

void Button::copySpecialProperties(Widget* widget) {
    auto* model = dynamic_cast<Button*>(widget);
    if (!model) return;
    _prevIgnoreSize = model->_prevIgnoreSize;
    setScale9Enabled(model->_scale9Enabled);
    // Switching nine-slice on above stored the clone's current setting (already the
    // model's nine-slice one) as the earlier one: take the model's again.
    _prevIgnoreSize = model->_prevIgnoreSize;
    loadTextureNormal(model->_normalFileName, model->_normalTexType);
    loadTexturePressed(model->_clickedFileName, model->_pressedTexType);
    loadTextureDisabled(model->_disabledFileName, model->_disabledTexType);
    setCapInsetsNormalRenderer(model->_capInsetsNormal);
    setCapInsetsPressedRenderer(model->_capInsetsPressed);
    setCapInsetsDisabledRenderer(model->_capInsetsDisabled);
    setTitleText(model->getTitleText());
    setTitleFontName(model->_titleFontName);
    setTitleFontSize(static_cast<float>(model->_titleFontSize));
    setTitleColor(model->getTitleColor());
    setPressedActionEnabled(model->_pressedActionEnabled);
}

}  // namespace stage::ui
