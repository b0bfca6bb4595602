#pragma once

// Shared set-up for the platform tests: a headless GL view installed on the director, and
// a touch listener that records what reaches it.

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <vector>

#include "stage/foundation/AutoreleasePool.h"
#include "stage/foundation/EventListenerTouchAllAtOnce.h"
#include "stage/foundation/EventTouch.h"
#include "stage/foundation/Touch.h"
#include "stage/platform/GLView.h"
#include "stage/platform/linux/Platform.h"
#include "stage/platform/linux/STEAGLLayer.h"
#include "stage/platform/linux/STEAGLView.h"
#include "stage/scene/Director.h"
#include "stage/scene/EventDispatcher.h"
#include "support/HeadlessView.h"

namespace stage::test {

struct RecordedTouch {
    int id;
    Vec2 location;  // view coordinates, design points
};
struct RecordedEvent {
    EventTouch::EventCode code;
    std::vector<RecordedTouch> touches;
};

// A headless view of `width` x `height` points at `scale` pixels per point, installed on the
// director; every touch event is recorded.
class HeadlessViewTest : public ::testing::Test {
protected:
    void makeView(float width, float height, float scale = 1.0f) {
        glview = openHeadlessView("test", width, height, scale);
        ASSERT_NE(glview, nullptr);
        eaglview = glview->getEAGLView();

        listener = EventListenerTouchAllAtOnce::create();
        listener->retain();
        auto record = [this](EventTouch::EventCode code) {
            return [this, code](const std::vector<Touch*>& touches, Event*) {
                RecordedEvent e{code, {}};
                for (Touch* t : touches) e.touches.push_back({t->getID(), t->getLocationInView()});
                events.push_back(e);
            };
        };
        listener->onTouchesBegan = record(EventTouch::EventCode::BEGAN);
        listener->onTouchesMoved = record(EventTouch::EventCode::MOVED);
        listener->onTouchesEnded = record(EventTouch::EventCode::ENDED);
        listener->onTouchesCancelled = record(EventTouch::EventCode::CANCELLED);
        Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
    }

    void TearDown() override {
        if (listener) {
            Director::getInstance()->getEventDispatcher()->removeEventListener(listener);
            listener->release();
        }
        Director::getInstance()->setOpenGLView(nullptr);
        if (glview) glview->release();
        // The views were autoreleased: let them go now, with their windows and contexts.
        PoolManager::getInstance()->getCurrentPool()->clear();
        platform::setScreenScale(1.0f);
        STEAGLLayer::setDefaultKind(STEAGLLayer::Kind::Window);
    }

    GLView* glview = nullptr;
    STEAGLView* eaglview = nullptr;
    EventListenerTouchAllAtOnce* listener = nullptr;
    std::vector<RecordedEvent> events;
};

}  // namespace stage::test
