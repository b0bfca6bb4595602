/*
 * Builds and lays out a node that shows one texture region at any size by cutting it into nine
 * child sprites. The create functions run an init function on a new object, and the image inits
 * lead through initWithBatchNode to updateWithBatchNode, which records the region, settles the
 * insets and has createParts make the sprites. Changing the frame or the insets runs that same
 * rebuild again. A size change only sets a dirty flag, and the next visit positions and scales the
 * parts before drawing. The region and insets of the last rebuild are the shared state, so the
 * region has to be known before single insets can be turned into a rectangle.
 */
#include "stage/extension/Scale9Sprite.h"

#include "stage/foundation/Log.h"
#include "stage/foundation/Macros.h"
#include "stage/foundation/math/AffineTransform.h"
#include "stage/renderer/Texture2D.h"
#include "stage/renderer/TextureAtlas.h"
#include "stage/scene/Sprite.h"
#include "stage/scene/SpriteBatchNode.h"
#include "stage/scene/SpriteFrame.h"
#include "stage/scene/SpriteFrameCache.h"

#include <cmath>
#include <new>

namespace stage::extension {

namespace {

// The batch nodes hold nothing but the texture: nine quads at most.
constexpr ssize_t kBatchCapacity = 9;

// A new autoreleased nine-slice sprite set up by `init`, or null when that fails.
template <typename Init>
Scale9Sprite* made(Init init) {
    // The nothrow form gives null when memory runs out, which the check below turns into a null
    // result. Deleting a null pointer is harmless, so both failures share one path.
    auto* sprite = new (std::nothrow) Scale9Sprite();
    if (sprite != nullptr && init(sprite)) {
        sprite->autorelease();
        return sprite;
    }
    delete sprite;
    return nullptr;
}

// `value` inside [low, high]; a value that is not a number becomes `low`.
float within(float value, float low, float high) {
    // Written as a negated comparison because every comparison with NaN is false: `value < low`
    // would let NaN through.
    if (!(value >= low)) return low;
    return value > high ? high : value;
}

// Insets that reach past the region (or are not numbers) would cut parts of negative
// size, showing texels from outside the region: the centre is kept inside the region.
Rect insideRegion(const Rect& insets, const Size& region) {
    // A region size that is negative or NaN counts as 0 here, so the limits below never run
    // backwards.
    const float w = within(region.width, 0, INFINITY);
    const float h = within(region.height, 0, INFINITY);
    // The origin is settled first because the room left for the size depends on it. In a 30 x 30
    // region, insets (20, 5, 20, 10) keep their origin, and the width is cut to 30 - 20 = 10,
    // giving (20, 5, 10, 10).
    const float x = within(insets.origin.x, 0, w);
    const float y = within(insets.origin.y, 0, h);
    Rect kept(x, y, within(insets.size.width, 0, w - x), within(insets.size.height, 0, h - y));
    if (!kept.equals(insets)) {
        log("Scale9Sprite: cap insets (%g, %g, %g, %g) reach outside the %g x %g image; using (%g, %g, %g, %g)",
            insets.origin.x, insets.origin.y, insets.size.width, insets.size.height, region.width, region.height,
            kept.origin.x, kept.origin.y, kept.size.width, kept.size.height);
    }
    return kept;
}

// The scale that stretches a centre of `centre` points over `available` points. An empty
// centre (or a size that is not a number) cannot be stretched and keeps scale 1.
float stretch(float available, float centre) {
    // Dividing before the check is fine for floats: a zero centre gives infinity or NaN, not a
    // trap, and the next line replaces it with 1.
    const float scale = available / centre;
    return centre != 0 && std::isfinite(scale) ? scale : 1.0f;
}

// The frame's texture; null (with a log line) for a null frame or one without texture.
Texture2D* textureOf(SpriteFrame* spriteFrame) {
    Texture2D* texture = spriteFrame != nullptr ? spriteFrame->getTexture() : nullptr;
    if (texture == nullptr) log("Scale9Sprite: a sprite frame with a texture is needed");
    return texture;
}

}  // namespace

// ---- creation ----

Scale9Sprite* Scale9Sprite::create() {
    return made([](Scale9Sprite* s) { return s->init(); });
}

Scale9Sprite* Scale9Sprite::create(const std::string& file, const Rect& rect, const Rect& capInsets) {
    // The lambda may capture by reference because made() runs it before returning.
    return made([&](Scale9Sprite* s) { return s->initWithFile(file, rect, capInsets); });
}

Scale9Sprite* Scale9Sprite::create(const std::string& file, const Rect& rect) {
    return made([&](Scale9Sprite* s) { return s->initWithFile(file, rect); });
}

Scale9Sprite* Scale9Sprite::create(const Rect& capInsets, const std::string& file) {
    // The argument order picks the meaning: with the rectangle first it is the cap insets, with
    // the file first it is the region of the image.
    return made([&](Scale9Sprite* s) { return s->initWithFile(capInsets, file); });
}

Scale9Sprite* Scale9Sprite::create(const std::string& file) {
    return made([&](Scale9Sprite* s) { return s->initWithFile(file); });
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrame(SpriteFrame* spriteFrame, const Rect& capInsets) {
    return made([&](Scale9Sprite* s) { return s->initWithSpriteFrame(spriteFrame, capInsets); });
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrame(SpriteFrame* spriteFrame) {
    return made([&](Scale9Sprite* s) { return s->initWithSpriteFrame(spriteFrame); });
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrameName(const std::string& spriteFrameName, const Rect& capInsets) {
    return made([&](Scale9Sprite* s) { return s->initWithSpriteFrameName(spriteFrameName, capInsets); });
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrameName(const std::string& spriteFrameName) {
    Scale9Sprite* sprite = made([&](Scale9Sprite* s) { return s->initWithSpriteFrameName(spriteFrameName); });
    if (sprite == nullptr) log("Could not allocate Scale9Sprite()");
    return sprite;
}

Scale9Sprite::Scale9Sprite() = default;

Scale9Sprite::~Scale9Sprite() {
    // These references are the object's own, apart from those the child list holds. An empty
    // sprite still has null pointers here, so the macro has to accept null.
    STAGE_SAFE_RELEASE(_spriteFrame);
    for (Sprite* part : {_topLeft, _top, _topRight, _left, _centre, _right, _bottomLeft, _bottom, _bottomRight})
        STAGE_SAFE_RELEASE(part);
    STAGE_SAFE_RELEASE(_scale9Image);
}

// ---- initialisers ----

bool Scale9Sprite::init() {
    // With no batch node this only sets the node defaults. It still counts as success, so create()
    // gives a usable empty sprite.
    return initWithBatchNode(nullptr, Rect::ZERO, Rect::ZERO);
}

bool Scale9Sprite::initWithFile(const std::string& file, const Rect& rect, const Rect& capInsets) {
    // A file that does not load gives no batch node: nothing is rebuilt.
    return initWithBatchNode(SpriteBatchNode::create(file, kBatchCapacity), rect, capInsets);
}

bool Scale9Sprite::initWithFile(const std::string& file, const Rect& rect) {
    // The shorter file forms all end in the three-argument overload, so a subclass that overrides
    // that one sees every file init.
    return initWithFile(file, rect, Rect::ZERO);
}

bool Scale9Sprite::initWithFile(const Rect& capInsets, const std::string& file) {
    return initWithFile(file, Rect::ZERO, capInsets);
}

bool Scale9Sprite::initWithFile(const std::string& file) {
    return initWithFile(file, Rect::ZERO);
}

bool Scale9Sprite::initWithSpriteFrame(SpriteFrame* spriteFrame, const Rect& capInsets) {
    // The texture is checked before anything is built, so a refused frame leaves the sprite as it
    // was.
    Texture2D* texture = textureOf(spriteFrame);
    if (texture == nullptr) return false;
    SpriteBatchNode* batchNode = SpriteBatchNode::createWithTexture(texture, kBatchCapacity);
    return initWithBatchNode(batchNode, spriteFrame->getRect(), spriteFrame->isRotated(), capInsets);
}

bool Scale9Sprite::initWithSpriteFrame(SpriteFrame* spriteFrame) {
    return initWithSpriteFrame(spriteFrame, Rect::ZERO);
}

bool Scale9Sprite::initWithSpriteFrameName(const std::string& spriteFrameName, const Rect& capInsets) {
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(spriteFrameName);
    // Leaving here also keeps textureOf() from logging about a missing texture when the name is
    // what was not found.
    if (frame == nullptr) return false;
    return initWithSpriteFrame(frame, capInsets);
}

bool Scale9Sprite::initWithSpriteFrameName(const std::string& spriteFrameName) {
    return initWithSpriteFrameName(spriteFrameName, Rect::ZERO);
}

bool Scale9Sprite::initWithBatchNode(SpriteBatchNode* batchNode, const Rect& rect, bool rotated,
                                     const Rect& capInsets) {
    // Null is skipped, not passed on: updateWithBatchNode would drop the present parts and image
    // first. The result is true either way.
    if (batchNode != nullptr) updateWithBatchNode(batchNode, rect, rotated, capInsets);
    // Cascading lets this node's colour and opacity reach the nine parts, which are its children.
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    setAnchorPoint(Vec2(0.5f, 0.5f));
    _positionsAreDirty = true;
    return true;
}

bool Scale9Sprite::initWithBatchNode(SpriteBatchNode* batchNode, const Rect& rect, const Rect& capInsets) {
    return initWithBatchNode(batchNode, rect, false, capInsets);
}

Scale9Sprite* Scale9Sprite::resizableSpriteWithCapInsets(const Rect& capInsets) {
    // `_scale9Image` and `_spriteRect` belong to this sprite, while `s` is the new one. The two
    // then share the batch node, each with its own reference. Called on an empty sprite, this
    // gives another empty one.
    return made([&](Scale9Sprite* s) { return s->initWithBatchNode(_scale9Image, _spriteRect, capInsets); });
}

// ---- rebuild ----

void Scale9Sprite::releaseParts() {
    // The batch node is removed as a child too, but stays alive through the reference in
    // `_scale9Image`.
    removeAllChildrenWithCleanup(true);
    // Goes through pointers to the members so that the members themselves become null.
    // updatePositions() relies on that to recognise a sprite without parts.
    for (Sprite** part : {&_topLeft, &_top, &_topRight, &_left, &_centre, &_right, &_bottomLeft, &_bottom,
                          &_bottomRight})
        STAGE_SAFE_RELEASE_NULL(*part);
}

bool Scale9Sprite::updateWithBatchNode(SpriteBatchNode* batchNode, const Rect& rect, bool rotated,
                                       const Rect& capInsets) {
    // Read before the old parts go, since the new sprites start with their own defaults and get
    // these values at the end.
    const uint8_t opacity = getOpacity();
    const Color3B color = getColor();

    releaseParts();
    // The new node is retained before the old one is released. When both are the same, as in
    // setCapInsets(), the reference is left alone.
    if (batchNode != _scale9Image) {
        STAGE_SAFE_RETAIN(batchNode);
        STAGE_SAFE_RELEASE(_scale9Image);
        _scale9Image = batchNode;
    }
    // The old parts are already gone at this point, but the region, insets and sizes of the last
    // image are left untouched.
    if (_scale9Image == nullptr) return false;

    _scale9Image->removeAllChildrenWithCleanup(true);
    _capInsets = capInsets;
    _spriteFrameRotated = rotated;

    Texture2D* texture = _scale9Image->getTextureAtlas()->getTexture();
    // A copy is needed: setCapInsets() passes `_spriteRect` itself as `rect`, and that member is
    // assigned below.
    Rect region = rect;
    if (region.equals(Rect::ZERO) && texture != nullptr) region = Rect(Vec2::ZERO, texture->getContentSize());

    _spriteRect = region;
    _originalSize = region.size;
    _preferredSize = _originalSize;
    // `_capInsets` keeps what the caller gave, while this one holds what is really cut. For a 90 x
    // 60 region, zero insets become (30, 20, 30, 20).
    _capInsetsInternal = capInsets;
    if (_capInsetsInternal.equals(Rect::ZERO)) {
        const float w = region.size.width;
        const float h = region.size.height;
        _capInsetsInternal = Rect(w / 3, h / 3, w / 3, h / 3);
    }
    _capInsetsInternal = insideRegion(_capInsetsInternal, region.size);

    createParts(texture);

    // Besides resetting the size to the region's, this marks the layout dirty, so the new parts
    // get placed at the next visit. A caller that wants another size has to set it afterwards.
    setContentSize(region.size);
    // A batch node shared with another nine-slice sprite stays that one's child: a node
    // has one parent. The batch node draws nothing of the parts either way.
    if (_scale9Image->getParent() == nullptr) addChild(_scale9Image);

    // On the first build there is nothing to carry over, because setOpacity() and setColor()
    // ignore calls while there is no image.
    if (_spritesGenerated) {
        setOpacity(opacity);
        setColor(color);
    }
    _spritesGenerated = true;
    return true;
}

void Scale9Sprite::createParts(Texture2D* texture) {
    const float w = _spriteRect.size.width;
    const float h = _spriteRect.size.height;
    const float l = _capInsetsInternal.origin.x;
    const float t = _capInsetsInternal.origin.y;
    const float cw = _capInsetsInternal.size.width;
    const float ch = _capInsetsInternal.size.height;
    // The right and bottom caps are what the left cap and centre leave over. A 100 x 50 region
    // with insets (20, 10, 50, 30) gives r = 100 - 70 = 30 and b = 50 - 40 = 10.
    const float r = w - (l + cw);
    const float b = h - (t + ch);

    // Rows from the top of the region (y downwards), as the texture stores them.
    struct Cut {
        // Points at the member that will hold the sprite, so one loop can fill all nine.
        Sprite** part;
        Rect rect;
        int z;
    };
    // Neighbours share their cut lines, so parts in one column have equal widths and parts in one
    // row equal heights; updatePositions() depends on this. The z values put edges over the centre
    // and corners over edges.
    const Cut cuts[] = {
        {&_centre, Rect(l, t, cw, ch), 0},       {&_top, Rect(l, 0, cw, t), 1},
        {&_bottom, Rect(l, t + ch, cw, b), 1},   {&_left, Rect(0, t, l, ch), 1},
        {&_right, Rect(l + cw, t, r, ch), 1},    {&_topLeft, Rect(0, 0, l, t), 2},
        {&_topRight, Rect(l + cw, 0, r, t), 2},  {&_bottomLeft, Rect(0, t + ch, l, b), 2},
        {&_bottomRight, Rect(l + cw, t + ch, r, b), 2},
    };

    // A rotated region lies a quarter turn clockwise in the texture: the part's origin
    // is where its turned rectangle starts; its size stays as in the upright image.
    AffineTransform toTexture;
    if (_spriteFrameRotated) {
        // The shift by the region's height makes up for the turn, which sends (x, y) to (-y, x).
        // For a 100 x 50 upright region stored at (10, 20), the part (20, 10, 50, 30) starts at x
        // = 10 + 50 - 10 - 30 = 20 and y = 20 + 20 = 40.
        toTexture = AffineTransformTranslate(AffineTransform::IDENTITY, _spriteRect.size.height + _spriteRect.origin.x,
                                             _spriteRect.origin.y);
        toTexture = AffineTransformRotate(toTexture, 1.57079633f);
    } else {
        toTexture = AffineTransformTranslate(AffineTransform::IDENTITY, _spriteRect.origin.x, _spriteRect.origin.y);
    }

    for (const Cut& cut : cuts) {
        Rect inTexture = RectApplyAffineTransform(cut.rect, toTexture);
        // The transform swaps width and height, 50 x 30 becoming 30 x 50, but the sprite is told
        // separately that it is rotated and takes the upright size.
        if (_spriteFrameRotated) inTexture.size = cut.rect.size;
        Sprite* part = Sprite::createWithTexture(texture, inTexture, _spriteFrameRotated);
        // This reference belongs to the member pointer and is given back in releaseParts() or the
        // destructor.
        part->retain();
        *cut.part = part;
        addChild(part, cut.z);
    }
}

// ---- size and layout ----

void Scale9Sprite::setContentSize(const Size& size) {
    Node::setContentSize(size);
    _positionsAreDirty = true;
}

void Scale9Sprite::setPreferredSize(const Size& size) {
    setContentSize(size);
    _preferredSize = size;
}

void Scale9Sprite::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    // Waiting until now means several size changes between two visits cost one layout.
    if (_positionsAreDirty) {
        updatePositions();
        _positionsAreDirty = false;
    }
    Node::visit(renderer, parentTransform, parentFlags);
}

void Scale9Sprite::updatePositions() {
    // createParts() fills all nine pointers and releaseParts() clears them all, so testing some of
    // them is enough.
    if (!(_topLeft && _topRight && _bottomRight && _bottomLeft && _centre)) return;

    const Size& size = _contentSize;
    const Size& centre = _centre->getContentSize();
    // The centre gets what the caps leave. With a 90 x 60 region in thirds drawn at 210 x 100, sx
    // = (210 - 30 - 30) / 30 = 5 and sy = (100 - 20 - 20) / 20 = 3.
    const float sx =
        stretch(size.width - _topLeft->getContentSize().width - _topRight->getContentSize().width, centre.width);
    const float sy = stretch(size.height - _topLeft->getContentSize().height - _bottomRight->getContentSize().height,
                             centre.height);
    _centre->setScaleX(sx);
    _centre->setScaleY(sy);

    // Continuing that example, the centre covers 150 x 60, so the right column starts at x = 180
    // and the top row at y = 80. An empty centre gives 0 here, and the caps then touch.
    const float rescaledWidth = centre.width * sx;
    const float rescaledHeight = centre.height * sy;
    const float leftWidth = _bottomLeft->getContentSize().width;
    const float bottomHeight = _bottomLeft->getContentSize().height;

    // With the anchor at the lower left corner, each position below is simply where the part
    // begins. Node coordinates run upwards, unlike the cuts, so the bottom row sits at 0.
    for (Sprite* part : {_topLeft, _top, _topRight, _left, _centre, _right, _bottomLeft, _bottom, _bottomRight})
        part->setAnchorPoint(Vec2::ZERO);

    _bottomLeft->setPosition(Vec2(0, 0));
    _bottomRight->setPosition(Vec2(leftWidth + rescaledWidth, 0));
    _topLeft->setPosition(Vec2(0, bottomHeight + rescaledHeight));
    _topRight->setPosition(Vec2(leftWidth + rescaledWidth, bottomHeight + rescaledHeight));
    _left->setPosition(Vec2(0, bottomHeight));
    // Edges stretch along one axis only: left and right in height, top and bottom in width. The
    // corners are never scaled.
    _left->setScaleY(sy);
    _right->setPosition(Vec2(leftWidth + rescaledWidth, bottomHeight));
    _right->setScaleY(sy);
    _bottom->setPosition(Vec2(leftWidth, 0));
    _bottom->setScaleX(sx);
    _top->setPosition(Vec2(leftWidth, bottomHeight + rescaledHeight));
    _top->setScaleX(sx);
    _centre->setPosition(Vec2(leftWidth, bottomHeight));
}

// ---- insets and frames ----

void Scale9Sprite::setSpriteFrame(SpriteFrame* spriteFrame) {
    Texture2D* texture = textureOf(spriteFrame);
    if (texture == nullptr) return;
    if (spriteFrame != _spriteFrame) {
        // Retained before the old frame is released, so the member never refers to a frame this
        // sprite does not hold.
        spriteFrame->retain();
        STAGE_SAFE_RELEASE(_spriteFrame);
        _spriteFrame = spriteFrame;
    }
    SpriteBatchNode* batchNode = SpriteBatchNode::createWithTexture(texture, kBatchCapacity);
    updateWithBatchNode(batchNode, spriteFrame->getRect(), spriteFrame->isRotated(), Rect::ZERO);
    // Cleared directly because each setter would rebuild the parts again.
    _insetLeft = _insetTop = _insetRight = _insetBottom = 0;
}

void Scale9Sprite::setCapInsets(const Rect& capInsets) {
    // Must be a copy, not a reference: the rebuild overwrites `_contentSize` with the region's
    // size.
    const Size contentSize = _contentSize;
    updateWithBatchNode(_scale9Image, _spriteRect, _spriteFrameRotated, capInsets);
    setContentSize(contentSize);
}

void Scale9Sprite::updateCapInset() {
    // The single insets replace whatever setCapInsets() was given before, as only these four
    // fields are looked at.
    if (_insetLeft == 0 && _insetTop == 0 && _insetRight == 0 && _insetBottom == 0) {
        setCapInsets(Rect::ZERO);
        return;
    }
    // With a 100 x 50 region, left 20, top 10, right 30 and bottom 10 give (20, 10, 50, 30). If
    // only left is set, the other caps are empty and the centre reaches those borders. Insets
    // adding up to more than the region give a negative size, which insideRegion() raises to 0.
    setCapInsets(Rect(_insetLeft, _insetTop, _spriteRect.size.width - _insetLeft - _insetRight,
                      _spriteRect.size.height - _insetTop - _insetBottom));
}

void Scale9Sprite::setInsetLeft(float insetLeft) {
    // Each of these four setters rebuilds all parts at once, so setting four insets means four
    // rebuilds.
    _insetLeft = insetLeft;
    updateCapInset();
}

void Scale9Sprite::setInsetTop(float insetTop) {
    _insetTop = insetTop;
    updateCapInset();
}

void Scale9Sprite::setInsetRight(float insetRight) {
    _insetRight = insetRight;
    updateCapInset();
}

void Scale9Sprite::setInsetBottom(float insetBottom) {
    _insetBottom = insetBottom;
    updateCapInset();
}

// ---- colour and opacity ----

void Scale9Sprite::setOpacity(uint8_t opacity) {
    // The value is not remembered for an image that arrives later; it has to be set again then.
    if (_scale9Image == nullptr) return;
    Node::setOpacity(opacity);
    // The parts are children of this node, not of the batch node, so this loop reaches only
    // sprites added to the batch node since the last rebuild emptied it.
    for (Node* child : _scale9Image->getChildren()) child->setOpacity(opacity);
}

void Scale9Sprite::updateDisplayedOpacity(uint8_t parentOpacity) {
    if (_scale9Image == nullptr) return;
    Node::updateDisplayedOpacity(parentOpacity);
    for (Node* child : _scale9Image->getChildren()) child->updateDisplayedOpacity(parentOpacity);
}

void Scale9Sprite::setColor(const Color3B& color) {
    if (_scale9Image == nullptr) return;
    Node::setColor(color);
    for (Node* child : _scale9Image->getChildren()) child->setColor(color);
}

void Scale9Sprite::updateDisplayedColor(const Color3B& parentColor) {
    if (_scale9Image == nullptr) return;
    Node::updateDisplayedColor(parentColor);
    for (Node* child : _scale9Image->getChildren()) child->updateDisplayedColor(parentColor);
}

void Scale9Sprite::setOpacityModifyRGB(bool modify) {
    if (_scale9Image == nullptr) return;
    // Kept in this class's own field, which isOpacityModifyRGB() reads back.
    _opacityModifyRGB = modify;
    for (Node* child : _scale9Image->getChildren()) child->setOpacityModifyRGB(modify);
}

}  // namespace stage::extension
