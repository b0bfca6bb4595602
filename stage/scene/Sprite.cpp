/*
 * Shows one texture rectangle as a quad, in one of two modes. Without a batch node,
 * setTextureRect() lays out the corners in node space and draw() gives the renderer a command
 * pointing at the quad. Under a batch node, the transform setters mark the quad dirty, and
 * updateTransform() later computes the corners in batch space and writes them to the shared atlas.
 * The initialisers meet in the three-argument initWithTexture(), which resets the state both modes
 * rely on. Texture and sprite frame are retained here; batch node and atlas are plain pointers
 * that setBatchNode(nullptr) clears.
 */
#include "stage/scene/Sprite.h"

#include "stage/actions/Animation.h"
#include "stage/actions/AnimationCache.h"
#include "stage/foundation/Log.h"
#include "stage/foundation/StringUtils.h"
#include "stage/platform/Image.h"
#include "stage/renderer/DirectorLink.h"
#include "stage/renderer/GLProgram.h"
#include "stage/renderer/GLProgramCache.h"
#include "stage/renderer/GLProgramState.h"
#include "stage/renderer/Renderer.h"
#include "stage/renderer/RendererServices.h"
#include "stage/renderer/Texture2D.h"
#include "stage/renderer/TextureAtlas.h"
#include "stage/renderer/TextureCache.h"
#include "stage/scene/SpriteBatchNode.h"
#include "stage/scene/SpriteFrame.h"
#include "stage/scene/SpriteFrameCache.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstring>
#include <new>

namespace stage {

namespace {

// A key in the texture cache under which the generated image is registered, not a file to load.
const char* const kWhiteTextureKey = "/st_2x2_white_image";
const char* const kEtcProgramKey = "ShaderPositionTextureColor_noMVP_etc";

float contentScale() {
    return getDirectorLink().contentScaleFactor();
}

// The 2x2 white texture shared by every sprite without a texture of its own.
Texture2D* whiteTexture() {
    TextureCache* cache = currentTextureCache();
    if (cache == nullptr) return nullptr;
    if (Texture2D* texture = cache->getTextureForKey(kWhiteTextureKey)) return texture;
    // 2 x 2 pixels of 4 bytes each; 0xFF throughout makes them white and fully opaque.
    unsigned char pixels[16];
    std::memset(pixels, 0xFF, sizeof(pixels));
    auto* image = new (std::nothrow) Image();
    if (image == nullptr) return nullptr;
    Texture2D* texture = nullptr;
    if (image->initWithRawData(pixels, sizeof(pixels), 2, 2, 8)) texture = cache->addImage(image, kWhiteTextureKey);
    // Gives up the reference from new. The texture is returned without a reference for the caller;
    // setTexture() retains it.
    image->release();
    return texture;
}

// Shared by the create functions: allocates, runs the given initialiser and autoreleases on
// success. A sprite whose initialiser fails is deleted directly and the caller gets null; a failed
// allocation ends there too, as deleting null does nothing.
template <class Init>
Sprite* makeSprite(Init init) {
    auto* sprite = new (std::nothrow) Sprite();
    if (sprite != nullptr && init(sprite)) {
        sprite->autorelease();
        return sprite;
    }
    delete sprite;
    return nullptr;
}

}  // namespace

// ---- creation ----

Sprite* Sprite::create() {
    return makeSprite([](Sprite* s) { return s->init(); });
}

Sprite* Sprite::create(const std::string& filename) {
    return makeSprite([&](Sprite* s) { return s->initWithFile(filename); });
}

Sprite* Sprite::create(const std::string& filename, const Rect& rect) {
    return makeSprite([&](Sprite* s) { return s->initWithFile(filename, rect); });
}

Sprite* Sprite::createWithTexture(Texture2D* texture) {
    return makeSprite([&](Sprite* s) { return s->initWithTexture(texture); });
}

Sprite* Sprite::createWithTexture(Texture2D* texture, const Rect& rect, bool rotated) {
    return makeSprite([&](Sprite* s) { return s->initWithTexture(texture, rect, rotated); });
}

Sprite* Sprite::createWithSpriteFrame(SpriteFrame* spriteFrame) {
    if (spriteFrame == nullptr) return nullptr;
    return makeSprite([&](Sprite* s) { return s->initWithSpriteFrame(spriteFrame); });
}

Sprite* Sprite::createWithSpriteFrameName(const std::string& spriteFrameName) {
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(spriteFrameName);
    if (frame == nullptr) {
        log("Sprite: no sprite frame named '%s'", spriteFrameName.c_str());
        return nullptr;
    }
    return createWithSpriteFrame(frame);
}

// The assert bounds the distance from the start of the object to the end of _transformToBatch. A
// new member placed before that field can trip it in debug builds, so data not needed every frame
// belongs after it.
Sprite::Sprite() : _blendFunc(BlendFunc::ALPHA_PREMULTIPLIED), _quad() {
    // The fields a frame reads lie where a parent's visit asks the cache for them.
    assert(reinterpret_cast<const char*>(&_transformToBatch + 1) - reinterpret_cast<const char*>(static_cast<Node*>(this)) <=
           static_cast<ptrdiff_t>(sizeof(Node) + kSubclassFrameBytes));
}

Sprite::~Sprite() {
    if (_spriteFrame != nullptr) _spriteFrame->release();
    if (_texture != nullptr) _texture->release();
}

// ---- initialisation ----

bool Sprite::init() {
    return initWithTexture(nullptr, Rect::ZERO);
}

bool Sprite::initWithTexture(Texture2D* texture) {
    // A missing texture gets the white one with an empty rectangle.
    Rect rect;
    if (texture != nullptr) rect.size = texture->getContentSize();
    return initWithTexture(texture, rect);
}

bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect) {
    return initWithTexture(texture, rect, false);
}

bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect, bool rotated) {
    bool result = Node::init();
    if (result) {
        // Cleared before setTexture() below, which does nothing while a batch node is set.
        _batchNode = nullptr;
        _batchQuadRecursiveDirty = false;
        setDirty(false);
        _opacityModifyRGB = true;
        _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
        _flippedX = _flippedY = false;
        setAnchorPoint(Vec2(0.5f, 0.5f));
        _offsetPosition = Vec2::ZERO;
        _quad = V3F_C4B_T2F_Quad();
        _quad.bl.colors = _quad.br.colors = _quad.tl.colors = _quad.tr.colors = Color4B::WHITE;

        setGLProgramState(
            GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP));
        // The order matters. The plain program is set first because setTexture() may replace it
        // with the ETC one, and the rectangle comes last because setTextureCoords() divides by the
        // size of the texture now held.
        setTexture(texture);
        setTextureRect(rect, rotated, rect.size);
        setBatchNode(nullptr);
    }
    // setBatchNode(nullptr) has just cleared both flags. Setting them again makes the next
    // updateTransform() compute the quad; until the recursive flag is cleared,
    // markDirtyAfterTransformChange() returns at once.
    _batchQuadRecursiveDirty = true;
    setDirty(true);
    return result;
}

bool Sprite::initWithFile(const std::string& filename) {
    Texture2D* texture = addImageToCurrentCache(filename);
    if (texture == nullptr) {
        log("Sprite: cannot load image '%s'", filename.c_str());
        return false;
    }
    Rect rect;
    rect.size = texture->getContentSize();
    return initWithTexture(texture, rect);
}

bool Sprite::initWithFile(const std::string& filename, const Rect& rect) {
    Texture2D* texture = addImageToCurrentCache(filename);
    if (texture == nullptr) {
        log("Sprite: cannot load image '%s'", filename.c_str());
        return false;
    }
    return initWithTexture(texture, rect);
}

bool Sprite::initWithSpriteFrameName(const std::string& spriteFrameName) {
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(spriteFrameName);
    if (frame == nullptr) {
        log("Sprite: no sprite frame named '%s'", spriteFrameName.c_str());
        return false;
    }
    return initWithSpriteFrame(frame);
}

