#include "classes/net/src/known_buffers.h"

#include <cstdint>
#include <unordered_map>

namespace {

struct Range {
    const void* bytes;
    size_t size;
};

static_assert(sizeof(void*) == 8, "tokens are taken from above the 48-bit user address space");

// Tokens count up from 2^48: above every user-space address, so a token never equals the
// address of a live object, and a 64-bit counter never wraps back to an old one.
uintptr_t g_nextToken = uintptr_t(1) << 48;

std::unordered_map<uintptr_t, Range>& ranges() {
    static std::unordered_map<uintptr_t, Range> r;
    return r;
}

}  // namespace

void* kb_add(const void* p, size_t size) {
    uintptr_t token = g_nextToken++;
    ranges()[token] = Range{p, size};
    return reinterpret_cast<void*>(token);
}

void kb_remove(const void* token) { ranges().erase(reinterpret_cast<uintptr_t>(token)); }

bool kb_find(const void* token, const void** bytes, size_t* size) {
    auto it = ranges().find(reinterpret_cast<uintptr_t>(token));
    if (it == ranges().end()) return false;
    *bytes = it->second.bytes;
    *size = it->second.size;
    return true;
}
