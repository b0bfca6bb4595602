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

class TransitionProgressRadialCCW : public TransitionProgress {
public:
    STAGE_TRANSITION_CREATE(TransitionProgressRadialCCW)

protected:
    ProgressTimer* progressTimerNodeWithRenderTexture(RenderTexture* texture) override;
};

class TransitionProgressRadialCW : public TransitionProgress {
public:
    STAGE_TRANSITION_CREATE(TransitionProgressRadialCW)

protected:
    ProgressTimer* progressTimerNodeWithRenderTexture(RenderTexture* texture) override;
};

class TransitionProgressHorizontal : public TransitionProgress {
public:
    STAGE_TRANSITION_CREATE(TransitionProgressHorizontal)

protected:
    ProgressTimer* progressTimerNodeWithRenderTexture(RenderTexture* texture) override;
};

class TransitionProgressVertical : public TransitionProgress {
public:
    STAGE_TRANSITION_CREATE(TransitionProgressVertical)

protected:
    ProgressTimer* progressTimerNodeWithRenderTexture(RenderTexture* texture) override;
};

// The incoming scene's image grows from the centre over the live outgoing scene.
class TransitionProgressInOut : public TransitionProgress {
public:
    STAGE_TRANSITION_CREATE(TransitionProgressInOut)

protected:
    void sceneOrder() override;
    void setupTransition() override;
    ProgressTimer* progressTimerNodeWithRenderTexture(RenderTexture* texture) override;
};

class TransitionProgressOutIn : public TransitionProgress {
public:
    STAGE_TRANSITION_CREATE(TransitionProgressOutIn)

protected:
    ProgressTimer* progressTimerNodeWithRenderTexture(RenderTexture* texture) override;
};

}  // namespace stage
