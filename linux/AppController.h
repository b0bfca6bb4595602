#pragma once

// The host's side of the application: makes the GL view at launch, hands it to the engine,
// runs the application, and passes the window's life-cycle notices on to the engine
// (focus → pause/resume, minimising → background/foreground, low memory → purge).

#include "stage/platform/linux/STEAGLView.h"

namespace stage {

class Application;

class AppController {
public:
    // Receives the windows' life-cycle notices while it lives.
    AppController();
    ~AppController();
    AppController(const AppController&) = delete;
    AppController& operator=(const AppController&) = delete;

    // The launch: a GL view of the main screen's bounds (RGBA8, 24-bit depth with 8-bit
    // stencil, multiple touches) in a window, or on a headless surface when `headless` is
    // asked or no window can be made; the view goes to the director and `app` runs.
    // False when not even a headless surface can be made.
    bool didFinishLaunching(Application& app, bool headless);
    // Whether the launch ended up headless.
    bool isHeadless() const { return _headless; }

    void applicationWillResignActive();
    void applicationDidBecomeActive();
    void applicationDidEnterBackground();
    void applicationWillEnterForeground();
    void applicationWillTerminate();
    void applicationDidReceiveMemoryWarning();

    // Routes one notice to the handler above.
    void handle(STEAGLView::LifeCycleNotice notice);

private:
    bool _headless = false;
    // Restoring a window that was never minimised (un-maximising) is no return to the foreground.
    bool _inBackground = false;
};

}  // namespace stage
