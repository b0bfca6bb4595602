/*
 * Connects window life-cycle notices to the director and the application, and carries out the
 * launch. Construction registers an observer that sends each notice through handle; destruction
 * removes it. Launching makes a view, gives it to the director and only then runs the application.
 */
#include "AppController.h"

#include "stage/foundation/StartupPhases.h"
#include "stage/platform/Application.h"
#include "stage/platform/GLView.h"
#include "stage/platform/linux/STEAGLLayer.h"
#include "stage/scene/Director.h"

namespace stage {

namespace {

STEAGLView* makeView(STEAGLLayer::Kind kind) {
    // The kind is not an argument of viewWithFrame, so it has to be set as the default before the
    // view is made.
    STEAGLLayer::setDefaultKind(kind);
    return STEAGLView::viewWithFrame(GLView::getMainScreenBounds(), STEAGLView::kEAGLColorFormatRGBA8,
                                     STEAGLView::kDepth24Stencil8, false, nullptr, false, 0);
}

}  // namespace

AppController::AppController() {
    STEAGLView::setLifeCycleObserver([this](STEAGLView::LifeCycleNotice notice) { handle(notice); });
}

// The observer's lambda holds this object's bare pointer, so it must not stay registered after the
// object is gone.
AppController::~AppController() { STEAGLView::setLifeCycleObserver(nullptr); }

bool AppController::didFinishLaunching(Application& app, bool headless) {
    STEAGLView* eaglView = nullptr;
    if (!headless) {
        STEAGLLayer::setWindowTitle("Stage");
        eaglView = makeView(STEAGLLayer::Kind::Window);
    }
    // A null view here means either that headless was asked for or that the window could not be
    // made; both take the same second attempt.
    _headless = eaglView == nullptr;
    if (_headless) eaglView = makeView(STEAGLLayer::Kind::Headless);
    if (!eaglView) return false;
    StartupPhases::mark("gl-context");

    GLView* glview = GLView::createWithEAGLView(eaglView);
    if (!glview) return false;
    // The director needs its view before run() is called; when either view step fails, neither of
    // these happens.
    Director::getInstance()->setOpenGLView(glview);
    StartupPhases::mark("director");
    app.run();
    return true;
}

void AppController::applicationWillResignActive() { Director::getInstance()->pause(); }

void AppController::applicationDidBecomeActive() { Director::getInstance()->resume(); }

void AppController::applicationDidEnterBackground() {
    // A repeated notice stops here, so the application sees strictly alternating background and
    // foreground calls, starting with background.
    if (_inBackground) return;
    _inBackground = true;
    if (Application* app = Application::getInstance()) app->applicationDidEnterBackground();
}

void AppController::applicationWillEnterForeground() {
    if (!_inBackground) return;
    _inBackground = false;
    if (Application* app = Application::getInstance()) app->applicationWillEnterForeground();
}

void AppController::applicationWillTerminate() {}

void AppController::applicationDidReceiveMemoryWarning() { Director::getInstance()->purgeCachedData(); }

void AppController::handle(STEAGLView::LifeCycleNotice notice) {
    using Notice = STEAGLView::LifeCycleNotice;
    switch (notice) {
        case Notice::WillResignActive: applicationWillResignActive(); break;
        case Notice::DidBecomeActive: applicationDidBecomeActive(); break;
        case Notice::DidEnterBackground: applicationDidEnterBackground(); break;
        case Notice::WillEnterForeground: applicationWillEnterForeground(); break;
        case Notice::WillTerminate: applicationWillTerminate(); break;
        case Notice::DidReceiveMemoryWarning: applicationDidReceiveMemoryWarning(); break;
    }
}

}  // namespace stage
