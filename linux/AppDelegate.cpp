#include "AppDelegate.h"

#include "GameStart.h"

#include "stage/scene/Director.h"

namespace stage {

AppDelegate::AppDelegate() = default;

// The audio engine is ended here once it exists.
AppDelegate::~AppDelegate() = default;

// The game's scripts build and run the first scene; the host runs none of its own.
bool AppDelegate::applicationDidFinishLaunching() { return runGameStart(static_cast<int>(getTargetPlatform())); }

// The background music is paused and resumed with the frames once the audio engine exists.
void AppDelegate::applicationDidEnterBackground() { Director::getInstance()->stopAnimation(); }

void AppDelegate::applicationWillEnterForeground() { Director::getInstance()->startAnimation(); }

}  // namespace stage
