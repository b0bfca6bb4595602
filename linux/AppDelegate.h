#pragma once

#include "stage/platform/Application.h"

namespace stage {

// The game's application delegate: starts the game's scripts, and stops and restarts the
// frames when the application leaves and re-enters the foreground.
class AppDelegate : public Application {
public:
    AppDelegate();
    ~AppDelegate() override;

    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
};

}  // namespace stage
