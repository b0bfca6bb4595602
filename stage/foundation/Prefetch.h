#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

namespace stage {

namespace detail {

constexpr size_t kCacheLine = 64;

// Addresses are computed as integers: the range may run past the static type's object
// (into a subclass's fields), where pointer arithmetic may not go.
template <size_t... Line>
__attribute__((always_inline)) inline void prefetchLines(uintptr_t start, std::index_sequence<Line...>) {
    (__builtin_prefetch(reinterpret_cast<const void*>(start + Line * kCacheLine)), ...);
}

}  // namespace detail

// Asks the cache for the Bytes bytes from `begin` ahead of use. A frame walks thousands of
// scene objects that do not stay in the cache from one frame to the next; loops over them
// call this a few items ahead, so that the memory reads of several items overlap instead
// of each item waiting for its own. Only a hint: it reads nothing and never faults.
// The size is fixed at compile time and the hints are written out one by one. The empty
// volatile statement counts as an effect: without it the optimizer takes a function or a
// loop that does nothing but hint for one without effect, and removes its calls.
template <size_t Bytes>
__attribute__((always_inline)) inline void prefetchBytes(const void* begin) {
    asm volatile("");
    // One line more than Bytes fills, for a start inside a line.
    detail::prefetchLines(reinterpret_cast<uintptr_t>(begin),
                          std::make_index_sequence<(Bytes + detail::kCacheLine - 1) / detail::kCacheLine + 1>());
}

// How many items ahead a loop asks for an item's data.
constexpr long kPrefetchDistance = 8;

}  // namespace stage
