#pragma once

// Conditions the generated sprite-batch bindings test before a call reaches the engine
// (their tables name them in @guard): positions in a batch's child list and quad buffer.

#include "stage/renderer/TextureAtlas.h"
#include "stage/scene/SpriteBatchNode.h"

#include <sys/types.h>

namespace stage::lua_words {

// True for an index of the quads the batch holds; `orEnd` also takes the index just past
// them (where a new quad may go).
inline bool quadIndexInBatch(const SpriteBatchNode* batch, ssize_t index, bool orEnd) {
    const TextureAtlas* atlas = batch->getTextureAtlas();
    if (atlas == nullptr || index < 0) return false;
    const ssize_t quads = atlas->getTotalQuads();
    return orEnd ? index <= quads : index < quads;
}

// True for an index of the batch's child list.
inline bool childIndexOf(const SpriteBatchNode* batch, ssize_t index) {
    return index >= 0 && index < batch->getChildrenCount();
}

}  // namespace stage::lua_words
