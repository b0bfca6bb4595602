#pragma once

#include "stage/foundation/Ref.h"

#include <string>

namespace stage {

class __Array;

// One observer of a notification name with the script handler that wants it.
class NotificationObserver : public Ref {
public:
    NotificationObserver(const std::string& name, int handler) : name(name), handler(handler) {}

    std::string name;
    int handler = 0;  // script function id; 0: none
};

// What is left of the older notification centre: the script engine asks it for the
// script handler registered for a notification name.
class __NotificationCenter : public Ref {
public:
    __NotificationCenter() = default;
    ~__NotificationCenter() override;

    // The handler of the first observer of name in list order; 0 for an empty name,
    // no observer list or no match.
    int getObserverHandlerByName(const std::string& name) const;

    // NotificationObserver objects (other objects are passed over); owned (retained).
    __Array* observers = nullptr;
};

}  // namespace stage
