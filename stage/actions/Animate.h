#pragma once

#include "stage/actions/ActionInterval.h"
#include "stage/foundation/Value.h"

#include <vector>

namespace stage {

class Animation;
class EventCustom;
class SpriteFrame;

// The name of the custom event posted when an Animate shows a frame that carries user
// information. Its user data points at the Animate's FrameDisplayedInfo.
extern const char* const AnimationFrameDisplayedNotification;

// What a frame-displayed event carries; it lives in the Animate and the next event of
// the same Animate overwrites it.
struct FrameDisplayedInfo {
    Node* target = nullptr;
    const ValueMap* userInfo = nullptr;  // the shown frame's own map
};

// Plays an Animation on a sprite: switches the sprite's frame at each frame's split
// point, loops, posts the frame-displayed event for frames with user information, and
// puts the original frame back at the end when the animation asks for it. The target
// must be a Sprite; on any other node the action changes nothing.
class Animate : public ActionInterval {
public:
    // animation must not be null (null gives null).
    static Animate* create(Animation* animation);

    ~Animate() override;

    // Duration: one loop times the loops (0 becomes FLT_EPSILON); split points fixed from
    // the frames present now.
    bool initWithAnimation(Animation* animation);

    Animation* getAnimation() { return _animation; }
    const Animation* getAnimation() const { return _animation; }
    void setAnimation(Animation* animation);

    // Over a clone of the animation (which shares its frames).
    Animate* clone() const override;
    // Cloned frames in reverse order, same delay per unit, loops and restore flag.
    Animate* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

protected:
    Animate() = default;

    // Posts the frame-displayed event for a frame's user information.
    void postFrameDisplayed(const ValueMap& userInfo);

    std::vector<float> _splitTimes;  // per frame present at initialisation, within one loop
    int _nextFrame = 0;
    SpriteFrame* _origFrame = nullptr;  // retained; kept only when the animation restores it
    unsigned int _executedLoops = 0;
    Animation* _animation = nullptr;  // retained
    EventCustom* _frameDisplayedEvent = nullptr;  // owned; made on first need
    FrameDisplayedInfo _frameDisplayedEventInfo;
};

}  // namespace stage
