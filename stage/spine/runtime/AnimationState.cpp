#include "stage/spine/runtime/AnimationState.h"

#include "stage/foundation/Log.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

struct spMixTable {
    std::map<std::pair<const spAnimation*, const spAnimation*>, float> durations;
};

struct spNoticeQueue {
    struct Notice {
        int trackIndex;
        spEventType type;
        spEvent* event;
        int loopCount;
        spTrackEntry entry;  // the one it is about, as it stood when raised (it may be gone by delivery)
    };
    std::vector<Notice> pending;
    std::vector<spEvent*> fired;
    bool delivering = false;
    // The track whose notice is being delivered, and the entry spAnimationState_getCurrent
    // answers for it meanwhile; -1 when none, or once a listener changed that track.
    int shownTrack = -1;
    spTrackEntry* shownEntry = nullptr;
};

namespace {

// Tracks are indices chosen by scripts; more than this is a mistake, not a plan.
constexpr int kMaxTracks = 1024;

spTrackEntry* newTrackEntry(spAnimation* animation, int loop) {
    auto* entry = new spTrackEntry{};
    entry->animation = animation;
    entry->loop = loop;
    entry->lastTime = -1;
    entry->timeScale = 1;
    return entry;
}

// The entry, what it mixes out and what is queued after it.
void disposeTrackEntry(spTrackEntry* entry) {
    while (entry) {
        spTrackEntry* next = entry->next;
        if (entry->previous) disposeTrackEntry(entry->previous);
        delete entry;
        entry = next;
    }
}

void notify(spAnimationState* state, int trackIndex, spEventType type, spEvent* event, int loopCount,
            const spTrackEntry& about) {
    spTrackEntry entry = about;
    entry.next = entry.previous = nullptr;
    state->notices->pending.push_back({trackIndex, type, event, loopCount, entry});
}

// The track changes under a listener: from now on it sees the track as it is.
void trackChanged(spAnimationState* state, int trackIndex) {
    if (state->notices->shownTrack == trackIndex) state->notices->shownTrack = -1;
}

void deliverNotices(spAnimationState* state) {
    spNoticeQueue* queue = state->notices;
    if (queue->delivering) return;  // a listener's own changes join the running delivery
    queue->delivering = true;
    // By index: a listener may queue more notices (setting a new animation) while it runs.
    // Notices are delivered after the changes that raised them, so while one is heard its
    // track shows the entry it is about: an end names the animation that ended, not the
    // one that replaced it.
    for (size_t i = 0; i < queue->pending.size(); ++i) {
        spNoticeQueue::Notice notice = queue->pending[i];
        queue->shownTrack = notice.trackIndex;
        queue->shownEntry = &notice.entry;
        if (state->listener) state->listener(state, notice.trackIndex, notice.type, notice.event, notice.loopCount);
    }
    queue->shownTrack = -1;
    queue->shownEntry = nullptr;
    queue->pending.clear();
    queue->delivering = false;
}

bool trackIndexValid(int trackIndex) {
    if (trackIndex >= 0 && trackIndex < kMaxTracks) return true;
    stage::log("Spine: track index %d out of range", trackIndex);
    return false;
}

void ensureTrack(spAnimationState* state, int trackIndex) {
    if (trackIndex < state->tracksCount) return;
    auto** tracks = new spTrackEntry*[static_cast<size_t>(trackIndex) + 1]();
    std::copy(state->tracks, state->tracks + state->tracksCount, tracks);
    delete[] state->tracks;
    state->tracks = tracks;
    state->tracksCount = trackIndex + 1;
}

// Makes `entry` the track's current one; the old one ends and mixes out under it when the
// pair has a mix duration.
void setCurrent(spAnimationState* state, int trackIndex, spTrackEntry* entry) {
    ensureTrack(state, trackIndex);
    trackChanged(state, trackIndex);
    if (spTrackEntry* current = state->tracks[trackIndex]) {
        if (current->next == entry) current->next = nullptr;
        disposeTrackEntry(current->previous);
        current->previous = nullptr;
        notify(state, trackIndex, SP_ANIMATION_END, nullptr, 0, *current);
        entry->mixDuration = spAnimationStateData_getMix(state->data, current->animation, entry->animation);
        entry->mixTime = 0;
        if (entry->mixDuration > 0) {
            disposeTrackEntry(current->next);
            current->next = nullptr;
            entry->previous = current;
        } else {
            disposeTrackEntry(current);
        }
    }
    state->tracks[trackIndex] = entry;
    notify(state, trackIndex, SP_ANIMATION_START, nullptr, 0, *entry);
}

void applyTrack(spAnimationState* state, spSkeleton* skeleton, int trackIndex, spTrackEntry* current) {
    float alpha = 1;
    if (spTrackEntry* previous = current->previous) {
        spAnimation_apply(previous->animation, skeleton, previous->lastTime, previous->time, previous->loop, nullptr,
                          nullptr, 0, 1);
        previous->lastTime = previous->time;
        alpha = std::clamp(current->mixTime / current->mixDuration, 0.0f, 1.0f);
    }
    spNoticeQueue* queue = state->notices;
    queue->fired.resize(static_cast<size_t>(spAnimation_eventCount(current->animation)));
    int firedCount = 0;
    spAnimation_apply(current->animation, skeleton, current->lastTime, current->time, current->loop,
                      queue->fired.data(), &firedCount, static_cast<int>(queue->fired.size()), alpha);
    for (int i = 0; i < firedCount; ++i)
        notify(state, trackIndex, SP_ANIMATION_EVENT, queue->fired[static_cast<size_t>(i)], 0, *current);

    const float duration = current->animation->duration;
    const float last = std::max(current->lastTime, 0.0f), now = current->time;
    if (current->loop && duration > 0) {
        const float before = std::floor(last / duration), after = std::floor(now / duration);
        if (after > before && current->lastTime < now)
            notify(state, trackIndex, SP_ANIMATION_COMPLETE, nullptr, static_cast<int>(std::min(after, 1e9f)),
                   *current);
    } else if (current->lastTime < duration && now >= duration) {
        notify(state, trackIndex, SP_ANIMATION_COMPLETE, nullptr, 1, *current);
    }
    current->lastTime = now;
}

}  // namespace

