#pragma once

// Applying an animation's timelines to a skeleton.
#include "stage/spine/runtime/Skeleton.h"

#ifdef __cplusplus
extern "C" {
#endif

// Poses the skeleton at `time` (wrapped when looping), mixed over the current pose by
// `alpha` (1 replaces it). Events keyed in (lastTime, time] are added to `events` (room
// for `eventsCapacity`) and counted in *eventsCount; pass null to collect none.
void spAnimation_apply(const spAnimation* animation, spSkeleton* skeleton, float lastTime, float time, int loop,
                       spEvent** events, int* eventsCount, int eventsCapacity, float alpha);
// How many events the animation keys (an upper bound for one apply's events in a pass).
int spAnimation_eventCount(const spAnimation* animation);
void spAnimation_dispose(spAnimation* animation);

#ifdef __cplusplus
}
#endif
