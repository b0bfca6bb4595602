#pragma once

// Tracks of animations played on a skeleton: each track has a current entry and a queue;
// switching entries mixes by the durations set for the pair, and notices of starts, ends,
// completions and keyed events go to the listener from inside spAnimationState_apply.
#include "stage/spine/runtime/Animation.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef enum { SP_ANIMATION_START, SP_ANIMATION_END, SP_ANIMATION_COMPLETE, SP_ANIMATION_EVENT } spEventType;

typedef struct spMixTable spMixTable;  // kept by the runtime

typedef struct spAnimationStateData {
    spSkeletonData* skeletonData;
    float defaultMix;
    spMixTable* mixes;
} spAnimationStateData;

spAnimationStateData* spAnimationStateData_create(spSkeletonData* skeletonData);
void spAnimationStateData_dispose(spAnimationStateData* data);
void spAnimationStateData_setMix(spAnimationStateData* data, const spAnimation* from, const spAnimation* to, float duration);
// Nothing (a log line) when either animation is missing.
void spAnimationStateData_setMixByName(spAnimationStateData* data, const char* fromName, const char* toName, float duration);
float spAnimationStateData_getMix(const spAnimationStateData* data, const spAnimation* from, const spAnimation* to);

typedef struct spTrackEntry spTrackEntry;
struct spTrackEntry {
    spTrackEntry* next;      // queued after this one
    spTrackEntry* previous;  // mixing out under this one
    spAnimation* animation;
    int loop;
    float delay, time, lastTime, timeScale;
    float mixTime, mixDuration;
    // Played through and kept on the track only until its mix is over; without the mix
    // the track would be empty now.
    int holding;
    void* rendererObject;
};

typedef struct spAnimationState spAnimationState;
typedef void (*spAnimationStateListener)(spAnimationState* state, int trackIndex, spEventType type, spEvent* event,
                                         int loopCount);

typedef struct spNoticeQueue spNoticeQueue;  // kept by the runtime

struct spAnimationState {
    spAnimationStateData* data;
    float timeScale;
    spAnimationStateListener listener;
    int tracksCount;
    spTrackEntry** tracks;
    void* rendererObject;
    spNoticeQueue* notices;
};

spAnimationState* spAnimationState_create(spAnimationStateData* data);
void spAnimationState_dispose(spAnimationState* state);
void spAnimationState_update(spAnimationState* state, float delta);
void spAnimationState_apply(spAnimationState* state, spSkeleton* skeleton);
void spAnimationState_clearTracks(spAnimationState* state);
void spAnimationState_clearTrack(spAnimationState* state, int trackIndex);
// Null (a log line) for a negative or too large track index or a null animation.
spTrackEntry* spAnimationState_setAnimation(spAnimationState* state, int trackIndex, spAnimation* animation, int loop);
spTrackEntry* spAnimationState_setAnimationByName(spAnimationState* state, int trackIndex, const char* name, int loop);
spTrackEntry* spAnimationState_addAnimation(spAnimationState* state, int trackIndex, spAnimation* animation, int loop,
                                            float delay);
// While the listener hears a notice, the entry the notice is about (a copy, as it stood when
// the notice was raised: an ended entry is gone by then), until the listener changes that
// track itself.
spTrackEntry* spAnimationState_getCurrent(const spAnimationState* state, int trackIndex);

#ifdef __cplusplus
}
#endif