bool Sprite::initWithSpriteFrame(SpriteFrame* spriteFrame) {
    if (spriteFrame == nullptr) {
        log("Sprite: no sprite frame to show");
        return false;
    }
    // This first layout takes the frame's rectangle as unrotated and untrimmed. setSpriteFrame()
    // then repeats it with the frame's offset, rotation and original size, so it has to come
    // second.
    const bool result = initWithTexture(spriteFrame->getTexture(), spriteFrame->getRect());
    setSpriteFrame(spriteFrame);
    return result;
}

// ---- texture ----

void Sprite::setTexture(const std::string& filename) {
    Texture2D* texture = addImageToCurrentCache(filename);
    if (texture == nullptr) log("Sprite: cannot load image '%s'", filename.c_str());
    setTexture(texture);
    // What the sprite now holds (the white texture when the image was missing).
    Rect rect;
    if (_texture != nullptr) rect.size = _texture->getContentSize();
    setTextureRect(rect);
}

void Sprite::setTexture(Texture2D* texture) {
    if (texture == nullptr) texture = whiteTexture();
    // A batched sprite is drawn with the atlas's texture, so its own stays untouched. Setting the
    // same texture again also leaves a blend function chosen through setBlendFunc() in place.
    if (_batchNode != nullptr || _texture == texture) return;

    chooseProgramStateFor(texture);

    if (texture != nullptr) texture->retain();
    if (_texture != nullptr) _texture->release();
    _texture = texture;
    // Runs after _texture has changed because it reads the alpha format from there. It replaces
    // the blend function set for the previous texture.
    updateBlendFunc();
}

// Works from the texture passed in, since setTexture() calls it before storing the new one. The
// ETC program is looked up on each call, so one registered later is picked up at the next texture
// change.
void Sprite::chooseProgramStateFor(Texture2D* texture) {
    GLProgram* etcProgram = GLProgramCache::getInstance()->getGLProgram(kEtcProgramKey);
    if (texture != nullptr && texture->isUseETCTexture()) {
        if (etcProgram != nullptr) {
            setGLProgramState(GLProgramState::getOrCreateWithGLProgram(etcProgram));
        } else {
            // Scripts add this program; without it the current one stays.
            log("Sprite: no program '%s' for an ETC texture", kEtcProgramKey);
        }
        return;
    }
    // A texture without ETC alpha goes back to the ordinary program.
    if (etcProgram != nullptr && getGLProgram() == etcProgram) {
        setGLProgramState(
            GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP));
    }
}

// Keeps blending and vertex colour in step. With premultiplied alpha the texture's colours already
// carry their alpha, so the tint must be multiplied by the opacity as well; otherwise the blend
// function applies the alpha and the tint stays unscaled.
void Sprite::updateBlendFunc() {
    if (_texture != nullptr && _texture->hasPremultipliedAlpha()) {
        _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
        setOpacityModifyRGB(true);
    } else {
        _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
        setOpacityModifyRGB(false);
    }
}

// ---- rectangle and texture coordinates ----

void Sprite::setTextureRect(const Rect& rect) {
    setTextureRect(rect, false, rect.size);
}

void Sprite::setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize) {
    // Stored before setTextureCoords() runs, because that method reads the flag to choose its
    // corner mapping. Likewise setVertexRect() must precede the offset computation, which uses the
    // size in _rect.
    _rectRotated = rotated;
    setContentSize(untrimmedSize);
    setVertexRect(rect);
    setTextureCoords(rect);

    // The offset runs from the centre of the untrimmed area to the centre of the rectangle; adding
    // half the size difference turns it into the lower-left corner. With content 100 x 80,
    // rectangle 60 x 40 and offset (5, -10) the corner is (5 + 20, -10 + 20) = (25, 10). Flipped
    // in x, it is (-5 + 20, 10) = (15, 10).
    Vec2 relativeOffset = _unflippedOffsetPositionFromCenter;
    if (_flippedX) relativeOffset.x = -relativeOffset.x;
    if (_flippedY) relativeOffset.y = -relativeOffset.y;
    _offsetPosition.x = relativeOffset.x + (_contentSize.width - _rect.size.width) / 2;
    _offsetPosition.y = relativeOffset.y + (_contentSize.height - _rect.size.height) / 2;

    // Batched corners depend on the transform, so they are left to updateTransform().
    if (_batchNode != nullptr) {
        setDirty(true);
    } else {
        setQuadPositionsInNodeSpace();
    }
}

