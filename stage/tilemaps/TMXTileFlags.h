#pragma once

#include <cstdint>

namespace stage {

// The flag bits and id part of a TMX global tile id (GID).
enum TMXTileFlags_ : uint32_t {
    TileFlipHorizontal = 0x80000000u,
    TileFlipVertical = 0x40000000u,
    TileFlipDiagonal = 0x20000000u,
    TileFlipAll = 0xe0000000u,
    TileGidMask = 0x1fffffffu,
};
using TMXTileFlags = TMXTileFlags_;

constexpr uint32_t kTMXTileGidMask = TileGidMask;

// Map orientation codes.
enum TMXOrientation {
    MapOrientationOrthogonal = 0,
    MapOrientationHexagonal = 1,
    MapOrientationIsometric = 2,
};

// The largest layer the reader accepts (cells); larger ones get no GID array.
constexpr uint64_t kTMXMaxLayerCells = 16u * 1024u * 1024u;

}  // namespace stage
