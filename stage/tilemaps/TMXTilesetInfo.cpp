/*
 * Computes where a tile lies in its sheet from the sheet's size, margin and spacing.
 */
#include "stage/tilemaps/TMXTilesetInfo.h"

#include "stage/tilemaps/TMXTileFlags.h"

namespace stage {

Rect TMXTilesetInfo::getRectForGID(uint32_t gid) const {
    const uint32_t id = (gid & kTMXTileGidMask) - static_cast<uint32_t>(_firstGid);
    const float stepX = _tileSize.width + static_cast<float>(_spacing);
    const float stepY = _tileSize.height + static_cast<float>(_spacing);
    // A sheet narrower than one tile (or a tile of no width) has no columns.
    const float fit = stepX > 0 ? (_imageSize.width - 2.0f * _margin + _spacing) / stepX : 0.0f;
    // The range is tested before the cast, which is undefined for values that do not fit. With
    // width 256, tile 32, spacing 2 and margin 1, fit is 256 / 34 = 7.5, so 7 columns; id 9 then
    // lies at x = 1 + 2 * 34 = 69.
    const uint32_t columns = fit >= 1.0f && fit < 4294967296.0f ? static_cast<uint32_t>(fit) : 0u;
    const float margin = static_cast<float>(_margin);
    if (columns == 0) return Rect(margin + static_cast<float>(id) * stepX, margin, _tileSize.width, _tileSize.height);
    return Rect(margin + static_cast<float>(id % columns) * stepX, margin + static_cast<float>(id / columns) * stepY,
                _tileSize.width, _tileSize.height);
}

}  // namespace stage
