#pragma once

#include "stage/foundation/Types.h"
#include "stage/renderer/BatchCommand.h"
#include "stage/scene/Node.h"
#include "stage/scene/TextureProtocol.h"

#include <sys/types.h>

#include <string>
#include <vector>

namespace stage {

class Sprite;
class Texture2D;
class TextureAtlas;

// Draws every sprite below it (at any depth) from one texture atlas with one batch
// command. The scene-graph order of its sprites, the descendant list and the atlas
// quads are kept in step: a sprite's atlas index is its position in both. Children
// must be sprites on the batch's texture.
class SpriteBatchNode : public Node, public TextureProtocol {
public:
    // Capacity used when 0 is asked for.
    static constexpr ssize_t DEFAULT_CAPACITY = 29;

    static SpriteBatchNode* createWithTexture(Texture2D* texture, ssize_t capacity = DEFAULT_CAPACITY);
    // Null when the image cannot be loaded.
    static SpriteBatchNode* create(const std::string& fileImage, ssize_t capacity = DEFAULT_CAPACITY);

    SpriteBatchNode();
    ~SpriteBatchNode() override;

    // False when the image cannot be loaded (the batch then has no texture).
    bool initWithFile(const std::string& fileImage, ssize_t capacity);
    // False only when the atlas cannot be made.
    bool initWithTexture(Texture2D* texture, ssize_t capacity);
    bool init() override;

    TextureAtlas* getTextureAtlas() const { return _textureAtlas; }
    // Retains the new atlas, releases the old one.
    void setTextureAtlas(TextureAtlas* textureAtlas);
    // Every sprite of the subtree in atlas order.
    const std::vector<Sprite*>& getDescendants() const { return _descendants; }

    Texture2D* getTexture() const override;
    void setTexture(Texture2D* texture) override;
    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }

    // "<SpriteBatchNode | tag = %d>"
    std::string getDescription() const override;

    using Node::addChild;
    // Only sprites on the batch's texture are taken; others are refused with a log line.
    void addChild(Node* child, int zOrder, int tag) override;
    void addChild(Node* child, int zOrder, const std::string& name) override;
    void reorderChild(Node* child, int zOrder) override;
    void removeChild(Node* child, bool cleanup) override;
    void removeChildAtIndex(ssize_t index, bool doCleanup);
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void sortAllChildren() override;
    // Sorts, then draws the whole atlas; the children are not visited.
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    // Puts the sprite and its sprite children at the end of the descendants and the atlas.
    // False (with a log line, nothing changed) when the atlas cannot grow to hold them.
    bool appendChild(Sprite* sprite);
    // Takes the sprite's quad (and its children's) out of the atlas; the sprites draw
    // themselves again. Nothing for a sprite of another batch.
    void removeSpriteFromAtlas(Sprite* sprite);
    // Sets the node's reorder-children flag.
    void reorderBatch(bool reorder);

    // Grows the atlas by one third; false when it cannot.
    bool increaseAtlasCapacity();
    // Puts the sprite's quad at `index` without making it a child. Refused with a log
    // line when the atlas cannot grow to that index or the index lies past the quads in use.
    void insertQuadFromSprite(Sprite* sprite, ssize_t index);
    // Adds a child whose quad its owner places later (atlas index = z).
    SpriteBatchNode* addSpriteWithoutQuad(Sprite* child, int z, int tag);
    // Renumbers the subtree in drawing order from `index`; the next free index.
    ssize_t rebuildIndexInOrder(Sprite* parent, ssize_t index);
    ssize_t highestAtlasIndexInChild(Sprite* sprite);
    ssize_t lowestAtlasIndexInChild(Sprite* sprite);
    // Where a sprite that is already a child of its parent goes in the atlas.
    ssize_t atlasIndexForChild(Sprite* sprite, int z);
    // Exchanges the quads at both indices and the descendants there; out-of-range
    // indices change nothing.
    void swap(ssize_t oldIndex, ssize_t newIndex);
    // Gives the sprite and its subtree consecutive indices in drawing order.
    void updateAtlasIndex(Sprite* sprite, ssize_t* curIndex);

protected:
    void updateBlendFunc();
    // Grows the atlas (one third at a time, up to its limit) until `extra` more quads fit.
    bool ensureRoomFor(ssize_t extra);
    // Appends without checking room; the caller made sure it fits.
    void appendChildUnchecked(Sprite* sprite);

    TextureAtlas* _textureAtlas = nullptr;  // retained
    BlendFunc _blendFunc;
    BatchCommand _batchCommand;
    std::vector<Sprite*> _descendants;  // not retained
};

}  // namespace stage