extern "C" {

spAnimationStateData* spAnimationStateData_create(spSkeletonData* skeletonData) {
    return new spAnimationStateData{skeletonData, 0, new spMixTable()};
}

void spAnimationStateData_dispose(spAnimationStateData* data) {
    if (data == nullptr) return;
    delete data->mixes;
    delete data;
}

void spAnimationStateData_setMix(spAnimationStateData* data, const spAnimation* from, const spAnimation* to, float duration) {
    if (data == nullptr || from == nullptr || to == nullptr) return;
    data->mixes->durations[{from, to}] = std::isfinite(duration) ? duration : 0;
}

void spAnimationStateData_setMixByName(spAnimationStateData* data, const char* fromName, const char* toName, float duration) {
    if (data == nullptr) return;
    spAnimation* from = spSkeletonData_findAnimation(data->skeletonData, fromName);
    spAnimation* to = spSkeletonData_findAnimation(data->skeletonData, toName);
    if (from == nullptr || to == nullptr) {
        stage::log("Spine: Animation not found: %s", from == nullptr ? (fromName ? fromName : "") : (toName ? toName : ""));
        return;
    }
    spAnimationStateData_setMix(data, from, to, duration);
}

float spAnimationStateData_getMix(const spAnimationStateData* data, const spAnimation* from, const spAnimation* to) {
    if (data == nullptr) return 0;
    auto found = data->mixes->durations.find({from, to});
    return found == data->mixes->durations.end() ? data->defaultMix : found->second;
}

spAnimationState* spAnimationState_create(spAnimationStateData* data) {
    auto* state = new spAnimationState{};
    state->data = data;
    state->timeScale = 1;
    state->notices = new spNoticeQueue();
    return state;
}

void spAnimationState_dispose(spAnimationState* state) {
    if (state == nullptr) return;
    for (int i = 0; i < state->tracksCount; ++i) disposeTrackEntry(state->tracks[i]);
    delete[] state->tracks;
    delete state->notices;
    delete state;
}

void spAnimationState_update(spAnimationState* state, float delta) {
    if (state == nullptr) return;
    delta *= state->timeScale;
    for (int i = 0; i < state->tracksCount; ++i) {
        spTrackEntry* current = state->tracks[i];
        if (current == nullptr) continue;
        const float trackDelta = delta * current->timeScale;
        current->time += trackDelta;
        // Mixing at the last apply: the new pose had not its full weight yet.
        const bool mixed = current->previous != nullptr;
        if (spTrackEntry* previous = current->previous) {
            previous->time += delta * previous->timeScale;
            current->mixTime += trackDelta;
            if (current->mixTime >= current->mixDuration && previous->lastTime >= 0) {
                disposeTrackEntry(previous);
                current->previous = nullptr;
            }
        }
        if (spTrackEntry* next = current->next) {
            if (current->time >= next->delay) {
                next->time = current->time - next->delay;  // what it overran the switch by
                setCurrent(state, i, next);
            }
        } else if (!current->loop && current->lastTime >= current->animation->duration) {
            // Played through and already applied at its end, at full weight: one that ends
            // before its mix is over holds its last pose until the mix is.
            if (mixed) current->holding = 1;
            else spAnimationState_clearTrack(state, i);
        }
    }
}

void spAnimationState_apply(spAnimationState* state, spSkeleton* skeleton) {
    if (state == nullptr || skeleton == nullptr) return;
    for (int i = 0; i < state->tracksCount; ++i)
        if (spTrackEntry* current = state->tracks[i]) applyTrack(state, skeleton, i, current);
    deliverNotices(state);
}

void spAnimationState_clearTracks(spAnimationState* state) {
    if (state == nullptr) return;
    for (int i = 0; i < state->tracksCount; ++i) spAnimationState_clearTrack(state, i);
}

void spAnimationState_clearTrack(spAnimationState* state, int trackIndex) {
    if (state == nullptr || trackIndex < 0 || trackIndex >= state->tracksCount) return;
    spTrackEntry* current = state->tracks[trackIndex];
    if (current == nullptr) return;
    trackChanged(state, trackIndex);
    notify(state, trackIndex, SP_ANIMATION_END, nullptr, 0, *current);
    state->tracks[trackIndex] = nullptr;
    disposeTrackEntry(current);
}

spTrackEntry* spAnimationState_setAnimation(spAnimationState* state, int trackIndex, spAnimation* animation, int loop) {
    if (state == nullptr || animation == nullptr || !trackIndexValid(trackIndex)) return nullptr;
    ensureTrack(state, trackIndex);
    if (spTrackEntry* current = state->tracks[trackIndex]) {
        disposeTrackEntry(current->next);  // the queue is replaced too
        current->next = nullptr;
    }
    spTrackEntry* entry = newTrackEntry(animation, loop);
    setCurrent(state, trackIndex, entry);
    return entry;
}

spTrackEntry* spAnimationState_setAnimationByName(spAnimationState* state, int trackIndex, const char* name, int loop) {
    if (state == nullptr) return nullptr;
    return spAnimationState_setAnimation(state, trackIndex, spSkeletonData_findAnimation(state->data->skeletonData, name),
                                         loop);
}

spTrackEntry* spAnimationState_addAnimation(spAnimationState* state, int trackIndex, spAnimation* animation, int loop,
                                            float delay) {
    if (state == nullptr || animation == nullptr || !trackIndexValid(trackIndex)) return nullptr;
    ensureTrack(state, trackIndex);
    spTrackEntry* entry = newTrackEntry(animation, loop);
    spTrackEntry* last = state->tracks[trackIndex];
    if (last == nullptr) {
        // Nothing playing: it starts now.
        setCurrent(state, trackIndex, entry);
        return entry;
    }
    while (last->next) last = last->next;
    if (!std::isfinite(delay)) delay = 0;
    if (delay <= 0) delay += last->animation->duration;
    // What is queued behind one that only holds its last pose would have found the track
    // empty without the mix: it starts no earlier than now, from its own beginning.
    if (last->holding) delay = std::max(delay, last->time);
    entry->delay = delay;
    last->next = entry;
    return entry;
}

spTrackEntry* spAnimationState_getCurrent(const spAnimationState* state, int trackIndex) {
    if (state == nullptr || trackIndex < 0) return nullptr;
    if (trackIndex == state->notices->shownTrack) return state->notices->shownEntry;
    if (trackIndex >= state->tracksCount) return nullptr;
    return state->tracks[trackIndex];
}

}  // extern "C"
