#pragma once

// Looks up one function of a library opened at run time, with a log line naming what is
// missing (the window, movie and transfer libraries are opened when first needed).
#include "stage/foundation/Log.h"

#include <dlfcn.h>

namespace stage {

template <typename F>
bool lookupLibrarySymbol(void* handle, const char* library, const char* name, F& slot) {
    slot = reinterpret_cast<F>(dlsym(handle, name));
    if (slot == nullptr) log("%s: the library has no %s", library, name);
    return slot != nullptr;
}

}  // namespace stage
