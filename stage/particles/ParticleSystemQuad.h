#pragma once

#include "stage/particles/ParticleSystem.h"
#include "stage/renderer/QuadCommand.h"

#include <GLES2/gl2.h>

#include <string>

namespace stage {

class EventCustom;
class SpriteFrame;

// A particle system drawn as one textured, coloured square per live particle. Alone it
// keeps its own quads and submits the written ones as one quad command per frame; inside
// a ParticleBatchNode it writes into the batch's atlas and draws nothing itself.
class ParticleSystemQuad : public ParticleSystem {
public:
    // Capacity 150, nothing else set.
    static ParticleSystemQuad* create();
    static ParticleSystemQuad* create(const std::string& plistFile);
    static ParticleSystemQuad* create(ValueMap& dictionary);
    static ParticleSystemQuad* createWithTotalParticles(int numberOfParticles);

    ParticleSystemQuad() = default;
    ~ParticleSystemQuad() override;

    std::string getDescription() const override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    void updateQuadWithParticle(sParticle* particle, const Vec2& newPosition) override;
    void postStep() override;
    void setBatchNode(ParticleBatchNode* batchNode) override;
    // Growing past the allocation discards the live particles; the system is reset either
    // way. Inside a batch the system's run of atlas slots is resized with it.
    void setTotalParticles(int tp) override;
    // The whole texture; null removes the texture (the system then draws nothing).
    void setTexture(Texture2D* texture) override;
    bool initWithTotalParticles(int numberOfParticles) override;

    // A sub-rectangle (in points) of the texture for every particle. A null texture
    // removes the texture and leaves the texture coordinates alone.
    void setTextureWithRect(Texture2D* texture, const Rect& rect);
    // The frame's whole texture; a null frame changes nothing.
    void setDisplayFrame(SpriteFrame* spriteFrame);
    // Rebuilds the GL buffers after the context was lost.
    void listenRendererRecreated(EventCustom* event);

    // Own quads (null while batched), for inspection.
    const V3F_C4B_T2F_Quad* getQuads() const { return _quads; }
    const GLushort* getIndices() const { return _indices; }

protected:
    bool allocMemory();
    // initWithTotalParticles of a batched system.
    bool reinitInBatch(int numberOfParticles);
    // Quads and indices held while self-rendering: one per particle record.
    int quadCapacity() const;
    void initIndices();
    void setupVBOandVAO();
    void setupVBO();
    void setupBuffers();
    void deleteBuffers();
    void freeArrays();
    void initTexCoordsWithRect(const Rect& rect);
    void updateTexCoords();
    // Grows records, quads and indices to tp; false (counts unchanged) when memory runs out.
    bool growArrays(int tp);
    // The quad the particle writes into, or null when there is none.
    V3F_C4B_T2F_Quad* quadFor(const sParticle* particle);

    V3F_C4B_T2F_Quad* _quads = nullptr;  // malloc'ed, _allocatedParticles of them
    GLushort* _indices = nullptr;        // 6 per quad
    GLuint _vaoName = 0;
    GLuint _buffersVBO[2] = {0, 0};
    QuadCommand _quadCommand;
};

}  // namespace stage
