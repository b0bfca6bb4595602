#pragma once

#include "stage/foundation/math/Vec2.h"

#include <cstdint>
#include <string>

namespace stage {

class Size;
class Sprite;

namespace tmx {

// Places a tile sprite at a cell's lower left corner (`position`, points) with depth z and
// the layer's opacity, and turns or mirrors it by the GID's flag bits.
void setupTileSprite(Sprite* sprite, const Vec2& position, float z, uint8_t opacity, uint32_t gidAndFlags);

// The cell index of a tile coordinate, or -1 (with a log line naming `operation`) for a
// coordinate outside a layer of `layerSize` cells or a layer whose GIDs are gone.
int cellIndex(const Vec2& coordinate, const Size& layerSize, const uint32_t* tiles, const char* operation);

// The vertex z of a cell with automatic depth: rows further down are nearer.
int automaticVertexZ(int orientation, const Size& layerSize, const Vec2& coordinate);

// The layer offset in pixels from the record's offset in tiles.
Vec2 layerOffset(int orientation, const Vec2& offsetInTiles, const Size& mapTileSize);

}  // namespace tmx
}  // namespace stage