void Sprite::setVertexRect(const Rect& rect) {
    _rect = rect;
}

// The node's transform is not applied here; draw() passes it along with the quad. An offset of
// (25, 10) and a 60 x 40 rectangle span (25, 10) to (85, 50).
void Sprite::setQuadPositionsInNodeSpace() {
    const float x1 = _offsetPosition.x;
    const float y1 = _offsetPosition.y;
    const float x2 = x1 + _rect.size.width;
    const float y2 = y1 + _rect.size.height;
    _quad.bl.vertices = Vec3(x1, y1, 0);
    _quad.br.vertices = Vec3(x2, y1, 0);
    _quad.tl.vertices = Vec3(x1, y2, 0);
    _quad.tr.vertices = Vec3(x2, y2, 0);
}

// The rectangle is taken by value because it is scaled from points to pixels in place; _rect
// itself stays in points.
void Sprite::setTextureCoords(Rect rect) {
    const float scale = contentScale();
    rect = Rect(rect.origin.x * scale, rect.origin.y * scale, rect.size.width * scale, rect.size.height * scale);

    // While batched, the coordinates must refer to the atlas's texture, which may differ in size
    // from the sprite's own.
    Texture2D* texture = _batchNode != nullptr && _textureAtlas != nullptr ? _textureAtlas->getTexture() : _texture;
    if (texture == nullptr) return;
    const float wide = static_cast<float>(texture->getPixelsWide());
    const float high = static_cast<float>(texture->getPixelsHigh());
    // Avoids a division by zero; the earlier coordinates stay.
    if (wide <= 0 || high <= 0) return;

    float left, right, top, bottom;
    // A rotated picture lies on its side in the texture, while rect still gives its upright size,
    // so height is measured across and width down. For origin (10, 20), size 60 x 40 and a 200 x
    // 100 pixel texture at scale 1: left 0.05, right 50 / 200 = 0.25, top 0.2, bottom 80 / 100 =
    // 0.8. The sprite's horizontal axis then follows v, which is why flipping in x swaps top and
    // bottom.
    if (_rectRotated) {
        left = rect.origin.x / wide;
        right = (rect.origin.x + rect.size.height) / wide;
        top = rect.origin.y / high;
        bottom = (rect.origin.y + rect.size.width) / high;
        if (_flippedX) std::swap(top, bottom);
        if (_flippedY) std::swap(left, right);
        _quad.bl.texCoords = Tex2F(left, top);
        _quad.br.texCoords = Tex2F(left, bottom);
        _quad.tl.texCoords = Tex2F(right, top);
        _quad.tr.texCoords = Tex2F(right, bottom);
    } else {
        // The same rectangle unrotated gives left 0.05, right 70 / 200 = 0.35, top 0.2 and bottom
        // 60 / 100 = 0.6. The lower corners take the larger v because texture rows run downwards.
        left = rect.origin.x / wide;
        right = (rect.origin.x + rect.size.width) / wide;
        top = rect.origin.y / high;
        bottom = (rect.origin.y + rect.size.height) / high;
        if (_flippedX) std::swap(left, right);
        if (_flippedY) std::swap(top, bottom);
        _quad.bl.texCoords = Tex2F(left, bottom);
        _quad.br.texCoords = Tex2F(right, bottom);
        _quad.tl.texCoords = Tex2F(left, top);
        _quad.tr.texCoords = Tex2F(right, top);
    }
}

void Sprite::setFlippedX(bool flippedX) {
    if (_flippedX == flippedX) return;
    _flippedX = flippedX;
    // A flip changes the trimmed offset as well as the texture coordinates, so the whole layout is
    // redone with the current values.
    setTextureRect(_rect, _rectRotated, _contentSize);
}

void Sprite::setFlippedY(bool flippedY) {
    if (_flippedY == flippedY) return;
    _flippedY = flippedY;
    setTextureRect(_rect, _rectRotated, _contentSize);
}

