#pragma once

#include "stage/platform/Application.h"

#include <memory>

namespace stage {

class DemoScene;

// The game's application delegate: sets the design resolution and starts the first scene.
class AppDelegate : public Application {
public:
    AppDelegate();
    ~AppDelegate() override;

    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;

    // Takes the native scene down while the director and the GL context still exist.
    void shutdown();

private:
    std::unique_ptr<DemoScene> _demo;
};

}  // namespace stage
