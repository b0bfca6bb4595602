#include "AppDelegate.h"

#include "GameStart.h"

#include "stage/audio/SimpleAudioEngine.h"
#include "stage/scene/Director.h"

namespace stage {

AppDelegate::AppDelegate() = default;

// The audio engine ends with the application: its OpenAL context and device close, so the
// audio library has nothing left to clean up behind the game at exit.
AppDelegate::~AppDelegate() { sound::SimpleAudioEngine::end(); }

// The game's scripts build and run the first scene; the host runs none of its own.
bool AppDelegate::applicationDidFinishLaunching() { return runGameStart(static_cast<int>(getTargetPlatform())); }

// The background music is paused and resumed with the frames once the audio engine exists.
void AppDelegate::applicationDidEnterBackground() { Director::getInstance()->stopAnimation(); }

void AppDelegate::applicationWillEnterForeground() { Director::getInstance()->startAnimation(); }

}  // namespace stage
