#pragma once

#include "stage/actions/Action.h"
#include "stage/foundation/math/Geometry.h"
#include "stage/foundation/math/Vec2.h"

namespace stage {

// Moves its target each frame so that the followed node shows at the centre of the
// window, like a camera; optionally the target never moves past the edges of a world
// rectangle. Lasts until the followed node stops running.
class Follow : public Action {
public:
    // followedNode must not be null (null gives null). Rect::ZERO means no world.
    static Follow* create(Node* followedNode, const Rect& rect = Rect::ZERO);

    ~Follow() override;

    // Reads the window size now; the limits are not computed again later.
    bool initWithTarget(Node* followedNode, const Rect& rect = Rect::ZERO);

    bool isBoundarySet() const { return _boundarySet; }
    // Stores the flag only (the limits stay as computed).
    void setBoudarySet(bool value) { _boundarySet = value; }

    // Limits computed again with the window size of the moment.
    Follow* clone() const override;
    // Its own clone.
    Follow* reverse() const override;
    // dt is not used.
    void step(float dt) override;
    // True once the followed node is not running.
    bool isDone() const override;
    void stop() override;

protected:
    Follow() = default;

    Node* _followedNode = nullptr;  // retained
    bool _boundarySet = false;
    bool _boundaryFullyCovered = false;
    Vec2 _halfScreenSize;
    Vec2 _fullScreenSize;
    float _leftBoundary = 0;
    float _rightBoundary = 0;
    float _topBoundary = 0;
    float _bottomBoundary = 0;
    Rect _worldRect;
};

}  // namespace stage
