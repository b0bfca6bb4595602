/*
 * Turns clock time into animation progress and ends a group through finish(), which cancels its
 * pending main-loop entry and hands over the completion.
 */
#include "ComPlatfrom/kit/Animation.h"

#include "ComPlatfrom/kit/MainLoop.h"

#include <algorithm>
#include <cmath>

namespace stage::account {

namespace {

// The ease-in-out curve: a cubic Bezier through (0.42, 0) and (0.58, 1).
double easeInOut(double t) {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    const auto bezier = [](double p1, double p2, double s) {
        const double u = 1 - s;
        return 3 * u * u * s * p1 + 3 * u * s * s * p2 + s * s * s;
    };
    // Time is the curve's x, so bisection finds the s with that x; 40 halvings narrow it to about
    // 1e-12. For t = 0.5, s and the result are both 0.5.
    double lo = 0, hi = 1, s = t;
    for (int i = 0; i < 40; ++i) {
        s = (lo + hi) / 2;
        if (bezier(0.42, 0.58, s) < t)
            lo = s;
        else
            hi = s;
    }
    return bezier(0, 1, s);
}

// A damped oscillation held by (1 - t), so it is exactly at rest when t reaches 1.
double spring(double t, double damping, double velocity) {
    const double d = std::clamp(damping, 0.05, 1.0);
    const double omega = M_PI * (1 + 4 * (1 - d));
    const double decay = 4 * d + 1;
    const double lead = 1 + std::max(0.0, velocity) * t;
    return 1 - (1 - t) * std::exp(-decay * t * lead) * std::cos(omega * t);
}

}  // namespace

std::shared_ptr<AnimationGroup>& currentAnimationGroup() {
    static std::shared_ptr<AnimationGroup> current;
    return current;
}

double AnimationGroup::progress(double now) const {
    // No duration means finished at once, whatever the delay, and avoids dividing by zero.
    if (duration <= 0) return 1;
    const double t = std::clamp((now - start - delay) / duration, 0.0, 1.0);
    switch (kind) {
    case Kind::Linear: return t;
    case Kind::Spring: return spring(t, damping, velocity);
    default: return easeInOut(t);
    }
}

void AnimationGroup::finish(bool finished) {
    if (done) return;
    // Set before the callback, so a nested finish() returns early.
    done = true;
    if (endEntry != 0) MainLoop::main().cancel(endEntry);
    endEntry = 0;
    // Moved to a local so the captures are released on return.
    View::Completion call = std::move(completion);
    completion = nullptr;
    if (call) call(finished);
}

}  // namespace stage::account
