/*
 * Drives the director's main loop from a display link on the main run loop, with an input source
 * beside it that runs the functions queued for that loop. Link and source are set up and torn down
 * together, and a new interval takes effect through a restart.
 */
#include "stage/platform/linux/STDirectorCaller.h"

#include "stage/platform/GLView.h"
#include "stage/platform/PlatformDirectorLink.h"
#include "stage/platform/linux/RunLoop.h"
#include "stage/platform/linux/STEAGLView.h"

namespace stage {

namespace {
STDirectorCaller* s_sharedDirectorCaller = nullptr;
}

STDirectorCaller* STDirectorCaller::sharedDirectorCaller() {
    if (!s_sharedDirectorCaller) s_sharedDirectorCaller = new STDirectorCaller;
    return s_sharedDirectorCaller;
}

void STDirectorCaller::destroy() {
    if (!s_sharedDirectorCaller) return;
    STDirectorCaller* caller = s_sharedDirectorCaller;
    // Forgotten before it is stopped and released, so it cannot be handed out again meanwhile.
    s_sharedDirectorCaller = nullptr;
    caller->stopMainLoop();
    caller->release();
}

STDirectorCaller::~STDirectorCaller() = default;

void STDirectorCaller::startMainLoop() {
    stopMainLoop();
    displayLink_.reset(new DisplayLink([this] { doCaller(); }));
    displayLink_->setFrameInterval(interval_);
    displayLink_->addToRunLoop(RunLoop::main());
    inputSource_ = RunLoop::main()->addInputSource([] {
        getPlatformDirectorLink().runMainLoopFunctions();
        return true;
    });
}

void STDirectorCaller::stopMainLoop() {
    if (inputSource_) RunLoop::main()->removeInputSource(inputSource_);
    inputSource_ = 0;
    if (!displayLink_) return;
    displayLink_->invalidate();
    displayLink_.reset();
}

void STDirectorCaller::setAnimationInterval(double intervalInSeconds) {
    stopMainLoop();
    // Anything under 1/60 s truncates to 0. The restart also starts a caller that was stopped.
    interval_ = static_cast<int>(intervalInSeconds * 60.0);
    startMainLoop();
}

void STDirectorCaller::doCaller() {
    const PlatformDirectorLink& director = getPlatformDirectorLink();
    GLView* view = director.openGLView();
    // GL calls go to the thread's current context, so it is set before the director draws.
    if (view && view->getEAGLView()) view->getEAGLView()->makeContextCurrent();
    director.mainLoop();
}

}  // namespace stage
