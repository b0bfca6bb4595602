#pragma once

// What the grid effects share: their constants, the walks over vertices and tiles, the
// random shake and the shuffle of tile orders.

#include "stage/foundation/Types.h"
#include "stage/foundation/math/Geometry.h"
#include "stage/foundation/math/MathBase.h"
#include "stage/foundation/math/Vec2.h"
#include "stage/foundation/math/Vec3.h"
#include "stage/renderer/Grid3D.h"
#include "stage/renderer/TiledGrid3D.h"

#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <numeric>
#include <vector>

namespace stage::grideffect {

// The effects compute in single precision with this value of pi.
constexpr float kPi = MATH_PI_FLOAT;
constexpr float kHalfPi = MATH_HALF_PI_FLOAT;

// True when no value is infinite or not a number.
inline bool allFinite(std::initializer_list<float> values) {
    for (float value : values)
        if (!std::isfinite(value)) return false;
    return true;
}

// Calls change(i, j, v) on every vertex v read from the originals of `grid`, columns
// outer, rows inner, over [first, size + 1 - first) each way, and writes v back.
template <class Change>
void forEachVertex(Grid3D* grid, const Size& size, Change change, int first = 0) {
    const float columns = size.width + 1 - static_cast<float>(first);
    const float rows = size.height + 1 - static_cast<float>(first);
    for (int i = first; static_cast<float>(i) < columns; ++i) {
        for (int j = first; static_cast<float>(j) < rows; ++j) {
            const Vec2 pos(static_cast<float>(i), static_cast<float>(j));
            Vec3 v = grid->getOriginalVertex(pos);
            change(i, j, v);
            grid->setVertex(pos, v);
        }
    }
}

// Calls change(i, j, quad) on every tile read from the originals of `grid`, columns
// outer, rows inner, and writes the quad back.
template <class Change>
void forEachTile(TiledGrid3D* grid, const Size& size, Change change) {
    for (int i = 0; static_cast<float>(i) < size.width; ++i) {
        for (int j = 0; static_cast<float>(j) < size.height; ++j) {
            const Vec2 pos(static_cast<float>(i), static_cast<float>(j));
            Quad3 quad = grid->getOriginalTile(pos);
            change(i, j, quad);
            grid->setTile(pos, quad);
        }
    }
}

// One random offset in [-range, range): rand() mod 2 range, less range. A range of 0 or
// less shakes nothing and draws no number.
inline float shakeOffset(int range) {
    if (range <= 0) return 0;
    const long long span = 2LL * range;
    return static_cast<float>(static_cast<long long>(std::rand()) % span - range);
}

// Shakes the four corners of a tile: every x, then every y, then (when asked) every z,
// each corner in the order bl, br, tl, tr.
inline void shakeTile(Quad3& quad, int range, bool shakeZ) {
    Vec3* corners[4] = {&quad.bl, &quad.br, &quad.tl, &quad.tr};
    for (Vec3* corner : corners) corner->x += shakeOffset(range);
    for (Vec3* corner : corners) corner->y += shakeOffset(range);
    if (shakeZ)
        for (Vec3* corner : corners) corner->z += shakeOffset(range);
}

// Shuffles `array` in place, drawing one number for each element from the last down.
inline void shuffleOrder(unsigned int* array, unsigned int length) {
    for (long k = static_cast<long>(length) - 1; k >= 0; --k) {
        const long r = std::rand() % (k + 1);
        const unsigned int value = array[k];
        array[k] = array[r];
        array[r] = value;
    }
}

// The start of the shuffling kinds: reseeds the generator with `seed` unless it is
// 0xFFFFFFFF and fills `order` with the cell numbers 0 to w h - 1, for the kind's shuffle
// to mix. Returns the cell count. The grid size is whole and small (checked at creation).
inline unsigned int seededCellOrder(unsigned int seed, const Size& gridSize, std::vector<unsigned int>* order) {
    if (seed != 0xFFFFFFFFu) std::srand(seed);
    const auto count = static_cast<unsigned int>(gridSize.width * gridSize.height);
    order->assign(count, 0);
    std::iota(order->begin(), order->end(), 0u);
    return count;
}

// Slides rows (a grid one tile wide: each row moves along x) or columns (one tile high:
// each moves along y) apart: tile k moves by -shift when k is even, by +shift when odd.
inline void slideApart(TiledGrid3D* grid, const Size& gridSize, bool rows, float shift) {
    const float count = rows ? gridSize.height : gridSize.width;
    for (int k = 0; static_cast<float>(k) < count; ++k) {
        const Vec2 pos = rows ? Vec2(0, static_cast<float>(k)) : Vec2(static_cast<float>(k), 0);
        Quad3 quad = grid->getOriginalTile(pos);
        const float move = (k % 2 == 0 ? -1.0f : 1.0f) * shift;
        for (Vec3* corner : {&quad.bl, &quad.br, &quad.tl, &quad.tr}) (rows ? corner->x : corner->y) += move;
        grid->setTile(pos, quad);
    }
}

}  // namespace stage::grideffect
