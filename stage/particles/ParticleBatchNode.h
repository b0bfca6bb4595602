#pragma once

#include "stage/foundation/Types.h"
#include "stage/renderer/BatchCommand.h"
#include "stage/scene/Node.h"
#include "stage/scene/TextureProtocol.h"

#include <sys/types.h>

#include <string>

namespace stage {

class ParticleSystem;
class Texture2D;
class TextureAtlas;

// Draws any number of quad particle systems of one texture with one batch command. Each
// child owns a contiguous run of atlas slots, as many as its total particles, in the
// order of the children: child k's atlas index is the sum of the totals before it, and
// the atlas's quad count is the sum of all. Children simulate from their own updates and
// write straight into the atlas; the batch never visits them.
class ParticleBatchNode : public Node, public TextureProtocol {
public:
    // What scripts get when they leave the capacity out.
    static constexpr int DEFAULT_CAPACITY = 500;

    static ParticleBatchNode* createWithTexture(Texture2D* texture, int capacity = DEFAULT_CAPACITY);
    static ParticleBatchNode* create(const std::string& fileImage, int capacity = DEFAULT_CAPACITY);

    ParticleBatchNode() = default;
    ~ParticleBatchNode() override;

    // Always true: without an atlas the batch has nothing to draw.
    bool initWithTexture(Texture2D* tex, int capacity);
    bool initWithFile(const std::string& fileImage, int capacity);

    using Node::addChild;
    // Only quad particle systems on the batch's texture are taken, and only while the atlas
    // can hold their runs; others are refused with a log line.
    void addChild(Node* child, int zOrder, int tag) override;
    void addChild(Node* child, int zOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup) override;
    void removeAllChildrenWithCleanup(bool doCleanup) override;
    void reorderChild(Node* child, int zOrder) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    // Draws the atlas; the children are never visited.
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

    Texture2D* getTexture() const override;
    void setTexture(Texture2D* texture) override;
    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }

    // Opens the system's run at `index`; false (with a log line, nothing changed) when the
    // atlas cannot hold it.
    bool insertChild(ParticleSystem* system, int index);
    void removeChildAtIndex(int index, bool doCleanup);
    // Collapses the quad to the origin so that it draws nothing.
    void disableParticle(int particleIndex);

    // Resizes a child's run from oldTotal to newTotal slots (cleared), moving the later
    // runs; false (with a log line, nothing changed) when the atlas cannot hold it. The
    // caller then stores the new total and calls updateAllAtlasIndexes.
    bool resizeChildSlots(ParticleSystem* child, int oldTotal, int newTotal);
    // Recomputes every child's atlas index as the running sum of the totals before it.
    void updateAllAtlasIndexes();

    TextureAtlas* getTextureAtlas() const { return _textureAtlas; }
    // Retains the new atlas, releases the old one.
    void setTextureAtlas(TextureAtlas* atlas);

    std::string getDescription() const override;

protected:
    // The child as a quad particle system this batch can take, or null with a log line.
    ParticleSystem* acceptableChild(Node* child);
    // Inserts, names and parents the child by z order; the position it took.
    int insertByZOrder(ParticleSystem* child, int z, int aTag, const std::string& name, bool setTag);
    void addSystem(Node* child, int zOrder, int tag, const std::string& name, bool setTag);
    // Makes room for `extra` more quads; false with a log line when the atlas cannot grow.
    bool ensureRoomFor(ssize_t extra);

    TextureAtlas* _textureAtlas = nullptr;  // retained
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    BatchCommand _batchCommand;
};

}  // namespace stage
