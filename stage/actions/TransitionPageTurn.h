#pragma once

#include "stage/actions/TransitionScene.h"
#include "stage/renderer/CustomCommand.h"

namespace stage {

class NodeGrid;

// Turns the outgoing scene away like a book's page over the incoming one, or, backwards,
// lays the incoming scene down over the outgoing one. Each scene shows through its own
// grid proxy; the turning one is drawn second with a polygon offset around it.
class TransitionPageTurn : public TransitionScene {
public:
    static TransitionPageTurn* create(float duration, Scene* scene, bool backwards);
    TransitionPageTurn();
    ~TransitionPageTurn() override;

    bool initWithDuration(float duration, Scene* scene, bool backwards);
    // The page-turn effect over the duration on a grid of `size` tiles, reversed in time
    // when backwards.
    ActionInterval* actionWithSize(const Size& size);

    void onEnter() override;
    void onExit() override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    NodeGrid* getInSceneProxy() const { return _inSceneProxy; }
    NodeGrid* getOutSceneProxy() const { return _outSceneProxy; }
    // 16 x 12 for a landscape window, 12 x 16 otherwise.
    static Size pageGridSize(const Size& winSize);

protected:
    void sceneOrder() override;
    void onEnablePolygonOffset();
    void onDisablePolygonOffset();

    NodeGrid* _inSceneProxy;   // retained
    NodeGrid* _outSceneProxy;  // retained
    bool _backwards = false;
    CustomCommand _enableOffsetCommand;
    CustomCommand _disableOffsetCommand;
};

}  // namespace stage
