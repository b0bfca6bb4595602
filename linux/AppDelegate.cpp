#include "AppDelegate.h"

#include "DemoScene.h"
#include "GameStart.h"

#include "stage/platform/GLView.h"
#include "stage/platform/linux/STDirectorCaller.h"
#include "stage/scene/Director.h"
#include "stage/scene/Scene.h"

namespace stage {

AppDelegate::AppDelegate() = default;

// The audio engine is ended here once it exists.
AppDelegate::~AppDelegate() = default;

bool AppDelegate::applicationDidFinishLaunching() {
    const bool started = runGameStart(static_cast<int>(getTargetPlatform()));

    // A game whose scripts run no scene would leave the window black: until the scripts can
    // reach the scene classes, the host shows its native scene so a person sees the engine run.
    if (!STDirectorCaller::sharedDirectorCaller()->displayLink()) {
        Director* director = Director::getInstance();
        if (GLView* view = director->getOpenGLView()) view->setDesignResolutionSize(960, 640, ResolutionPolicy::SHOW_ALL);
        if (Scene* demo = DemoScene::create()) director->runWithScene(demo);
    }
    return started;
}

// The background music is paused and resumed with the frames once the audio engine exists.
void AppDelegate::applicationDidEnterBackground() { Director::getInstance()->stopAnimation(); }

void AppDelegate::applicationWillEnterForeground() { Director::getInstance()->startAnimation(); }

}  // namespace stage
