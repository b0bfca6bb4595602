#pragma once

// Conditions the generated particle bindings test before a call reaches the engine (their
// tables name them in @guard): positions in a batch's quads and child list, and the batch
// a system draws into (which it does not retain).

#include "stage/particles/ParticleBatchNode.h"
#include "stage/particles/ParticleSystem.h"
#include "stage/renderer/TextureAtlas.h"

namespace stage::lua_words {

// True for a quad the batch holds.
inline bool particleQuadOf(const ParticleBatchNode* batch, int index) {
    const TextureAtlas* atlas = batch->getTextureAtlas();
    return atlas != nullptr && index >= 0 && index < atlas->getTotalQuads();
}

// True where a system's run of quads may start: a quad the batch holds or just past them.
inline bool particleRunStart(const ParticleBatchNode* batch, int index) {
    const TextureAtlas* atlas = batch->getTextureAtlas();
    return atlas != nullptr && index >= 0 && index <= atlas->getTotalQuads();
}

// True for an index of the batch's child list.
inline bool particleChildOf(const ParticleBatchNode* batch, int index) {
    return index >= 0 && index < batch->getChildrenCount();
}

// A system draws into the batch that holds it, or into its own buffers outside a batch: a
// script may name only that batch, or nil for a system whose parent is no batch. Any
// other batch would keep a pointer to a node that may go away before the system.
inline bool batchOfSystem(const ParticleSystem* system, const ParticleBatchNode* batch) {
    const Node* parent = system->getParent();
    if (batch == nullptr) return dynamic_cast<const ParticleBatchNode*>(parent) == nullptr;
    return parent == batch;
}

}  // namespace stage::lua_words
