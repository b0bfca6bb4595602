#include "AppDelegate.h"

#include "DemoScene.h"

#include "stage/foundation/Director.h"
#include "stage/platform/GLView.h"
#include "stage/scene/Scene.h"

namespace stage {

AppDelegate::AppDelegate() = default;

AppDelegate::~AppDelegate() = default;

bool AppDelegate::applicationDidFinishLaunching() {
    Director* director = Director::getInstance();
    GLView* view = director->getOpenGLView();
    if (!view) return false;
    view->setDesignResolutionSize(960, 640, ResolutionPolicy::SHOW_ALL);
    director->setAnimationInterval(1.0 / 60);

    // The script host takes over here once it exists; until then a native scene shows that
    // frames, touches and typing arrive.
    director->runWithScene(Scene::create());
    _demo.reset(new DemoScene);
    return true;
}

void AppDelegate::shutdown() {
    _demo.reset();
}

void AppDelegate::applicationDidEnterBackground() {
    Director::getInstance()->stopAnimation();
}

void AppDelegate::applicationWillEnterForeground() {
    Director::getInstance()->startAnimation();
}

}  // namespace stage
