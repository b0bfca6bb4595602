#include "classes/net/src/known_buffers.h"

#include <map>

namespace {

// start address -> size; ranges do not overlap.
std::map<const unsigned char*, size_t>& ranges() {
    static std::map<const unsigned char*, size_t> r;
    return r;
}

}  // namespace

void kb_add(const void* p, size_t size) {
    if (!p) return;
    ranges()[static_cast<const unsigned char*>(p)] = size;
}

void kb_remove(const void* p) { ranges().erase(static_cast<const unsigned char*>(p)); }

long long kb_extent(const void* p) {
    if (!p) return -1;
    auto& r = ranges();
    const unsigned char* q = static_cast<const unsigned char*>(p);
    auto it = r.upper_bound(q);
    if (it == r.begin()) return -1;
    --it;
    if (q >= it->first && q <= it->first + it->second) return static_cast<long long>(it->first + it->second - q);
    return -1;
}
