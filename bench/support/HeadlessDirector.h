#pragma once

// The director of the frame benchmarks: a headless GL view of a fixed size and a
// simulated clock, so every frame is 1/60 s after the one before.

#include <GLES2/gl2.h>

#include <cstdint>
#include <cstdio>

#include "stage/foundation/Clock.h"
#include "stage/platform/GLView.h"
#include "stage/platform/linux/STEAGLLayer.h"
#include "stage/renderer/Renderer.h"
#include "stage/scene/Director.h"
#include "stage/scene/Scene.h"

namespace stage::bench {

inline ClockTime& benchNow() {
    static ClockTime now{1000, 0};
    return now;
}

inline void advanceClock() {
    ClockTime& now = benchNow();
    now.microseconds += 16667;
    if (now.microseconds >= 1000000) {
        now.microseconds -= 1000000;
        now.seconds += 1;
    }
}

// Made on the first call for the whole run (later calls return it); null without GL.
// The running scene is entered before it returns.
inline Director* headlessDirector(const char* program, float width, float height) {
    static Director* made = [program, width, height] {
        Clock::setSource([](ClockTime& t) {
            t = benchNow();
            return true;
        });
        STEAGLLayer::setDefaultKind(STEAGLLayer::Kind::Headless);
        GLView* view = GLView::createWithRect(program, Rect(0, 0, width, height));
        if (view == nullptr) {
            std::fprintf(stderr, "%s: no headless GL surface\n", program);
            return static_cast<Director*>(nullptr);
        }
        Director* d = Director::getInstance();
        d->setOpenGLView(view);
        d->runWithScene(Scene::create());
        // The first pass has no time; the second enters the scene.
        for (int i = 0; i < 2; ++i) {
            advanceClock();
            d->mainLoop();
        }
        return d;
    }();
    return made;
}

// One frame of the director 1/60 s after the last, waited for until GL has drawn it;
// the draw calls it made.
inline int64_t finishedFrame(Director* d) {
    advanceClock();
    d->mainLoop();
    glFinish();
    return d->getRenderer()->getDrawnBatches();
}

}  // namespace stage::bench
