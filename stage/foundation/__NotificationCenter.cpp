/*
 * Finds a script handler by scanning the observer list from the front; the first matching name
 * decides the result, even when its handler is 0, which reads the same as no match.
 */
#include "stage/foundation/__NotificationCenter.h"

#include "stage/foundation/__Array.h"

namespace stage {

__NotificationCenter::~__NotificationCenter() {
    if (observers) observers->release();
}

int __NotificationCenter::getObserverHandlerByName(const std::string& name) const {
    if (name.empty() || !observers) return 0;
    for (int64_t i = 0; i < observers->count(); ++i) {
        auto* observer = dynamic_cast<NotificationObserver*>(observers->getObjectAtIndex(i));
        if (observer && observer->name == name) return observer->handler;
    }
    return 0;
}

}  // namespace stage
