#pragma once

// A small native scene the host shows while the game's scripts run none: built from the
// engine's own nodes (colour layers, sprites of system-font text) — a pulsing panel, a
// bouncing square, a mark under every finger or click and where each one lifted, and the
// text typed so far — so a person can see frames, touches and typing arrive.

namespace stage {

class Scene;

class DemoScene {
public:
    // An autoreleased scene holding the demo layer; null when it cannot be built.
    static Scene* create();
};

}  // namespace stage
