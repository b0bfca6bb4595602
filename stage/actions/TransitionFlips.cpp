/*
 * Builds the two half-length turns that the flip kinds share and runs one sequence per scene. The
 * incoming scene waits while the outgoing one turns away, then shows as the other hides. Only the
 * incoming sequence carries finishAction, so the transition finishes once.
 */
#include "stage/actions/TransitionFlips.h"

#include "stage/actions/ActionInstant.h"
#include "stage/actions/DelayTime.h"
#include "stage/actions/OrbitCamera.h"
#include "stage/actions/Scale.h"
#include "stage/actions/Sequence.h"
#include "stage/actions/Spawn.h"

namespace stage {

void TransitionFlipBase::onEnter() {
    TransitionSceneOriented::onEnter();
    const FlipStyle s = style();
    _inScene->setVisible(false);

    const int forward = s.vertical ? 0 : 1;  // the orientation that turns from 270 by +90
    const bool up = static_cast<int>(_orientation) == forward;
    const float inAngleZ = up ? 270.0f : 90.0f;
    // The incoming turn ends facing front either way: 270 + 90 = 360 and 90 - 90 = 0. The outgoing
    // one starts at 0 and turns by the same delta, so both move in the same direction.
    const float deltaZ = up ? 90.0f : -90.0f;
    const float half = _duration / 2;

    FiniteTimeAction* inTurn = OrbitCamera::create(half, 1, 0, inAngleZ, deltaZ, s.inAngleX, 0);
    FiniteTimeAction* outTurn = OrbitCamera::create(half, 1, 0, 0, deltaZ, s.outAngleX, 0);
    ActionInterval* inA;
    ActionInterval* outA;
    if (s.zoom) {
        inA = Sequence::create(DelayTime::create(half),
                               Spawn::create(inTurn, ScaleTo::create(half, 1.0f), Show::create(), nullptr),
                               finishAction(), nullptr);
        outA = Sequence::create(Spawn::create(outTurn, ScaleTo::create(half, 0.5f), nullptr), Hide::create(),
                                DelayTime::create(half), nullptr);
        // Matches the 0.5 the outgoing scene shrinks to, so the sizes meet at the swap.
        _inScene->setScale(0.5f);
    } else {
        inA = Sequence::create(DelayTime::create(half), Show::create(), inTurn, finishAction(), nullptr);
        outA = Sequence::create(outTurn, Hide::create(), DelayTime::create(half), nullptr);
    }
    runTracked(_inScene, inA);
    runTracked(_outScene, outA);
}

}  // namespace stage
