#pragma once

#include "stage/foundation/Ref.h"

#include <cstdint>

namespace stage {

class Node;

// Base of everything the event dispatcher delivers. Built by its producer (often on the
// stack), dispatched once, destroyed by the producer.
class Event : public Ref {
public:
    enum class Type : int32_t {
        TOUCH = 0,
        KEYBOARD = 1,
        ACCELERATION = 2,
        MOUSE = 3,
        FOCUS = 4,
        GAME_CONTROLLER = 5,  // no event class; the dispatcher still routes the id
        CUSTOM = 6,
    };

    ~Event() override;

    Type getType() const { return _type; }
    // Ends the walk of the current dispatch after the listener being called.
    void stopPropagation() { _isStopped = true; }
    bool isStopped() const { return _isStopped; }
    // The node of the listener being called; null for fixed-priority listeners.
    Node* getCurrentTarget() const { return _currentTarget; }

protected:
    // Only the concrete kinds are built: listeners cast the event by its type.
    explicit Event(Type type);

    void setCurrentTarget(Node* target) { _currentTarget = target; }

    Type _type;
    bool _isStopped = false;
    Node* _currentTarget = nullptr;

    friend class EventDispatcher;
};

}  // namespace stage
