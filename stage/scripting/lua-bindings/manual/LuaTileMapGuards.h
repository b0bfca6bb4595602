#pragma once

// Conditions the generated tile-map bindings test before a call reaches the engine (their
// tables name them in @guard): cells of a layer's or an atlas map's tile data (gone after
// releaseMap), the sizes a layer's data can serve, and layer records whose tiles another
// layer already owns.

#include "stage/platform/TGAReader.h"
#include "stage/tilemaps/TMXLayerRecord.h"
#include "stage/tilemaps/TMXLayerInfo.h"
#include "stage/tilemaps/TileMapAtlas.h"

#include <cmath>

namespace stage::lua_words {

// True for a cell (column, row) inside a width x height grid; NaN and far-off cells are
// outside.
inline bool cellInGrid(const stage::Vec2& cell, float width, float height) {
    return cell.x >= 0 && cell.y >= 0 && cell.x < width && cell.y < height;
}

// True for a cell of the layer's tile data (either kind of layer; a bare one has none).
inline bool cellOfLayer(const TMXLayerRecord* layer, const stage::Vec2& cell) {
    const stage::Size& size = layer->getLayerSize();
    return layer->getTiles() != nullptr && cellInGrid(cell, size.width, size.height);
}

// True for a cell of the atlas map's image.
inline bool cellOfAtlasMap(const TileMapAtlas* map, const stage::Vec2& cell) {
    const sImageTGA* image = map->getTGAInfo();
    return image != nullptr && cellInGrid(cell, image->width, image->height);
}

// The layer reads its tile data through its size, and the data keeps the length it was
// read with: a new size may have whole, non-negative sides and no more cells than the
// size it replaces. A layer without data takes any size.
inline bool cellsWithinTiles(const TMXLayerRecord* layer, const stage::Size& size) {
    if (layer->getTiles() == nullptr) return true;
    if (!(size.width >= 0 && size.height >= 0)) return false;
    if (std::floor(size.width) != size.width || std::floor(size.height) != size.height) return false;
    const stage::Size& held = layer->getLayerSize();
    return static_cast<double>(size.width) * size.height <=
           std::floor(static_cast<double>(held.width)) * std::floor(static_cast<double>(held.height));
}

// A layer takes the tile data of its layer record and frees it when it goes; a record
// whose data a layer has taken would give the same data to a second layer.
inline bool layerInfoUnclaimed(const TMXLayerInfo* info) {
    return info->getOwnTiles() || info->getTiles() == nullptr;
}

}  // namespace stage::lua_words