// ---- sprite frames ----

void Sprite::setSpriteFrame(const std::string& spriteFrameName) {
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(spriteFrameName);
    if (frame == nullptr) {
        log("Sprite: no sprite frame named '%s'", spriteFrameName.c_str());
        return;
    }
    setSpriteFrame(frame);
}

void Sprite::setSpriteFrame(SpriteFrame* newFrame) {
    // A missing frame leaves the sprite as it is.
    if (newFrame == nullptr) return;
    // Applying the frame already held skips the reference counting, but the layout below still
    // runs and undoes a rectangle set in between.
    if (_spriteFrame != newFrame) {
        newFrame->retain();
        if (_spriteFrame != nullptr) _spriteFrame->release();
        _spriteFrame = newFrame;
    }
    // Must be stored before setTextureRect() below, which derives the quad's corner from it.
    _unflippedOffsetPositionFromCenter = newFrame->getOffset();
    Texture2D* texture = newFrame->getTexture();
    if (texture != _texture) setTexture(texture);
    _rectRotated = newFrame->isRotated();
    setTextureRect(newFrame->getRect(), _rectRotated, newFrame->getOriginalSize());
}

// Compares values, not pointers: a different frame object with an equal rectangle, texture name
// and offset counts as displayed. Rotation and original size are not compared. A missing texture
// counts as name 0 on either side.
bool Sprite::isFrameDisplayed(SpriteFrame* frame) const {
    if (frame == nullptr) return false;
    Texture2D* frameTexture = frame->getTexture();
    const GLuint frameName = frameTexture != nullptr ? frameTexture->getName() : 0;
    const GLuint ownName = _texture != nullptr ? _texture->getName() : 0;
    return frame->getRect().equals(_rect) && frameName == ownName &&
           frame->getOffset().equals(_unflippedOffsetPositionFromCenter);
}

SpriteFrame* Sprite::getSpriteFrame() const {
    // The sprite keeps points, and the new frame is built from scaled values: at scale 2 a 60 x 40
    // rectangle is passed as 120 x 80. The offset is the unflipped one, so the flips are not part
    // of the result.
    const float s = contentScale();
    const Rect rect(_rect.origin.x * s, _rect.origin.y * s, _rect.size.width * s, _rect.size.height * s);
    return SpriteFrame::createWithTexture(_texture, rect, _rectRotated, _unflippedOffsetPositionFromCenter * s,
                                          Size(_contentSize.width * s, _contentSize.height * s));
}

void Sprite::setDisplayFrameWithAnimationName(const std::string& animationName, ssize_t frameIndex) {
    Animation* animation = AnimationCache::getInstance()->getAnimation(animationName);
    if (animation == nullptr) {
        log("Sprite: no animation named '%s'", animationName.c_str());
        return;
    }
    const Vector<AnimationFrame*>& frames = animation->getFrames();
    // The sign is checked first, so a negative index never reaches at().
    if (frameIndex < 0 || frameIndex >= frames.size()) {
        log("Sprite: animation '%s' has no frame %ld", animationName.c_str(), static_cast<long>(frameIndex));
        return;
    }
    setSpriteFrame(frames.at(frameIndex)->getSpriteFrame());
}

// ---- batching ----

void Sprite::setBatchNode(SpriteBatchNode* spriteBatchNode) {
    _batchNode = spriteBatchNode;
    if (_batchNode == nullptr) {
        _atlasIndex = INDEX_NOT_INITIALIZED;
        _textureAtlas = nullptr;
        _batchQuadRecursiveDirty = false;
        setDirty(false);
        // updateTransform() may have left batch-space corners in the quad; draw() needs them in
        // node space again.
        setQuadPositionsInNodeSpace();
    } else {
        // A placeholder until updateTransform() computes the real matrix. The atlas index is not
        // assigned here; that goes through setAtlasIndex().
        _transformToBatch = Mat4::IDENTITY;
        _textureAtlas = _batchNode->getTextureAtlas();
    }
}

