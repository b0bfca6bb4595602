#pragma once

#include "stage/foundation/Types.h"
#include "stage/foundation/math/Geometry.h"
#include "stage/foundation/math/Mat4.h"
#include "stage/foundation/math/Vec2.h"
#include "stage/renderer/QuadCommand.h"
#include "stage/scene/Node.h"
#include "stage/scene/TextureProtocol.h"

#include <sys/types.h>

#include <string>

namespace stage {

class SpriteBatchNode;
class SpriteFrame;
class Texture2D;
class TextureAtlas;

// One rectangle of a texture shown as a textured, coloured quad. Self-rendering by default
// (one quad command in node space, merged by the renderer with neighbours of equal
// material); while it is a descendant of a SpriteBatchNode its quad lives in the batch's
// atlas in batch space, and only the batch draws. Rectangles are in points; texture rows
// run downwards (v = 0 is the top of the image).
class Sprite : public Node, public TextureProtocol {
public:
    // The sprite's atlas index while it is in no atlas.
    static constexpr ssize_t INDEX_NOT_INITIALIZED = -1;

    // Empty sprite on the shared white texture, zero rectangle.
    static Sprite* create();
    // The whole image; null when it cannot be loaded.
    static Sprite* create(const std::string& filename);
    static Sprite* create(const std::string& filename, const Rect& rect);
    static Sprite* createWithTexture(Texture2D* texture);
    static Sprite* createWithTexture(Texture2D* texture, const Rect& rect, bool rotated = false);
    // Null for a null frame.
    static Sprite* createWithSpriteFrame(SpriteFrame* spriteFrame);
    // Null for a name the sprite frame cache does not know.
    static Sprite* createWithSpriteFrameName(const std::string& spriteFrameName);

    Sprite();
    ~Sprite() override;

