/*
 * Describes one image within a texture, keeping its geometry in points and in pixels. The creators
 * funnel into initWithTexture, which takes pixels and derives the points from the director's
 * content scale; the short creators take points and convert them first. A frame holds a texture,
 * or just a file name that getTexture looks up in the texture cache when asked. The scale is read
 * at each conversion, so stored values do not follow a later change of scale.
 */
#include "stage/scene/SpriteFrame.h"

#include "stage/renderer/DirectorLink.h"
#include "stage/renderer/RendererServices.h"
#include "stage/renderer/Texture2D.h"
#include "stage/renderer/TextureCache.h"

namespace stage {

namespace {


// At a scale of 2, a rectangle at (10, 20) of size 30 x 40 becomes (20, 40) of size 60 x 80;
// toPoints reverses this and needs a scale other than 0.
Rect toPixels(const Rect& r) {
    const float s = getDirectorLink().contentScaleFactor();
    return Rect(r.origin.x * s, r.origin.y * s, r.size.width * s, r.size.height * s);
}

Rect toPoints(const Rect& r) {
    const float s = getDirectorLink().contentScaleFactor();
    return Rect(r.origin.x / s, r.origin.y / s, r.size.width / s, r.size.height / s);
}

}  // namespace

SpriteFrame* SpriteFrame::create(const std::string& filename, const Rect& rect) {
    auto* frame = new SpriteFrame();
    const Rect pixels = toPixels(rect);
    frame->initWithTextureFilename(filename, pixels, false, Vec2::ZERO, pixels.size);
    frame->autorelease();
    return frame;
}

SpriteFrame* SpriteFrame::create(const std::string& filename, const Rect& rect, bool rotated, const Vec2& offset,
                                 const Size& originalSize) {
    auto* frame = new SpriteFrame();
    frame->initWithTextureFilename(filename, rect, rotated, offset, originalSize);
    frame->autorelease();
    return frame;
}

SpriteFrame* SpriteFrame::createWithTexture(Texture2D* texture, const Rect& rect) {
    auto* frame = new SpriteFrame();
    const Rect pixels = toPixels(rect);
    frame->initWithTexture(texture, pixels, false, Vec2::ZERO, pixels.size);
    frame->autorelease();
    return frame;
}

SpriteFrame* SpriteFrame::createWithTexture(Texture2D* texture, const Rect& rect, bool rotated, const Vec2& offset,
                                            const Size& originalSize) {
    auto* frame = new SpriteFrame();
    frame->initWithTexture(texture, rect, rotated, offset, originalSize);
    frame->autorelease();
    return frame;
}

SpriteFrame::~SpriteFrame() {
    if (_texture != nullptr) _texture->release();
}

bool SpriteFrame::initWithTexture(Texture2D* texture, const Rect& rect, bool rotated, const Vec2& offset,
                                  const Size& originalSize) {
    // The file name is left untouched, which initWithTextureFilename relies on.
    setTexture(texture);
    const float s = getDirectorLink().contentScaleFactor();
    _rectInPixels = rect;
    _rect = toPoints(rect);
    _offsetInPixels = offset;
    // At a scale of 2, a pixel offset of (8, 6) is stored as (4, 3) points.
    _offset = Vec2(offset.x / s, offset.y / s);
    _originalSizeInPixels = originalSize;
    _originalSize = Size(originalSize.width / s, originalSize.height / s);
    _rotated = rotated;
    return true;
}

bool SpriteFrame::initWithTextureFilename(const std::string& filename, const Rect& rect, bool rotated,
                                          const Vec2& offset, const Size& originalSize) {
    // Drops an earlier texture, as getTexture would prefer it to the new name. Nothing is loaded
    // here.
    setTexture(nullptr);
    _textureFilename = filename;
    return initWithTexture(nullptr, rect, rotated, offset, originalSize);
}

void SpriteFrame::setRect(const Rect& rect) {
    _rect = rect;
    _rectInPixels = toPixels(rect);
}

void SpriteFrame::setRectInPixels(const Rect& rectInPixels) {
    _rectInPixels = rectInPixels;
    _rect = toPoints(rectInPixels);
}

void SpriteFrame::setOffset(const Vec2& offset) {
    const float s = getDirectorLink().contentScaleFactor();
    _offset = offset;
    _offsetInPixels = Vec2(offset.x * s, offset.y * s);
}

void SpriteFrame::setOffsetInPixels(const Vec2& offsetInPixels) {
    const float s = getDirectorLink().contentScaleFactor();
    _offsetInPixels = offsetInPixels;
    _offset = Vec2(offsetInPixels.x / s, offsetInPixels.y / s);
}

Texture2D* SpriteFrame::getTexture() {
    if (_texture != nullptr) return _texture;
    if (!_textureFilename.empty()) {
        // The result is not stored in _texture, so each call asks the cache again, and a caller
        // that keeps the texture must retain it.
        if (TextureCache* cache = currentTextureCache()) return cache->addImage(_textureFilename);
    }
    return nullptr;
}

void SpriteFrame::setTexture(Texture2D* texture) {
    if (_texture == texture) return;
    // Retaining first keeps the new texture alive even if releasing the old one frees other
    // objects.
    if (texture != nullptr) texture->retain();
    if (_texture != nullptr) _texture->release();
    _texture = texture;
}

SpriteFrame* SpriteFrame::clone() const {
    auto* copy = new SpriteFrame();
    // Pixel values are copied and the points derived anew at the current scale.
    copy->initWithTextureFilename(_textureFilename, _rectInPixels, _rotated, _offsetInPixels, _originalSizeInPixels);
    // Must follow the init, which clears the texture. The copy then shares this frame's texture
    // with a reference of its own, or has none and falls back to the file name.
    copy->setTexture(_texture);
    copy->autorelease();
    return copy;
}

}  // namespace stage
