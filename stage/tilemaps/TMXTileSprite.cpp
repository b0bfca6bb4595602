/*
 * Turns tile map data into sprite settings, array indices, depths and offsets. The functions share
 * no state and work only on their arguments. The two that depend on the map orientation have
 * formulas for orthogonal and isometric maps and answer zero for any other code.
 */
#include "stage/tilemaps/TMXTileSprite.h"

#include "stage/foundation/Log.h"
#include "stage/foundation/Types.h"
#include "stage/scene/Sprite.h"
#include "stage/tilemaps/TMXTileFlags.h"

#include <cmath>

namespace stage::tmx {

// Anchor, flips and rotation are reset first, so a sprite that showed another tile before keeps
// none of its turn.
void setupTileSprite(Sprite* sprite, const Vec2& position, float z, uint8_t opacity, uint32_t gid) {
    sprite->setPosition(position);
    sprite->setPositionZ(z);
    sprite->setAnchorPoint(Vec2::ZERO);
    sprite->setOpacity(opacity);
    sprite->setFlippedX(false);
    sprite->setFlippedY(false);
    sprite->setRotation(0.0f);
    if ((gid & TileFlipDiagonal) != 0) {
        // Turned about its centre: a quarter turn, mirrored for the odd combinations.
        const Size& size = sprite->getContentSize();
        sprite->setAnchorPoint(Vec2(0.5f, 0.5f));
        // The anchor is now the centre, so the position moves there; width and height swap because
        // a quarter turn swaps the sides. A 32 x 64 tile at (0, 0) is centred on (32, 16) and
        // covers 64 x 32 from the same corner.
        sprite->setPosition(Vec2(position.x + size.height / 2, position.y + size.width / 2));
        const uint32_t flags = gid & (TileFlipHorizontal | TileFlipVertical);
        if (flags == TileFlipHorizontal) {
            sprite->setRotation(90.0f);
        } else if (flags == TileFlipVertical) {
            sprite->setRotation(270.0f);
        } else if (flags == (TileFlipHorizontal | TileFlipVertical)) {
            sprite->setRotation(90.0f);
            sprite->setFlippedX(true);
        } else {
            sprite->setRotation(270.0f);
            sprite->setFlippedX(true);
        }
    } else {
        if ((gid & TileFlipHorizontal) != 0) sprite->setFlippedX(true);
        if ((gid & TileFlipVertical) != 0) sprite->setFlippedY(true);
    }
}

// The array is only tested for null, not read. In a layer 10 cells wide, (2.7, 1) gives 2 + 1 * 10
// = 12.
int cellIndex(const Vec2& coordinate, const Size& layerSize, const uint32_t* tiles, const char* operation) {
    if (tiles == nullptr) {
        log("TMXLayer: %s: the layer has no tiles (released or never read)", operation);
        return -1;
    }
    // Written as a negated "inside" test so that a NaN coordinate, which fails every comparison,
    // is rejected too.
    if (!(coordinate.x >= 0 && coordinate.y >= 0 && coordinate.x < layerSize.width && coordinate.y < layerSize.height)) {
        log("TMXLayer: %s: (%g, %g) lies outside the layer of %g x %g", operation, coordinate.x, coordinate.y,
            layerSize.width, layerSize.height);
        return -1;
    }
    // Whole cells: a fractional coordinate names the cell it lies in.
    return static_cast<int>(std::floor(coordinate.x)) + static_cast<int>(std::floor(coordinate.y)) * static_cast<int>(layerSize.width);
}

int automaticVertexZ(int orientation, const Size& layerSize, const Vec2& coordinate) {
    switch (orientation) {
        case MapOrientationIsometric:
            // In a 10 x 10 layer, cell (3, 4) gets -(20 - 7) = -13 and cell (9, 9) gets -2, so
            // cells inside the layer stay below zero.
            return static_cast<int>(-(static_cast<float>(static_cast<int>(layerSize.width + layerSize.height)) -
                                      (coordinate.x + coordinate.y)));
        case MapOrientationOrthogonal:
            return static_cast<int>(-(layerSize.height - coordinate.y));
        default:
            return 0;
    }
}

Vec2 layerOffset(int orientation, const Vec2& offset, const Size& tile) {
    switch (orientation) {
        case MapOrientationOrthogonal:
            return Vec2(offset.x * tile.width, -offset.y * tile.height);
        case MapOrientationIsometric:
            // With 64 x 32 tiles, an offset of (1, 0) gives (32, -16): one step along x goes half
            // a tile right and half a tile down.
            return Vec2(tile.width / 2 * (offset.x - offset.y), tile.height / 2 * (-offset.x - offset.y));
        default:
            return Vec2::ZERO;
    }
}

}  // namespace stage::tmx