void Sprite::setDirtyRecursively(bool value) {
    _batchQuadRecursiveDirty = value;
    setDirty(value);
    for (Node* child : _children) {
        // Follows sprite children only; a child of another type ends the descent on its branch.
        if (auto* sprite = dynamic_cast<Sprite*>(child)) sprite->setDirtyRecursively(true);
    }
}

void Sprite::setReorderChildDirtyRecursively() {
    // A set flag means the ancestors have been dealt with, which also ends the repeated calls from
    // the loop below quickly.
    if (_reorderChildDirty) return;
    _reorderChildDirty = true;
    // The ancestors need the flag because sortAllChildren() returns at a node without it and would
    // never reach a changed grandchild. The walk ends at the batch node or at the first ancestor
    // that is not a sprite.
    for (Node* node = _parent; node != nullptr && node != _batchNode; node = node->getParent()) {
        auto* sprite = dynamic_cast<Sprite*>(node);
        if (sprite == nullptr) break;
        sprite->setReorderChildDirtyRecursively();
    }
}

void Sprite::markDirtyAfterTransformChange() {
    // Several setters in a row cost one walk through the children: the first sets the flag, and
    // later ones stop here until it is cleared.
    if (_batchQuadRecursiveDirty) return;
    _batchQuadRecursiveDirty = true;
    setDirty(true);
    // The children's batch matrices are built on this sprite's matrix, so their quads are outdated
    // as well.
    if (!_children.empty()) setDirtyRecursively(true);
}

void Sprite::updateTransform() {
    // The parent sprite must be updated before its children, because its hidden flag and its batch
    // matrix are both read below.
    if (isDirty()) {
        Sprite* parentSprite = nullptr;
        // Stays null directly under the batch node, where the node's own transform already leads
        // into batch space.
        if (_parent != nullptr && _parent != _batchNode) parentSprite = dynamic_cast<Sprite*>(_parent);

        if (!_visible || (parentSprite != nullptr && parentSprite->_shouldBeHidden)) {
            // A hidden sprite keeps its place in the atlas; with its four corners on one point the
            // quad covers no pixels. Child sprites see _shouldBeHidden and collapse too, even if
            // they are visible themselves.
            _quad.br.vertices = _quad.tl.vertices = _quad.tr.vertices = _quad.bl.vertices = Vec3(0, 0, 0);
            _shouldBeHidden = true;
        } else {
            _shouldBeHidden = false;
            if (parentSprite == nullptr) {
                _transformToBatch = getNodeToParentTransform();
            } else {
                // The local transform applies first and the parent's second, so the order of the
                // factors matters.
                _transformToBatch = parentSprite->_transformToBatch * getNodeToParentTransform();
            }

            // The matrix is column-major: m[0], m[1] hold the x axis, m[4], m[5] the y axis and
            // m[12], m[13] the translation. sr2 is negated here and subtracted in corner(), so
            // m[4] enters with its own sign. At scale 2 and translation (100, 50), the corner (25,
            // 10) becomes (150, 70). The depth comes from _positionZ, not from the matrix.
            const float* m = _transformToBatch.m;
            const float x1 = _offsetPosition.x;
            const float y1 = _offsetPosition.y;
            const float x2 = x1 + _rect.size.width;
            const float y2 = y1 + _rect.size.height;
            const float cr = m[0];
            const float sr = m[1];
            const float cr2 = m[5];
            const float sr2 = -m[4];
            const float x = m[12];
            const float y = m[13];
            const float z = _positionZ;
            auto corner = [&](float px, float py) { return Vec3(px * cr - py * sr2 + x, px * sr + py * cr2 + y, z); };
            _quad.bl.vertices = corner(x1, y1);
            _quad.br.vertices = corner(x2, y1);
            _quad.tl.vertices = corner(x1, y2);
            _quad.tr.vertices = corner(x2, y2);
        }

        // The index is -1 while the sprite has no place in an atlas, and nothing is written then.
        if (_textureAtlas != nullptr && _atlasIndex >= 0) _textureAtlas->updateQuad(&_quad, _atlasIndex);
        _batchQuadRecursiveDirty = false;
        setDirty(false);
    }
    Node::updateTransform();
}

