#pragma once
// Gesture recognisers fed by the touches that land in their view or its subviews: tap,
// pan (translation in a view) and pinch (scale between two touches).
#include "ComPlatfrom/kit/KitTypes.h"

#include <functional>
#include <map>
#include <memory>

namespace stage::account {

class View;

class GestureRecognizer {
public:
    enum class State { Possible, Began, Changed, Ended, Cancelled, Recognized };
    using Action = std::function<void(GestureRecognizer&)>;
    virtual ~GestureRecognizer() = default;

    void addTarget(Action action) { action_ = std::move(action); }
    State state() const { return state_; }
    std::shared_ptr<View> view() const { return view_.lock(); }
    // Where the gesture is (the centre of its touches) in `view`'s bounds.
    Point locationInView(const View* view) const;

    // Touches in screen points, from the window server.
    virtual void touchBegan(intptr_t id, Point screen) = 0;
    virtual void touchMoved(intptr_t id, Point screen) = 0;
    virtual void touchEnded(intptr_t id, Point screen) = 0;
    virtual void touchCancelled(intptr_t id);

    void attach(std::weak_ptr<View> view) { view_ = std::move(view); }

protected:
    void setState(State state);
    std::map<intptr_t, Point> touches_;  // screen points
    Point last_;
    State state_ = State::Possible;

private:
    std::weak_ptr<View> view_;
    Action action_;
};

// Fires when a touch ends within 10 points of where it began.
class TapGestureRecognizer : public GestureRecognizer {
public:
    static std::shared_ptr<TapGestureRecognizer> create(Action action);
    void touchBegan(intptr_t id, Point screen) override;
    void touchMoved(intptr_t id, Point screen) override;
    void touchEnded(intptr_t id, Point screen) override;

private:
    Point start_;
    bool moved_ = false;
};

// Begins after a touch has moved 10 points; changes with each move; ends with the touch.
class PanGestureRecognizer : public GestureRecognizer {
public:
    static std::shared_ptr<PanGestureRecognizer> create(Action action);
    Point translationInView(const View* view) const;
    void setTranslation(Point translation, const View* view);
    void touchBegan(intptr_t id, Point screen) override;
    void touchMoved(intptr_t id, Point screen) override;
    void touchEnded(intptr_t id, Point screen) override;

private:
    Point start_;
};

// With two touches: the ratio of their distance to the distance when the second began.
class PinchGestureRecognizer : public GestureRecognizer {
public:
    static std::shared_ptr<PinchGestureRecognizer> create(Action action);
    double scale() const { return scale_; }
    void setScale(double scale);
    void touchBegan(intptr_t id, Point screen) override;
    void touchMoved(intptr_t id, Point screen) override;
    void touchEnded(intptr_t id, Point screen) override;

private:
    double distance() const;
    double startDistance_ = 0;
    double base_ = 1;
    double scale_ = 1;
};

}  // namespace stage::account