    // ---- added virtual operations ----
    virtual SpriteBatchNode* getBatchNode() const { return _batchNode; }
    // Non-null: batched (quad goes to the batch's atlas). Null: self-rendering again.
    virtual void setBatchNode(SpriteBatchNode* spriteBatchNode);
    // Loads the image through the texture cache and shows all of it.
    virtual void setTexture(const std::string& filename);
    // Null stands for the shared white texture.
    void setTexture(Texture2D* texture) override;
    Texture2D* getTexture() const override { return _texture; }
    virtual void setTextureRect(const Rect& rect);
    // untrimmedSize becomes the content size; the rectangle sits inside it at its offset.
    virtual void setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize);
    // Stores the rectangle only.
    virtual void setVertexRect(const Rect& rect);
    virtual void setSpriteFrame(const std::string& spriteFrameName);
    virtual void setSpriteFrame(SpriteFrame* newFrame);
    virtual void setDisplayFrame(SpriteFrame* newFrame) { setSpriteFrame(newFrame); }
    virtual bool isFrameDisplayed(SpriteFrame* frame) const;
    // A new autoreleased frame describing what the sprite shows (not the stored frame).
    virtual SpriteFrame* getSpriteFrame() const;
    virtual SpriteFrame* getDisplayFrame() const { return getSpriteFrame(); }
    virtual SpriteFrame* displayFrame() const { return getSpriteFrame(); }
    // Frame `frameIndex` of the cached animation of that name; nothing for an unknown
    // name or an index outside its frames.
    virtual void setDisplayFrameWithAnimationName(const std::string& animationName, ssize_t frameIndex);
    virtual bool isDirty() const { return _batchQuadDirty; }
    virtual void setDirty(bool dirty) { _batchQuadDirty = dirty; }
    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }
    // A null texture is replaced by the white one.
    virtual bool initWithTexture(Texture2D* texture);
    virtual bool initWithTexture(Texture2D* texture, const Rect& rect);
    virtual bool initWithTexture(Texture2D* texture, const Rect& rect, bool rotated);
    virtual bool initWithSpriteFrame(SpriteFrame* spriteFrame);
    virtual bool initWithSpriteFrameName(const std::string& spriteFrameName);
    virtual bool initWithFile(const std::string& filename);
    virtual bool initWithFile(const std::string& filename, const Rect& rect);
    // Rectangle in points.
    virtual void setTextureCoords(Rect rect);
    virtual void updateBlendFunc();
    virtual void setReorderChildDirtyRecursively();
    virtual void setDirtyRecursively(bool value);

    // ---- Node overrides ----
    // "<Sprite | Tag = %d, TextureID = %d>"
    std::string getDescription() const override;
    void setScaleX(float scaleX) override;
    void setScaleY(float scaleY) override;
    void setScale(float scale) override;
    void setScale(float scaleX, float scaleY) override;
    void setPosition(const Vec2& position) override;
    void setPosition(float x, float y) override;
    void setPositionZ(float positionZ) override;
    void setSkewX(float skewX) override;
    void setSkewY(float skewY) override;
    void setAnchorPoint(const Vec2& anchor) override;
    void setVisible(bool visible) override;
    void setRotation(float rotation) override;
    void setRotationSkewX(float rotationX) override;
    void setRotationSkewY(float rotationY) override;
    void ignoreAnchorPointForPosition(bool value) override;
    using Node::addChild;
    // While batched the child must be a Sprite; anything else is refused with a log line.
    void addChild(Node* child, int zOrder, int tag) override;
    void addChild(Node* child, int zOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void reorderChild(Node* child, int zOrder) override;
    void sortAllChildren() override;
    // Self-rendering only: one quad command when inside the window.
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    // Batched only: writes the quad, in batch space, into the atlas when dirty.
    void updateTransform() override;
    void setOpacityModifyRGB(bool modify) override;
    bool isOpacityModifyRGB() const override { return _opacityModifyRGB; }
    bool init() override;
    void updateColor() override;

    // ---- plain accessors ----
    TextureAtlas* getTextureAtlas() const { return _textureAtlas; }
    void setTextureAtlas(TextureAtlas* textureAtlas) { _textureAtlas = textureAtlas; }
    ssize_t getAtlasIndex() const { return _atlasIndex; }
    void setAtlasIndex(ssize_t atlasIndex) { _atlasIndex = atlasIndex; }
    const Rect& getTextureRect() const { return _rect; }
    bool isTextureRectRotated() const { return _rectRotated; }
    // Bottom-left corner of the quad in node space, points.
    const Vec2& getOffsetPosition() const { return _offsetPosition; }
    const V3F_C4B_T2F_Quad& getQuad() const { return _quad; }
    bool isFlippedX() const { return _flippedX; }
    void setFlippedX(bool flippedX);
    bool isFlippedY() const { return _flippedY; }
    void setFlippedY(bool flippedY);

protected:
    // Marks the sprite (and its sprite children) for a new batched quad.
    void markDirtyAfterTransformChange();
    // Corner positions in node space from the offset position and the rectangle size.
    void setQuadPositionsInNodeSpace();
    // The program state for a texture: the ETC one for ETC textures, else the plain one.
    void chooseProgramStateFor(Texture2D* texture);

    // Hottest first, as in Node: a parent's visit asks the cache for the first
    // Node::kSubclassFrameBytes of them ahead of time (the batch flags a setter writes are
    // Node's _batchQuadDirty and _batchQuadRecursiveDirty).
    bool _shouldBeHidden = false;
    bool _insideBounds = true;
    BlendFunc _blendFunc;
    SpriteBatchNode* _batchNode = nullptr;  // not owned
    TextureAtlas* _textureAtlas = nullptr;  // the batch's, not owned
    ssize_t _atlasIndex = INDEX_NOT_INITIALIZED;
    Texture2D* _texture = nullptr;          // retained
    V3F_C4B_T2F_Quad _quad;
    QuadCommand _quadCommand;
    Mat4 _transformToBatch;

    SpriteFrame* _spriteFrame = nullptr;    // retained, only kept alive
    Rect _rect;
    bool _rectRotated = false;
    bool _opacityModifyRGB = false;
    bool _flippedX = false;
    bool _flippedY = false;
    Vec2 _offsetPosition;
    Vec2 _unflippedOffsetPositionFromCenter;

private:
    Sprite(const Sprite&) = delete;
    Sprite& operator=(const Sprite&) = delete;
};

}  // namespace stage
