/*
 * Fades a tiled picture out by shrinking its tiles as a front crosses the grid. On each update one
 * shared loop asks testFunc how whole a tile is, then collapses it, has transformTile shrink it,
 * or writes its original corners back. The kinds override testFunc to steer the front; the upward
 * kind also overrides transformTile, which the downward kind inherits. Tiles are computed from
 * their originals, so no update builds on the one before.
 */
#include "stage/actions/FadeOutTiles.h"

#include "stage/actions/ActionSupport.h"
#include "stage/actions/GridEffectSupport.h"

#include <cmath>
#include <new>

namespace stage {

using namespace grideffect;

namespace {

// The end of every kind's create: initialise the new object, autorelease or delete it.
template <class Kind>
Kind* initFadeOut(Kind* action, float duration, const Size& gridSize) {
    return autoreleaseOrDelete(action, action && action->initWithDuration(duration, gridSize));
}

// Writes the tile at pos shrunk toward its middle by half a cell times 1 - distance:
// vertically, and sideways too when asked.
void shrinkTile(TiledGrid3D* grid, const Vec2& pos, float distance, bool sideways) {
    Quad3 quad = grid->getOriginalTile(pos);
    const Vec2 step = grid->getStep();
    // Both sides move in by hx, so the tile keeps distance times its width: with a step of 20 and
    // a distance of 0.25, hx is 7.5 and 5 remain.
    const float hx = step.x * 0.5f * (1.0f - distance);
    const float hy = step.y * 0.5f * (1.0f - distance);
    if (sideways) {
        quad.bl.x += hx;
        quad.br.x -= hx;
        quad.tl.x += hx;
        quad.tr.x -= hx;
    }
    quad.bl.y += hy;
    quad.br.y += hy;
    quad.tl.y -= hy;
    quad.tr.y -= hy;
    grid->setTile(pos, quad);
}

}  // namespace

FadeOutTRTiles* FadeOutTRTiles::create(float duration, const Size& gridSize) {
    return initFadeOut(new (std::nothrow) FadeOutTRTiles(), duration, gridSize);
}

FadeOutTRTiles* FadeOutTRTiles::clone() const { return create(_duration, _gridSize); }

float FadeOutTRTiles::testFunc(const Size& pos, float time) {
    const Size n = _gridSize * time;
    // At time 0 the divisor is 0; 1 keeps the whole picture showing.
    if (n.width + n.height == 0) return 1.0f;
    // On a 10 x 10 grid at time 0.5 the divisor is 10: tile (5, 5) gives 1 and is whole, tile (4,
    // 4) gives 0.8 to the sixth power, about 0.26.
    return std::pow((pos.width + pos.height) / (n.width + n.height), 6.0f);
}

void FadeOutTRTiles::transformTile(const Vec2& pos, float distance) {
    if (TiledGrid3D* grid = tileGrid()) shrinkTile(grid, pos, distance, true);
}

void FadeOutTRTiles::update(float t) {
    if (tileGrid() == nullptr) return;
    for (int i = 0; static_cast<float>(i) < _gridSize.width; ++i) {
        for (int j = 0; static_cast<float>(j) < _gridSize.height; ++j) {
            const Vec2 pos(static_cast<float>(i), static_cast<float>(j));
            const float distance = testFunc(Size(pos.x, pos.y), t);
            // An exact 0 comes up at tile (0, 0) as soon as t is above 0.
            if (distance == 0)
                turnOffTile(pos);
            else if (distance < 1)
                transformTile(pos, distance);
            else
                turnOnTile(pos);
        }
    }
}

FadeOutBLTiles* FadeOutBLTiles::create(float duration, const Size& gridSize) {
    return initFadeOut(new (std::nothrow) FadeOutBLTiles(), duration, gridSize);
}

FadeOutBLTiles* FadeOutBLTiles::clone() const { return create(_duration, _gridSize); }

float FadeOutBLTiles::testFunc(const Size& pos, float time) {
    // The front runs back from the full grid to 0, so the ratio is turned over: on 10 x 10 at time
    // 0.5, tile (8, 8) gives 10 / 16 to the sixth power, about 0.06.
    const Size n = _gridSize * (1.0f - time);
    if (pos.width + pos.height == 0) return 1.0f;
    return std::pow((n.width + n.height) / (pos.width + pos.height), 6.0f);
}

FadeOutUpTiles* FadeOutUpTiles::create(float duration, const Size& gridSize) {
    return initFadeOut(new (std::nothrow) FadeOutUpTiles(), duration, gridSize);
}

FadeOutUpTiles* FadeOutUpTiles::clone() const { return create(_duration, _gridSize); }

float FadeOutUpTiles::testFunc(const Size& pos, float time) {
    const Size n = _gridSize * time;
    if (n.height == 0) return 1.0f;
    // Only the row counts: with 10 rows at time 0.5, row 4 gives about 0.26 and rows 5 to 9 are
    // whole.
    return std::pow(pos.height / n.height, 6.0f);
}

void FadeOutUpTiles::transformTile(const Vec2& pos, float distance) {
    if (TiledGrid3D* grid = tileGrid()) shrinkTile(grid, pos, distance, false);
}

FadeOutDownTiles* FadeOutDownTiles::create(float duration, const Size& gridSize) {
    return initFadeOut(new (std::nothrow) FadeOutDownTiles(), duration, gridSize);
}

FadeOutDownTiles* FadeOutDownTiles::clone() const { return create(_duration, _gridSize); }

float FadeOutDownTiles::testFunc(const Size& pos, float time) {
    const Size n = _gridSize * (1.0f - time);
    if (pos.height == 0) return 1.0f;
    return std::pow(n.height / pos.height, 6.0f);
}

}  // namespace stage
