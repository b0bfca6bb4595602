#pragma once

// Transition kinds that turn the screen over like a card under an orbiting camera: the
// outgoing scene turns a quarter away over the first half and hides, the incoming one
// shows and turns the last quarter in. The zoom kinds also shrink and grow the scenes.
#include "stage/actions/TransitionScene.h"

namespace stage {

// What distinguishes the six kinds.
struct FlipStyle {
    float inAngleX = 0;   // start angle X of the incoming scene, degrees
    float outAngleX = 0;  // of the outgoing scene
    bool vertical = false;  // Y kinds: orientation 0 turns from 270 by +90
    bool zoom = false;
};

// The shared run; each kind below only names its style and default orientation.
class TransitionFlipBase : public TransitionSceneOriented {
public:
    void onEnter() override;

protected:
    virtual FlipStyle style() const = 0;
};

#define STAGE_FLIP_KIND(Kind, defaultOrientation, ...)                                                   \
    class Kind : public TransitionFlipBase {                                                             \
    public:                                                                                              \
        static Kind* create(float duration, Scene* scene, Orientation orientation) {                      \
            return makeTransition<Kind>([&](Kind* t) {                                                   \
                if (!t->initWithDuration(duration, scene)) return false;                                 \
                t->_orientation = orientation;                                                           \
                return true;                                                                             \
            });                                                                                          \
        }                                                                                                \
        static Kind* create(float duration, Scene* scene) {                                              \
            return create(duration, scene, static_cast<Orientation>(defaultOrientation));                \
        }                                                                                                \
                                                                                                         \
    protected:                                                                                           \
        FlipStyle style() const override { return FlipStyle{__VA_ARGS__}; }                              \
    };

STAGE_FLIP_KIND(TransitionFlipX, 1, 0, 0, false, false)
STAGE_FLIP_KIND(TransitionFlipY, 0, 90, 90, true, false)
STAGE_FLIP_KIND(TransitionFlipAngular, 1, -45, 45, false, false)
STAGE_FLIP_KIND(TransitionZoomFlipX, 1, 0, 0, false, true)
STAGE_FLIP_KIND(TransitionZoomFlipY, 0, 90, 90, true, true)
STAGE_FLIP_KIND(TransitionZoomFlipAngular, 1, -45, 45, false, true)

#undef STAGE_FLIP_KIND

}  // namespace stage
