#pragma once

// Shared by the scroll and table view tests: fingers with their own ids fed through the
// director's event dispatcher, a delegate that logs its notices, and the drag threshold
// in points as the view computes it from the screen's DPI and the GL view's scales.
#include "stage/extension/ScrollView.h"
#include "stage/foundation/EventTouch.h"
#include "stage/foundation/Touch.h"
#include "stage/platform/Device.h"
#include "stage/platform/GLView.h"
#include "stage/scene/Director.h"
#include "stage/scene/EventDispatcher.h"

#include <string>
#include <vector>

namespace stage::test {

// One finger of a multi-touch gesture, at world points. Its touch is a reference-counted
// object as the view's touches are: a scroll view retains the touches it tracks.
class Finger {
public:
    explicit Finger(int id) : _id(id) {}
    ~Finger() { _touch->release(); }
    Finger(const Finger&) = delete;
    Finger& operator=(const Finger&) = delete;
    void began(const Vec2& world) { send(EventTouch::EventCode::BEGAN, world); }
    void moved(const Vec2& world) { send(EventTouch::EventCode::MOVED, world); }
    void ended(const Vec2& world) { send(EventTouch::EventCode::ENDED, world); }
    void cancelled(const Vec2& world) { send(EventTouch::EventCode::CANCELLED, world); }
    Touch* touch() { return _touch; }

private:
    void send(EventTouch::EventCode code, const Vec2& world) {
        const float height = Director::getInstance()->getWinSize().height;
        _touch->setTouchInfo(_id, world.x, height - world.y);
        EventTouch event;
        event.setEventCode(code);
        event.setTouches(std::vector<Touch*>{_touch});
        Director::getInstance()->getEventDispatcher()->dispatchEvent(&event);
    }

    int _id;
    Touch* _touch = new Touch();
};

// Logs "scroll" and "zoom" notices.
class ScrollLog : public extension::ScrollViewDelegate {
public:
    void scrollViewDidScroll(extension::ScrollView*) override { entries.push_back("scroll"); }
    void scrollViewDidZoom(extension::ScrollView*) override { entries.push_back("zoom"); }
    std::vector<std::string> entries;
};

// The smallest drag, in points, that a scroll view takes as a move (7/160 inch).
inline float dragThresholdInPoints() {
    GLView* view = Director::getInstance()->getOpenGLView();
    const float scale = (view->getScaleX() + view->getScaleY()) / 2;
    return 7.0f / 160.0f * static_cast<float>(Device::getDPI()) / scale;
}

}  // namespace stage::test
