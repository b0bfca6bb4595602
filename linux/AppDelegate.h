#pragma once

#include "stage/platform/Application.h"

#include <memory>

namespace stage {

class DemoScene;

// The game's application delegate: starts the game's scripts, and stops and restarts the
// frames when the application leaves and re-enters the foreground.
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
