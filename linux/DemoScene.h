#pragma once

// A small native showcase that runs until the script host exists: it draws straight
// after the director's frame (a pulsing panel, a bouncing square, a mark under every
// finger or click, and the text typed so far rendered with the system font) so a person
// can see frames, touches and typing arrive.

#include <memory>

namespace stage {

class DemoScene {
public:
    // Installs its listeners on the director's event dispatcher.
    DemoScene();
    ~DemoScene();
    DemoScene(const DemoScene&) = delete;
    DemoScene& operator=(const DemoScene&) = delete;

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

}  // namespace stage
