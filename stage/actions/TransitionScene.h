#pragma once

// First slice of the transition scene: only what the director relies on. A transition
// does its own entering and exiting of the scenes it joins, and keeps input away while it
// runs. The in and out scenes and their animation grow from this one.

#include "stage/scene/EventDispatcher.h"
#include "stage/scene/Scene.h"

namespace stage {

class TransitionScene : public Scene {
public:
    ~TransitionScene() override = default;

    // Input is off while the transition runs.
    void onEnter() override {
        Scene::onEnter();
        if (_eventDispatcher) _eventDispatcher->setEnabled(false);
    }
    void onExit() override {
        Scene::onExit();
        if (_eventDispatcher) _eventDispatcher->setEnabled(true);
    }

protected:
    TransitionScene() = default;
};

}  // namespace stage
