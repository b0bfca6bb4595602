#pragma once

// Looks up one function of a library opened at run time, with a log line naming what is
// missing (the window, movie and transfer libraries are opened when first needed).
#include "stage/foundation/Log.h"

#include <dlfcn.h>

#include <type_traits>

namespace stage {

template <typename F>
bool lookupLibrarySymbol(void* handle, const char* library, const char* name, F& slot) {
    slot = reinterpret_cast<F>(dlsym(handle, name));
    if (slot == nullptr) log("%s: the library has no %s", library, name);
    return slot != nullptr;
}

}  // namespace stage

// For a library opened on first use, a table of its functions: one slot per function,
// and, in the same namespace as a function `api()` that returns the table, a function
// of the library's own name and signature that calls through the slot, or does nothing
// and returns zero when the library could not be opened. Call sites name the namespace,
// so the library's own declaration is never picked instead.
#define STAGE_LIBRARY_SLOT(name) decltype(&::name) name = nullptr;
#define STAGE_LIBRARY_FORWARD(name)                                          \
    template <typename... Args>                                              \
    inline auto name(Args... args) -> decltype(::name(args...)) {            \
        if (const auto function = api().name) return function(args...);     \
        if constexpr (!std::is_void_v<decltype(::name(args...))>) return {}; \
    }
// Fills `table`'s slot of that name from `handle`; `complete` turns false when missing.
#define STAGE_LIBRARY_LOOKUP(handle, library, table, complete, name) \
    complete = ::stage::lookupLibrarySymbol(handle, library, #name, table.name) && complete;
