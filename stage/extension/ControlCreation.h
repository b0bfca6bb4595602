#pragma once

// Creation and field helpers the control classes share.
#include "stage/foundation/Macros.h"

#include <new>

namespace stage::extension {

// A new T set up by `init`, autoreleased and returned whatever `init` answered (creators
// that scripts may rely on for a non-null result).
template <typename T, typename Init>
T* createKeepingHalfMade(Init init) {
    auto* object = new (std::nothrow) T();
    if (!object) return nullptr;
    init(object);
    object->autorelease();
    return object;
}

// A new T set up by `init`, autoreleased; null (and the object deleted) when `init` fails.
template <typename T, typename Init>
T* createOrNull(Init init) {
    auto* object = new (std::nothrow) T();
    if (object && init(object)) {
        object->autorelease();
        return object;
    }
    delete object;
    return nullptr;
}

// Retains the new object and releases the old one held in `field`.
template <typename T>
void assignRetained(T*& field, T* object) {
    if (field == object) return;
    STAGE_SAFE_RETAIN(object);
    STAGE_SAFE_RELEASE(field);
    field = object;
}

}  // namespace stage::extension
