/*
 * Shows an image through a renderer that is either a plain sprite or a nine-slice sprite. Loading
 * stores the name and type, fills the renderer, updates the widget's size and marks the fit as out
 * of date; adaptRenderers later does the fitting once. Switching nine-slice swaps the renderer and
 * loads the stored image into the new one. The size setting from before nine-slice is kept aside
 * so that it can be given back.
 */
#include "stage/ui/ImageView.h"

#include "stage/extension/Scale9Sprite.h"
#include "stage/scene/Sprite.h"
#include "stage/ui/ImageRenderer.h"
#include "stage/ui/WidgetRenderers.h"

#include <new>

namespace stage::ui {

namespace {
using detail::kRendererZ;
using detail::kRendererTag;


}  // namespace

ObjectFactory::TInfo ImageView::__Type("ImageView", &ImageView::createInstance);

ImageView::~ImageView() = default;

ImageView* ImageView::create() {
    auto* view = new (std::nothrow) ImageView();
    if (view && view->init()) {
        view->autorelease();
        return view;
    }
    delete view;
    return nullptr;
}

ImageView* ImageView::create(const std::string& imageFileName, TextureResType texType) {
    auto* view = new (std::nothrow) ImageView();
    if (view && view->init(imageFileName, texType)) {
        view->autorelease();
        return view;
    }
    delete view;
    return nullptr;
}

Ref* ImageView::createInstance() { return ImageView::create(); }

bool ImageView::init() {
    if (!Widget::init()) return false;
    _imageTexType = TextureResType::LOCAL;
    return true;
}

bool ImageView::init(const std::string& imageFileName, TextureResType texType) {
    if (!Widget::init()) return false;
    // Has to follow Widget::init, because loading does nothing while there is no renderer.
    loadTexture(imageFileName, texType);
    return true;
}

void ImageView::initRenderer() {
    _imageRenderer = Sprite::create();
    addProtectedChild(_imageRenderer, kRendererZ, kRendererTag);
}

// An image view built without init (a script's "new") has no renderer: the image
// operations then do nothing.
void ImageView::loadTexture(const std::string& fileName, TextureResType texType) {
    if (fileName.empty() || !_imageRenderer) return;
    _textureFile = fileName;
    _imageTexType = texType;
    ImageRenderer::load(_imageRenderer, _scale9Enabled, fileName, texType, _capInsets);
    _imageTextureSize = _imageRenderer->getContentSize();
    // The flips are applied again because the renderer may be a new one, made by setScale9Enabled,
    // that knows nothing of the widget's flip flags.
    updateFlippedX();
    updateFlippedY();
    updateContentSizeWithTextureSize(_imageTextureSize);
    _imageRendererAdaptDirty = true;
}

void ImageView::setTextureRect(const Rect& rect) {
    if (_scale9Enabled || !_imageRenderer) return;
    static_cast<Sprite*>(_imageRenderer)->setTextureRect(rect);
}

void ImageView::setScale9Enabled(bool enabled) {
    if (_scale9Enabled == enabled || !_imageRenderer) return;
    // Set before the rest, since loadTexture, switchSizeSetting and setCapInsets all act on the
    // new state.
    _scale9Enabled = enabled;
    removeProtectedChild(_imageRenderer, true);
    _imageRenderer = ImageRenderer::create(_scale9Enabled);
    // Loads into the new renderer under the stored name; with no image stored yet this returns at
    // once and the renderer stays blank.
    loadTexture(_textureFile, _imageTexType);
    addProtectedChild(_imageRenderer, kRendererZ, kRendererTag);
    ImageRenderer::switchSizeSetting(this, _scale9Enabled, &_prevIgnoreSize);
    setCapInsets(_capInsets);
}

void ImageView::ignoreContentAdaptWithSize(bool ignore) {
    // Returning here also leaves _prevIgnoreSize alone, so the setting from before nine-slice
    // survives the dropped request.
    if (_scale9Enabled && ignore) return;
    Widget::ignoreContentAdaptWithSize(ignore);
    _prevIgnoreSize = ignore;
}

void ImageView::setCapInsets(const Rect& capInsets) {
    _capInsets = capInsets;
    // With nine-slice off the insets are only stored; loadTexture and setScale9Enabled hand them
    // to a nine-slice renderer later.
    if (_scale9Enabled && _imageRenderer) static_cast<extension::Scale9Sprite*>(_imageRenderer)->setCapInsets(capInsets);
}

void ImageView::onSizeChanged() {
    Widget::onSizeChanged();
    _imageRendererAdaptDirty = true;
}

void ImageView::adaptRenderers() {
    if (!_imageRendererAdaptDirty || !_imageRenderer) return;
    _imageRendererAdaptDirty = false;
    if (!_scale9Enabled) {
        // Uses the renderer's present size and not _imageTextureSize, which setTextureRect leaves
        // as it was.
        ImageRenderer::fit(_imageRenderer, _imageRenderer->getContentSize(), _contentSize, _ignoreSize, nullptr);
        return;
    }
    // Nine-slice is resized through its preferred size and not through a scale, so the scale of -1
    // that marks a flip stays in place.
    if (!_ignoreSize) static_cast<extension::Scale9Sprite*>(_imageRenderer)->setPreferredSize(_contentSize);
    _imageRenderer->setPosition(ImageRenderer::centreOf(_contentSize));
}

void ImageView::updateFlippedX() { ImageRenderer::setFlippedX(_imageRenderer, _scale9Enabled, _flippedX); }

void ImageView::updateFlippedY() { ImageRenderer::setFlippedY(_imageRenderer, _scale9Enabled, _flippedY); }

Widget* ImageView::createCloneInstance() { return ImageView::create(); }

void ImageView::copySpecialProperties(Widget* widget) {
    auto* model = dynamic_cast<ImageView*>(widget);
    if (!model) return;
    // Needed before the call below: if that call switches nine-slice off, this is the setting it
    // gives back.
    _prevIgnoreSize = model->_prevIgnoreSize;
    setScale9Enabled(model->_scale9Enabled);
    // Switching nine-slice on above stored the clone's current setting (already the
    // model's nine-slice one) as the earlier one: take the model's again.
    _prevIgnoreSize = model->_prevIgnoreSize;
    // Follows the nine-slice switch so that the image ends up in the renderer kind the model uses.
    loadTexture(model->_textureFile, model->_imageTexType);
    setCapInsets(model->_capInsets);
}

}  // namespace stage::ui
