#pragma once

// Creation and field helpers the control classes share.
#include "stage/foundation/Log.h"
#include "stage/foundation/Macros.h"

#include <cmath>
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

// Scripts hand values in: false, with the log line "<owner>: <what> <value> refused", for
// a value that is not a number (with `finiteOnly`, for an infinite one too).
inline bool acceptedNumber(double value, const char* owner, const char* what, bool finiteOnly = false) {
    if (finiteOnly ? std::isfinite(value) : !std::isnan(value)) return true;
    log("%s: %s %g refused", owner, what, value);
    return false;
}

}  // namespace stage::extension
