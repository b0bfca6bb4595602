#pragma once

#include "stage/actions/GridAction.h"

namespace stage {

// Fades the picture out tile by tile toward the top right corner: each tile shrinks to
// nothing as the front passes it. The other kinds below change the front's direction.
class FadeOutTRTiles : public TiledGrid3DAction {
public:
    // Null when the grid size or duration is refused.
    static FadeOutTRTiles* create(float duration, const Size& gridSize);

    // How whole the tile at pos (in cells) is at time t: 0 off, 1 or more whole, between
    // shrunk by that much.
    virtual float testFunc(const Size& pos, float time);
    // Writes the tile at pos shrunk toward its centre by 1 - distance.
    virtual void transformTile(const Vec2& pos, float distance);
    using TiledGrid3DAction::turnOffTile;
    using TiledGrid3DAction::turnOnTile;

    FadeOutTRTiles* clone() const override;
    void update(float t) override;

protected:
    FadeOutTRTiles() = default;
};

// Fades out toward the bottom left corner; tile (0, 0) stays whole.
class FadeOutBLTiles : public FadeOutTRTiles {
public:
    static FadeOutBLTiles* create(float duration, const Size& gridSize);

    float testFunc(const Size& pos, float time) override;
    FadeOutBLTiles* clone() const override;

protected:
    FadeOutBLTiles() = default;
};

// Fades out upwards, row by row; tiles shrink vertically only.
class FadeOutUpTiles : public FadeOutTRTiles {
public:
    static FadeOutUpTiles* create(float duration, const Size& gridSize);

    float testFunc(const Size& pos, float time) override;
    void transformTile(const Vec2& pos, float distance) override;
    FadeOutUpTiles* clone() const override;

protected:
    FadeOutUpTiles() = default;
};

// Fades out downwards, row by row; row 0 stays whole.
class FadeOutDownTiles : public FadeOutUpTiles {
public:
    static FadeOutDownTiles* create(float duration, const Size& gridSize);

    float testFunc(const Size& pos, float time) override;
    FadeOutDownTiles* clone() const override;

protected:
    FadeOutDownTiles() = default;
};

}  // namespace stage
