#pragma once

// Transition kinds that blend: a colour layer that covers the outgoing scene and uncovers
// the incoming one, and a cross-fade between still captures of both scenes. Their layer
// is a child at z order 2 with kSceneFadeTag.
#include "stage/actions/TransitionScene.h"
#include "stage/foundation/Types.h"

namespace stage {

// 0xFADEFADE as a signed node tag.
constexpr int kSceneFadeTag = static_cast<int>(0xFADEFADEu);

class TransitionFade : public TransitionScene {
public:
    // Fades through `color` (alpha 0 at the start).
    static TransitionFade* create(float duration, Scene* scene, const Color3B& color);
    // Fades through black.
    static TransitionFade* create(float duration, Scene* scene);

    void onEnter() override;
    void onExit() override;

    const Color4B& getFadeColor() const { return _color; }

protected:
    Color4B _color{0, 0, 0, 0};
};

class TransitionCrossFade : public TransitionScene {
public:
    STAGE_TRANSITION_CREATE(TransitionCrossFade)

    // Without a capture of both scenes it finishes at once (logged).
    void onEnter() override;
    void onExit() override;
    // Draws nothing: only the layer of captures shows.
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
};

}  // namespace stage
