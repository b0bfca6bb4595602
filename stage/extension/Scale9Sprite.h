#pragma once

#include "stage/foundation/Types.h"
#include "stage/foundation/math/Geometry.h"
#include "stage/scene/Node.h"

#include <string>

namespace stage {
class Sprite;
class SpriteBatchNode;
class SpriteFrame;
class Texture2D;
}  // namespace stage

namespace stage::extension {

// One image region drawn at any size: cap insets cut it into a 3 x 3 grid whose corners
// keep their size, whose edges stretch along one axis and whose centre stretches along
// both. The nine parts are ordinary self-drawing sprites (children of this node) over the
// texture of a batch node this node owns. Rectangles and insets are in points; an inset
// rectangle's origin is the left and top cap, its size the centre's size, relative to the
// image region (y downwards). A zero inset rectangle cuts the region into equal thirds.
class Scale9Sprite : public Node {
public:
    // An empty nine-slice sprite (no image, no parts).
    static Scale9Sprite* create();
    // The image file, or the part `rect` of it (Rect::ZERO: the whole image). A file that
    // does not load gives an empty nine-slice sprite.
    static Scale9Sprite* create(const std::string& file, const Rect& rect, const Rect& capInsets);
    static Scale9Sprite* create(const std::string& file, const Rect& rect);
    static Scale9Sprite* create(const Rect& capInsets, const std::string& file);
    static Scale9Sprite* create(const std::string& file);
    // Null for a null frame or a frame without a texture.
    static Scale9Sprite* createWithSpriteFrame(SpriteFrame* spriteFrame, const Rect& capInsets);
    static Scale9Sprite* createWithSpriteFrame(SpriteFrame* spriteFrame);
    // Null when the sprite frame cache has no frame of that name; the one-argument form
    // then logs "Could not allocate Scale9Sprite()".
    static Scale9Sprite* createWithSpriteFrameName(const std::string& spriteFrameName, const Rect& capInsets);
    static Scale9Sprite* createWithSpriteFrameName(const std::string& spriteFrameName);

    Scale9Sprite();
    ~Scale9Sprite() override;

    // ---- added virtual operations ----
    virtual bool initWithFile(const std::string& file, const Rect& rect, const Rect& capInsets);
    virtual bool initWithFile(const std::string& file, const Rect& rect);
    virtual bool initWithFile(const Rect& capInsets, const std::string& file);
    virtual bool initWithFile(const std::string& file);
    // False for a null frame or a frame without a texture (nothing changes then).
    virtual bool initWithSpriteFrame(SpriteFrame* spriteFrame, const Rect& capInsets);
    virtual bool initWithSpriteFrame(SpriteFrame* spriteFrame);
    // False for a name the sprite frame cache does not hold (nothing changes then).
    virtual bool initWithSpriteFrameName(const std::string& spriteFrameName, const Rect& capInsets);
    virtual bool initWithSpriteFrameName(const std::string& spriteFrameName);
    // Rebuilds from the batch node's texture when it is not null; always true. `rotated`:
    // the region is stored a quarter turn clockwise in the texture.
    virtual bool initWithBatchNode(SpriteBatchNode* batchNode, const Rect& rect, bool rotated,
                                   const Rect& capInsets);
    virtual bool initWithBatchNode(SpriteBatchNode* batchNode, const Rect& rect, const Rect& capInsets);
    // Replaces every child by nine new parts cut from `rect` of the batch node's texture
    // (Rect::ZERO: the whole texture); the content size and preferred size become the
    // region's size. A null batch node leaves the nine-slice sprite empty and gives false.
    virtual bool updateWithBatchNode(SpriteBatchNode* batchNode, const Rect& rect, bool rotated,
                                     const Rect& capInsets);
    // Rebuilds from the frame with default insets and zeroes the four inset fields. A
    // null frame (or one without a texture) is refused with a log line.
    virtual void setSpriteFrame(SpriteFrame* spriteFrame);
    // The region's size at the last rebuild.
    virtual Size getOriginalSize() const { return _originalSize; }
    virtual Size getPreferredSize() const { return _preferredSize; }
    // The content size to draw at.
    virtual void setPreferredSize(const Size& size);
    // As last given (may be Rect::ZERO).
    virtual Rect getCapInsets() const { return _capInsets; }
    // Rebuilds with these insets and keeps the content size.
    virtual void setCapInsets(const Rect& capInsets);
    // The four single insets build the inset rectangle; all 0 means equal thirds.
    virtual float getInsetLeft() const { return _insetLeft; }
    virtual void setInsetLeft(float insetLeft);
    virtual float getInsetTop() const { return _insetTop; }
    virtual void setInsetTop(float insetTop);
    virtual float getInsetRight() const { return _insetRight; }
    virtual void setInsetRight(float insetRight);
    virtual float getInsetBottom() const { return _insetBottom; }
    virtual void setInsetBottom(float insetBottom);

    // ---- Node overrides ----
    // Marks the parts for layout at the next visit.
    void setContentSize(const Size& size) override;
    // Lays the parts out first when the size or the image changed.
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    // The colour and opacity operations do nothing while there is no image; otherwise
    // they act as a node's (reaching the parts) and also reach the batch node's children.
    void setOpacity(uint8_t opacity) override;
    void updateDisplayedOpacity(uint8_t parentOpacity) override;
    void setColor(const Color3B& color) override;
    void updateDisplayedColor(const Color3B& parentColor) override;
    void setOpacityModifyRGB(bool modify) override;
    bool isOpacityModifyRGB() const override { return _opacityModifyRGB; }
    bool init() override;

    // A new autoreleased nine-slice sprite over the same batch node and region with other
    // insets (cut as not rotated); null when it cannot be made.
    Scale9Sprite* resizableSpriteWithCapInsets(const Rect& capInsets);

protected:
    // Places and scales the nine parts for the content size.
    void updatePositions();
    // Sets the cap insets from the four single insets.
    void updateCapInset();
    // Removes every child and drops the nine parts.
    void releaseParts();
    // The parts' rectangles, z orders and add order for the current region and insets.
    void createParts(Texture2D* texture);

    bool _spritesGenerated = false;
    Rect _spriteRect;
    bool _spriteFrameRotated = false;
    Rect _capInsetsInternal;
    bool _positionsAreDirty = false;
    SpriteFrame* _spriteFrame = nullptr;      // retained
    SpriteBatchNode* _scale9Image = nullptr;  // retained
    // The nine parts, each retained.
    Sprite* _topLeft = nullptr;
    Sprite* _top = nullptr;
    Sprite* _topRight = nullptr;
    Sprite* _left = nullptr;
    Sprite* _centre = nullptr;
    Sprite* _right = nullptr;
    Sprite* _bottomLeft = nullptr;
    Sprite* _bottom = nullptr;
    Sprite* _bottomRight = nullptr;
    bool _opacityModifyRGB = false;
    Size _originalSize;
    Size _preferredSize;
    Rect _capInsets;
    float _insetLeft = 0;
    float _insetTop = 0;
    float _insetRight = 0;
    float _insetBottom = 0;
};

}  // namespace stage::extension
