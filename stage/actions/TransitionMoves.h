#pragma once

// Transition kinds that animate the two scenes themselves: roto-zoom, jump-zoom, move-in,
// slide-in and shrink-grow. Each ends with a call of finish() in one scene's sequence.
#include "stage/actions/TransitionScene.h"

namespace stage {

// The outgoing scene spins twice while shrinking over the first half; the incoming one
// grows back spinning the other way over the second half.
class TransitionRotoZoom : public TransitionScene {
public:
    STAGE_TRANSITION_CREATE(TransitionRotoZoom)
    void onEnter() override;
};

// The outgoing scene shrinks to half and jumps out left; the incoming one jumps in from
// the right and grows back.
class TransitionJumpZoom : public TransitionScene {
public:
    STAGE_TRANSITION_CREATE(TransitionJumpZoom)
    void onEnter() override;
};

// The incoming scene moves in over the still outgoing one, from the left.
class TransitionMoveInL : public TransitionScene, public TransitionEaseScene {
public:
    STAGE_TRANSITION_CREATE(TransitionMoveInL)
    void onEnter() override;
    // MoveTo (0, 0) over the duration.
    virtual ActionInterval* action();
    // EaseOut, rate 2.
    ActionInterval* easeActionWithAction(ActionInterval* action) override;
    // Places the incoming scene off screen.
    virtual void initScenes();
};
class TransitionMoveInR : public TransitionMoveInL {
public:
    STAGE_TRANSITION_CREATE(TransitionMoveInR)
    void initScenes() override;
};
class TransitionMoveInT : public TransitionMoveInL {
public:
    STAGE_TRANSITION_CREATE(TransitionMoveInT)
    void initScenes() override;
};
class TransitionMoveInB : public TransitionMoveInL {
public:
    STAGE_TRANSITION_CREATE(TransitionMoveInB)
    void initScenes() override;
};

// Both scenes move by the window size less half a point: the incoming one pushes the
// outgoing one out, here towards the right.
class TransitionSlideInL : public TransitionScene, public TransitionEaseScene {
public:
    STAGE_TRANSITION_CREATE(TransitionSlideInL)
    void onEnter() override;
    // EaseOut, rate 2.
    ActionInterval* easeActionWithAction(ActionInterval* action) override;
    // A new MoveBy over the duration by the kind's vector.
    virtual ActionInterval* action();
    virtual void initScenes();

protected:
    void sceneOrder() override;
};
class TransitionSlideInR : public TransitionSlideInL {
public:
    STAGE_TRANSITION_CREATE(TransitionSlideInR)
    ActionInterval* action() override;
    void initScenes() override;

protected:
    void sceneOrder() override;
};
class TransitionSlideInT : public TransitionSlideInL {
public:
    STAGE_TRANSITION_CREATE(TransitionSlideInT)
    ActionInterval* action() override;
    void initScenes() override;

protected:
    void sceneOrder() override;
};
class TransitionSlideInB : public TransitionSlideInL {
public:
    STAGE_TRANSITION_CREATE(TransitionSlideInB)
    ActionInterval* action() override;
    void initScenes() override;

protected:
    void sceneOrder() override;
};

// The outgoing scene shrinks towards its left third while the incoming one grows from its
// right third.
class TransitionShrinkGrow : public TransitionScene, public TransitionEaseScene {
public:
    STAGE_TRANSITION_CREATE(TransitionShrinkGrow)
    void onEnter() override;
    // EaseOut, rate 2.
    ActionInterval* easeActionWithAction(ActionInterval* action) override;
};

}  // namespace stage