// ---- children ----

void Sprite::addChild(Node* child, int zOrder, int tag) {
    if (child == nullptr) return;
    if (_batchNode != nullptr) {
        auto* sprite = dynamic_cast<Sprite*>(child);
        if (sprite == nullptr) {
            log("Sprite: only sprites can be children of a sprite in a batch");
            return;
        }
        // The batch is asked first. If it refuses the sprite, the child is not added to the node
        // tree either, which keeps tree and atlas in agreement.
        if (!_batchNode->appendChild(sprite)) return;
        if (!_reorderChildDirty) setReorderChildDirtyRecursively();
    }
    Node::addChild(child, zOrder, tag);
}

void Sprite::addChild(Node* child, int zOrder, const std::string& name) {
    if (child == nullptr) return;
    if (_batchNode != nullptr) {
        auto* sprite = dynamic_cast<Sprite*>(child);
        if (sprite == nullptr) {
            log("Sprite: only sprites can be children of a sprite in a batch");
            return;
        }
        if (!_batchNode->appendChild(sprite)) return;
        if (!_reorderChildDirty) setReorderChildDirtyRecursively();
    }
    Node::addChild(child, zOrder, name);
}

void Sprite::reorderChild(Node* child, int zOrder) {
    if (child == nullptr) return;
    // With the flag already set a sort is pending and will cover this change too, so the batch is
    // told just once.
    if (_batchNode != nullptr && !_reorderChildDirty) {
        setReorderChildDirtyRecursively();
        _batchNode->reorderBatch(true);
    }
    Node::reorderChild(child, zOrder);
}

void Sprite::removeChild(Node* child, bool cleanup) {
    // The membership test keeps a node that is not a child of this sprite from being taken out of
    // the atlas. Removal from the atlas comes first, while the child is still attached.
    if (_batchNode != nullptr && child != nullptr && _children.contains(child)) {
        if (auto* sprite = dynamic_cast<Sprite*>(child)) _batchNode->removeSpriteFromAtlas(sprite);
    }
    Node::removeChild(child, cleanup);
}

void Sprite::removeAllChildrenWithCleanup(bool cleanup) {
    if (_batchNode != nullptr) {
        // The atlas entries go before the child list is emptied, as the list is what leads to
        // them.
        for (Node* child : _children) {
            if (auto* sprite = dynamic_cast<Sprite*>(child)) _batchNode->removeSpriteFromAtlas(sprite);
        }
    }
    Node::removeAllChildrenWithCleanup(cleanup);
}

void Sprite::sortAllChildren() {
    if (!_reorderChildDirty) return;
    // A list already in order is not sorted again. The stable sort leaves children that compare
    // equal in their present order.
    if (!std::is_sorted(_children.begin(), _children.end(), nodeComparisonLess))
        std::stable_sort(_children.begin(), _children.end(), nodeComparisonLess);
    // In a batch the whole subtree shares one atlas, so the sort descends at once; children
    // without the flag return immediately.
    if (_batchNode != nullptr) {
        for (Node* child : _children) child->sortAllChildren();
    }
    _reorderChildDirty = false;
}

// ---- drawing ----

void Sprite::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (renderer == nullptr) return;
    // The visibility test runs only when the transform changed; in other frames the last answer in
    // _insideBounds is reused.
    if (flags & FLAGS_TRANSFORM_DIRTY) _insideBounds = renderer->checkVisibility(transform, _contentSize);
    // No program (a missing ETC program with nothing before it) or no texture: nothing to draw with.
    if (!_insideBounds || _glProgramState == nullptr || _texture == nullptr) return;
    // The command is a member and receives the address of _quad. The renderer holds plain pointers
    // until the end of the frame, so the sprite must live that long.
    _quadCommand.init(_globalZOrder, _texture->getName(), _glProgramState, _blendFunc, &_quad, 1, transform,
                      _texture->getAlphaTextureName());
    renderer->addCommand(&_quadCommand);
}

// ---- colour ----

void Sprite::setOpacityModifyRGB(bool modify) {
    if (_opacityModifyRGB == modify) return;
    _opacityModifyRGB = modify;
    // The stored colours were computed under the old setting and have to be redone.
    updateColor();
}

