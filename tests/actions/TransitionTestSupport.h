#pragma once

// Runs transitions on the director over the 16 x 16 headless surface of the drawing tests
// with a fake clock, one 1/60 s frame at a time, with scenes that log their node events.
#include "stage/actions/TransitionScene.h"
#include "stage/foundation/Vector.h"
#include "stage/scene/Director.h"
#include "stage/scene/EventDispatcher.h"
#include "support/DirectorHarness.h"
#include "scene/DrawingTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace stage::test {

class TransitionTest : public DrawingTest {
protected:
    static Director* director() { return Director::getInstance(); }
    static void runAndEnter(Scene* scene) { DirectorHarness::runAndEnter(scene); }
    // A logging scene the test holds on to, so it may look at it after the director and
    // the transition let it go.
    template <class T>
    T* keep(T* node) {
        _kept.pushBack(node);
        return node;
    }
    template <class T = LoggingScene>
    T* scene(const std::string& name) {
        T* s = makeLogging<T>(name);
        _kept.pushBack(s);
        return s;
    }
    static void frames(int n) {
        for (int i = 0; i < n; ++i) DirectorHarness::frame(16667);
    }
    // The logged node events without the draws.
    static Log events() {
        Log out;
        for (const std::string& line : lifeLog())
            if (line.find(":draw") == std::string::npos) out.push_back(line);
        return out;
    }
    // A transition that logs its own node events under "T".
    template <class T = TransitionScene>
    Logging<T>* loggingTransition(float duration, Scene* in) {
        auto* t = new Logging<T>();
        t->logName = "T";
        EXPECT_TRUE(t->initWithDuration(duration, in));
        t->autorelease();
        return keep(t);
    }
    // Runs frames until the director runs `scene` (at most `limit` frames); true when it does.
    static bool runUntilShown(Scene* scene, int limit = 400) {
        for (int i = 0; i < limit; ++i) {
            if (director()->getRunningScene() == scene) return true;
            frames(1);
        }
        return director()->getRunningScene() == scene;
    }
    // The state a finished transition must leave behind.
    static void expectHandedOver(Scene* in, Scene* out) {
        EXPECT_EQ(director()->getRunningScene(), in);
        EXPECT_TRUE(in->isRunning());
        EXPECT_TRUE(in->isVisible());
        EXPECT_FALSE(out->isRunning());
        EXPECT_TRUE(director()->getEventDispatcher()->isEnabled());
        for (Scene* s : {in, out}) {
            EXPECT_EQ(s->getPosition(), Vec2::ZERO);
            EXPECT_EQ(s->getScale(), 1.0f);
            EXPECT_EQ(s->getRotation(), 0.0f);
        }
    }

private:
    DirectorHarness _harness;
    Vector<Node*> _kept;
};

}  // namespace stage::test
