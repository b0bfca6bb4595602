#pragma once

#include "stage/foundation/EventListener.h"

#include <functional>
#include <string>
#include <vector>

namespace stage {

class Touch;

// Sees touches one at a time. A touch whose began callback returns true is claimed: the
// listener then gets that touch's moves and its end. With swallowing on, a claimed touch
// goes no further.
class EventListenerTouchOneByOne : public EventListener {
public:
    static const std::string LISTENER_ID;

    static EventListenerTouchOneByOne* create();
    ~EventListenerTouchOneByOne() override;

    void setSwallowTouches(bool needSwallow) { _needSwallow = needSwallow; }
    bool isSwallowTouches() const { return _needSwallow; }
    // The touches this listener has claimed and not yet seen end. Not retained.
    const std::vector<Touch*>& getClaimedTouches() const { return _claimedTouches; }

    EventListenerTouchOneByOne* clone() override;
    // onTouchBegan is set.
    bool checkAvailable() override;

    std::function<bool(Touch*, Event*)> onTouchBegan;
    std::function<void(Touch*, Event*)> onTouchMoved;
    std::function<void(Touch*, Event*)> onTouchEnded;
    std::function<void(Touch*, Event*)> onTouchCancelled;

protected:
    EventListenerTouchOneByOne();
    bool init();

private:
    std::vector<Touch*> _claimedTouches;
    bool _needSwallow = false;

    friend class EventDispatcher;
};

}  // namespace stage
