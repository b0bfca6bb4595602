#pragma once

// Transition kinds that show a scene through a grid proxy running a tiled effect: tiles
// turning off, tiles fading towards a corner or edge, and a split into three columns or
// rows. The proxy is retained, not a child; it holds a scene only while the transition runs.
#include "stage/actions/TransitionScene.h"

namespace stage {

class NodeGrid;

// The shared run of the kinds whose outgoing scene shows through a proxy running a tile
// effect over the incoming scene.
class TransitionOutSceneTiles : public TransitionScene, public TransitionEaseScene {
public:
    TransitionOutSceneTiles();
    ~TransitionOutSceneTiles() override;

    void onEnter() override;
    void onExit() override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    // Unchanged.
    ActionInterval* easeActionWithAction(ActionInterval* action) override;
    NodeGrid* getOutSceneProxy() const { return _outSceneProxy; }

    // The tile grid for a w x h window: (trunc(12 w / h), 12).
    static Size tileGridSize(const Size& winSize);

protected:
    void sceneOrder() override;
    // The kind's effect over the duration on a grid of `size` tiles.
    virtual ActionInterval* tileEffect(const Size& size) = 0;

    NodeGrid* _outSceneProxy;  // retained
};

// The outgoing scene's tiles turn off one by one over the incoming scene.
class TransitionTurnOffTiles : public TransitionOutSceneTiles {
public:
    STAGE_TRANSITION_CREATE(TransitionTurnOffTiles)

protected:
    ActionInterval* tileEffect(const Size& size) override;
};

// The outgoing scene splits into three columns that slide apart; the incoming one slides
// back together in its place.
class TransitionSplitCols : public TransitionScene, public TransitionEaseScene {
public:
    STAGE_TRANSITION_CREATE(TransitionSplitCols)
    TransitionSplitCols();
    ~TransitionSplitCols() override;

    void onEnter() override;
    void onExit() override;
    // Draws the proxy only.
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    // The split over half the duration.
    virtual ActionInterval* action();
    // EaseInOut, rate 3.
    ActionInterval* easeActionWithAction(ActionInterval* action) override;
    void switchTargetToInscene();
    NodeGrid* getGridProxy() const { return _gridProxy; }

protected:
    NodeGrid* _gridProxy;  // retained
};

class TransitionSplitRows : public TransitionSplitCols {
public:
    STAGE_TRANSITION_CREATE(TransitionSplitRows)
    ActionInterval* action() override;
};

// The outgoing scene's tiles fade out towards the top right over the incoming scene.
class TransitionFadeTR : public TransitionOutSceneTiles {
public:
    STAGE_TRANSITION_CREATE(TransitionFadeTR)
    // The tile fade over the duration on a grid of `size` tiles.
    virtual ActionInterval* actionWithSize(const Size& size);

protected:
    ActionInterval* tileEffect(const Size& size) override { return actionWithSize(size); }
};

// Towards the bottom left.
class TransitionFadeBL : public TransitionFadeTR {
public:
    STAGE_TRANSITION_CREATE(TransitionFadeBL)
    ActionInterval* actionWithSize(const Size& size) override;
};
// Upwards.
class TransitionFadeUp : public TransitionFadeTR {
public:
    STAGE_TRANSITION_CREATE(TransitionFadeUp)
    ActionInterval* actionWithSize(const Size& size) override;
};
// Downwards.
class TransitionFadeDown : public TransitionFadeTR {
public:
    STAGE_TRANSITION_CREATE(TransitionFadeDown)
    ActionInterval* actionWithSize(const Size& size) override;
};

}  // namespace stage
