#include "stage/scene/DisplayLinkDirector.h"

#include "stage/foundation/AutoreleasePool.h"
#include "stage/platform/Application.h"

namespace stage {

void DisplayLinkDirector::setAnimationInterval(double interval) {
    _animationInterval = interval;
    if (!_invalid) {
        stopAnimation();
        startAnimation();
    }
}

void DisplayLinkDirector::startAnimation() {
    Clock::now(*_lastUpdate);
    _invalid = false;
    // The application's display link follows the director's interval; without an
    // application (tests, tools) the caller drives mainLoop itself.
    if (Application* app = Application::getInstance()) app->setAnimationInterval(_animationInterval);
    _nextDeltaTimeZero = true;
}

void DisplayLinkDirector::stopAnimation() { _invalid = true; }

void DisplayLinkDirector::mainLoop() {
    // From a draw function: a purge or the pool's drain would free what the frame still
    // draws.
    if (refusesWhileRendering()) return;
    // Steering from other threads (the console's resume, start and end) first.
    runMainLoopFunctions();
    if (_purgeDirectorInNextLoop) {
        _purgeDirectorInNextLoop = false;
        purgeDirector();
    } else if (!_invalid) {
        drawScene();
        // Objects autoreleased during the frame die here, skipped frames included.
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
}

}  // namespace stage
