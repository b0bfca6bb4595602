/*
 * Keeps a layer's GID array under an ownership flag: while it is set, the destructor and setTiles
 * free the array; once cleared, the pointer stays readable but is another's to free.
 */
#include "stage/tilemaps/TMXLayerInfo.h"

#include "stage/tilemaps/TMXTileFlags.h"

#include <cmath>
#include <cstdlib>

namespace stage {

TMXLayerInfo::~TMXLayerInfo() {
    if (_ownTiles) std::free(_tiles);
}

void TMXLayerInfo::setTiles(uint32_t* tiles) {
    if (_ownTiles && _tiles != tiles) std::free(_tiles);
    _tiles = tiles;
}

uint32_t TMXLayerInfo::cellCount() const {
    const float w = _layerSize.width, h = _layerSize.height;
    // The ceiling also keeps each side far below the 32-bit range.
    if (!(w >= 1 && h >= 1 && w <= kTMXMaxLayerCells && h <= kTMXMaxLayerCells)) return 0;
    // A width of 10.5 gives 0, as no row-by-row index fits it.
    if (std::floor(w) != w || std::floor(h) != h) return 0;
    const uint64_t cells = static_cast<uint64_t>(w) * static_cast<uint64_t>(h);
    return cells <= kTMXMaxLayerCells ? static_cast<uint32_t>(cells) : 0;
}

}  // namespace stage
