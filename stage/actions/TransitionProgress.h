#pragma once

#include "stage/actions/TransitionScene.h"

namespace stage {

class ProgressTimer;
class RenderTexture;

// The node tag of a progress transition's timer.
constexpr int kSceneProgressTag = 0xC001;

// Captures one scene into a still image at the start and wipes it away (or in) through a
// progress timer above both scenes. This base kind makes no timer, so it, like a kind
// whose capture cannot be made, finishes at once (logged).
class TransitionProgress : public TransitionScene {
public:
    STAGE_TRANSITION_CREATE(TransitionProgress)

    void onEnter() override;
    void onExit() override;

    float getFromPercentage() const { return _fromPercentage; }
    float getToPercentage() const { return _toPercentage; }

protected:
    void sceneOrder() override;
    // The timer to show the capture through; null in this base kind.
    virtual ProgressTimer* progressTimerNodeWithRenderTexture(RenderTexture* texture);
    // Picks the captured scene and the wipe's percentages.
    virtual void setupTransition();
    // A timer over the texture's (flipped) sprite, centred on the window.
    static ProgressTimer* makeTimer(RenderTexture* texture);

    float _toPercentage = 0;
    float _fromPercentage = 0;
    Scene* _capturedScene = nullptr;  // one of the two scenes, not owned
};

// A kind that differs from the base only in the timer it makes.
#define STAGE_PROGRESS_KIND(Kind)                                                             \
    class Kind : public TransitionProgress {                                                  \
    public:                                                                                   \
        STAGE_TRANSITION_CREATE(Kind)                                                         \
                                                                                              \
    protected:                                                                                \
        ProgressTimer* progressTimerNodeWithRenderTexture(RenderTexture* texture) override;   \
    };

STAGE_PROGRESS_KIND(TransitionProgressRadialCCW)
STAGE_PROGRESS_KIND(TransitionProgressRadialCW)
STAGE_PROGRESS_KIND(TransitionProgressHorizontal)
STAGE_PROGRESS_KIND(TransitionProgressVertical)
STAGE_PROGRESS_KIND(TransitionProgressOutIn)

#undef STAGE_PROGRESS_KIND

// The incoming scene's image grows from the centre over the live outgoing scene.
class TransitionProgressInOut : public TransitionProgress {
public:
    STAGE_TRANSITION_CREATE(TransitionProgressInOut)

protected:
    void sceneOrder() override;
    void setupTransition() override;
    ProgressTimer* progressTimerNodeWithRenderTexture(RenderTexture* texture) override;
};

}  // namespace stage