void Sprite::updateColor() {
    Color4B color(_displayedColor.r, _displayedColor.g, _displayedColor.b, _displayedOpacity);
    if (_opacityModifyRGB) {
        // At opacity 128 a red of 200 becomes 200 * 128 / 255 = 100.4, cut to 100. The alpha byte
        // itself stays 128.
        const float alpha = _displayedOpacity / 255.0f;
        color.r = static_cast<uint8_t>(color.r * alpha);
        color.g = static_cast<uint8_t>(color.g * alpha);
        color.b = static_cast<uint8_t>(color.b * alpha);
    }
    _quad.bl.colors = _quad.br.colors = _quad.tl.colors = _quad.tr.colors = color;

    // A colour change needs no new corners, so the quad goes to the atlas directly. Without an
    // index or atlas it is marked dirty, leaving the write to updateTransform().
    if (_batchNode != nullptr) {
        if (_atlasIndex != INDEX_NOT_INITIALIZED && _textureAtlas != nullptr) {
            _textureAtlas->updateQuad(&_quad, _atlasIndex);
        } else {
            setDirty(true);
        }
    }
}

// ---- transform setters: each marks the batched quad dirty ----

void Sprite::setPosition(const Vec2& position) {
    Node::setPosition(position);
    markDirtyAfterTransformChange();
}

void Sprite::setPosition(float x, float y) {
    Node::setPosition(x, y);
    markDirtyAfterTransformChange();
}

void Sprite::setPositionZ(float positionZ) {
    Node::setPositionZ(positionZ);
    markDirtyAfterTransformChange();
}

void Sprite::setRotation(float rotation) {
    Node::setRotation(rotation);
    markDirtyAfterTransformChange();
}

void Sprite::setRotationSkewX(float rotationX) {
    Node::setRotationSkewX(rotationX);
    markDirtyAfterTransformChange();
}

void Sprite::setRotationSkewY(float rotationY) {
    Node::setRotationSkewY(rotationY);
    markDirtyAfterTransformChange();
}

void Sprite::setSkewX(float skewX) {
    Node::setSkewX(skewX);
    markDirtyAfterTransformChange();
}

void Sprite::setSkewY(float skewY) {
    Node::setSkewY(skewY);
    markDirtyAfterTransformChange();
}

void Sprite::setScaleX(float scaleX) {
    Node::setScaleX(scaleX);
    markDirtyAfterTransformChange();
}

void Sprite::setScaleY(float scaleY) {
    Node::setScaleY(scaleY);
    markDirtyAfterTransformChange();
}

void Sprite::setScale(float scale) {
    Node::setScale(scale);
    markDirtyAfterTransformChange();
}

void Sprite::setScale(float scaleX, float scaleY) {
    Node::setScale(scaleX, scaleY);
    markDirtyAfterTransformChange();
}

void Sprite::setAnchorPoint(const Vec2& anchor) {
    Node::setAnchorPoint(anchor);
    markDirtyAfterTransformChange();
}

void Sprite::setVisible(bool visible) {
    Node::setVisible(visible);
    // Visibility counts as a transform change because updateTransform() is what collapses or
    // restores the batched quad, for this sprite and its sprite children.
    markDirtyAfterTransformChange();
}

void Sprite::ignoreAnchorPointForPosition(bool value) {
    Node::ignoreAnchorPointForPosition(value);
}

std::string Sprite::getDescription() const {
    GLuint name = 0;
    // In a batch the atlas's texture is reported, since that is the one drawn; 0 stands for no
    // texture.
    if (_batchNode != nullptr) {
        Texture2D* texture = _batchNode->getTextureAtlas() != nullptr ? _batchNode->getTextureAtlas()->getTexture() : nullptr;
        name = texture != nullptr ? texture->getName() : 0;
    } else if (_texture != nullptr) {
        name = _texture->getName();
    }
    return StringUtils::format("<Sprite | Tag = %d, TextureID = %d>", _tag, static_cast<int>(name));
}

}  // namespace stage
