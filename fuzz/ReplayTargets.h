#pragma once

#include <cstddef>
#include <cstdint>

// One fuzz target linked into the replay program: its name and its entry point.
struct ReplayTarget {
    const char* name;
    int (*run)(const uint8_t* data, size_t size);
};

// Defined in the build tree's ReplayTargets.cpp, which the build writes from the target list.
extern const ReplayTarget kReplayTargets[];
extern const size_t kReplayTargetCount;
