#pragma once

#include "stage/foundation/Ref.h"

#include <cstdint>
#include <functional>
#include <string>

namespace stage {

class Event;
class Node;

// Something that wants events of one stream (its listener id). Created autoreleased by
// the create() of a concrete kind; the dispatcher retains it while it is registered.
class EventListener : public Ref {
public:
    enum class Type : int32_t {
        UNKNOWN = 0,
        TOUCH_ONE_BY_ONE = 1,
        TOUCH_ALL_AT_ONCE = 2,
        KEYBOARD = 3,
        MOUSE = 4,
        ACCELERATION = 5,
        FOCUS = 6,
        CUSTOM = 8,  // 7 is not used
    };

    using ListenerID = std::string;

    ~EventListener() override;

    // Whether the listener has the callbacks its kind needs; the dispatcher refuses it
    // otherwise. The base check: the on-event callback is set.
    virtual bool checkAvailable() = 0;
    // A new autoreleased listener of the same kind with copies of the callbacks, in the
    // state right after init (not registered).
    virtual EventListener* clone() = 0;

    // A disabled listener is skipped but stays registered.
    void setEnabled(bool enabled) { _isEnabled = enabled; }
    bool isEnabled() const { return _isEnabled; }

    // Read-only views of the dispatcher's bookkeeping.
    Type getType() const { return _type; }
    const ListenerID& getListenerID() const { return _listenerID; }
    bool isRegistered() const { return _isRegistered; }
    int getFixedPriority() const { return _fixedPriority; }
    // The node of a scene-graph listener, else null. Not retained.
    Node* getAssociatedNode() const { return _node; }
    bool isPaused() const { return _paused; }

protected:
    EventListener();

    bool init(Type t, const ListenerID& listenerID, const std::function<void(Event*)>& callback);

    void setRegistered(bool registered) { _isRegistered = registered; }
    void setFixedPriority(int priority) { _fixedPriority = priority; }
    void setAssociatedNode(Node* node) { _node = node; }
    void setPaused(bool paused) { _paused = paused; }

    std::function<void(Event*)> _onEvent;
    Type _type = Type::UNKNOWN;
    ListenerID _listenerID;
    bool _isRegistered = false;
    int32_t _fixedPriority = 0;
    Node* _node = nullptr;
    bool _paused = true;
    bool _isEnabled = true;

    friend class EventDispatcher;
};

}  // namespace stage
