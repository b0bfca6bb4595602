#pragma once

#include "stage/scene/Scene.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace stage {

class Action;
class ActionInterval;
class FiniteTimeAction;

// A scene that changes screens: it holds the incoming scene and the scene that ran when it
// was made (the outgoing one), draws both for `duration` seconds while its own actions
// move, cover or capture them, then has the director replace it by the incoming scene.
// The two scenes are not children: the transition drives their node events itself.
// Input (the event dispatcher) is off from the transition's onEnter to its onExit.
class TransitionScene : public Scene {
public:
    // Which way a flip turns (see the flip kinds for what each value means to them).
    enum class Orientation : int32_t {
        FIRST = 0,
        SECOND = 1,
    };

    // Autoreleased; null (logged) for a null incoming scene or one that is already the
    // director's running scene.
    static TransitionScene* create(float duration, Scene* scene);

    TransitionScene() = default;
    ~TransitionScene() override;

    // Duration in seconds: 0, negative and NaN run as 0 (the last two are logged).
    // False (logged) for a null incoming scene or the running scene.
    bool initWithDuration(float duration, Scene* scene);

    // Ends the visible part: resets both scenes (position 0, scale 1, rotation 0, no
    // additional transform; incoming visible, outgoing hidden) and schedules the hand-over.
    void finish();
    // Incoming scene visible, outgoing scene hidden.
    void hideOutShowIn();
    // The scheduled hand-over to the incoming scene; the time step is ignored.
    void setNewScene(float dt);

    Scene* getInScene() const { return _inScene; }
    Scene* getOutScene() const { return _outScene; }
    float getDuration() const { return _duration; }
    bool isInSceneOnTop() const { return _inSceneOnTop; }

    void onEnter() override;
    void onExit() override;
    void cleanup() override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

protected:
    // Decides `_inSceneOnTop`; called once from initWithDuration.
    virtual void sceneOrder();

    // Runs `action` on `target` and keeps it, so that a transition removed before it ends
    // stops what it started instead of being called back after it is gone.
    void runTracked(Node* target, Action* action);
    // A call of finish() as an action step.
    FiniteTimeAction* finishAction();

    Scene* _inScene = nullptr;   // retained
    Scene* _outScene = nullptr;  // retained
    float _duration = 0.0f;
    bool _inSceneOnTop = false;
    bool _sendCleanupToScene = false;

private:
    // Stops the tracked actions still running and forgets them.
    void stopTrackedActions();

    std::vector<std::pair<Node*, Action*>> _tracked;  // both retained
    bool _handedOver = false;  // setNewScene ran
};

// A transition with a turning direction (the flip kinds).
class TransitionSceneOriented : public TransitionScene {
public:
    // Autoreleased; null (logged) on the refusals of initWithDuration.
    static TransitionSceneOriented* create(float duration, Scene* scene, Orientation orientation);
    TransitionSceneOriented() = default;
    ~TransitionSceneOriented() override = default;

    Orientation getOrientation() const { return _orientation; }

protected:
    Orientation _orientation = Orientation::FIRST;
};

// Kinds that ease their action wrap it here (or return it unchanged).
class TransitionEaseScene {
public:
    virtual ~TransitionEaseScene() = default;
    virtual ActionInterval* easeActionWithAction(ActionInterval* action) = 0;
};

// Allocates a T, runs `init` on it and autoreleases it; null (and freed) when init fails.
template <class T, class Init>
T* makeTransition(Init&& init) {
    auto* transition = new T();
    if (init(transition)) {
        transition->autorelease();
        return transition;
    }
    delete transition;
    return nullptr;
}

// The two-argument create of a transition kind.
#define STAGE_TRANSITION_CREATE(Kind)                                                                      \
    static Kind* create(float duration, Scene* scene) {                                                    \
        return makeTransition<Kind>([&](Kind* t) { return t->initWithDuration(duration, scene); });        \
    }

}  // namespace stage
