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

// Opens a library for the life of the process, as a linked one would be, and fills a
// table of its functions with `fill(handle, library, table, complete)`
// (STAGE_LIBRARY_TAKE_SYMBOL for each). An empty table, with a log line, when the library
// or one of its functions is missing.
template <typename Table, typename Fill>
Table openLibraryTable(const char* file, const char* library, Fill fill) {
    void* handle = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        log("%s: cannot open the library: %s", library, dlerror());
        return Table{};
    }
    Table table{};
    bool complete = true;
    fill(handle, library, table, complete);
    return complete ? table : Table{};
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
// The table `Api` of one library whose functions the list macro `functions` names, the
// `api()` that opens the library at the first call (from whichever thread makes it), and
// the forwarding functions.
#define STAGE_LIBRARY_TABLE(functions)        \
    struct Api {                              \
        functions(STAGE_LIBRARY_SLOT)         \
    };                                        \
    const Api& api();                         \
    functions(STAGE_LIBRARY_FORWARD)
// Inside a fill function of openLibraryTable (parameters handle, library, table and
// complete): fills the table's slot of that name; `complete` turns false when missing.
#define STAGE_LIBRARY_TAKE_SYMBOL(name) \
    complete = ::stage::lookupLibrarySymbol(handle, library, #name, table.name) && complete;
// Defines `api()` for the table `Api` of the library in `file` whose functions the list
// macro `functions` names: the library is opened by the first caller, the others wait.
#define STAGE_LIBRARY_API(file, label, functions)                                                         \
    const Api& api() {                                                                                    \
        static const Api s_libraryTable = ::stage::openLibraryTable<Api>(                                 \
            file, label, [](void* handle, const char* library, Api& table, bool& complete) {             \
                functions(STAGE_LIBRARY_TAKE_SYMBOL)                                                      \
            });                                                                                           \
        return s_libraryTable;                                                                            \
    }
