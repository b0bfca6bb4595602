/*
 * Applies an animation's timelines to a skeleton at a given time and collects the events passed on
 * the way. spAnimation_apply folds looping time into the duration and runs the timelines in order;
 * each finds its key, eases the way to the next one through its curve and blends the result into
 * the bone or slot by alpha. Event timelines instead look at the interval since the last apply.
 * Curves are sampled ahead with sample, so playback only searches and interpolates.
 */
#include "stage/spine/runtime/Animation.h"

#include "stage/spine/runtime/RuntimeStrings.h"
#include "stage/spine/runtime/Timeline.h"

#include <algorithm>
#include <cmath>

namespace {

// An angle brought into [-180, 180).
float wrappedDegrees(float degrees) {
    // For example 190 becomes -170, -190 becomes 170, and 180 itself becomes -180.
    return degrees - 360.0f * std::floor((degrees + 180.0f) / 360.0f);
}

// The cubic through (0, 0), (x1, y1), (x2, y2), (1, 1) at parameter t, one axis.
float bezierAxis(float p1, float p2, float t) {
    // The term for the start point is missing because that point is 0; the end point, 1, leaves t
    // * t * t.
    const float u = 1 - t;
    return 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t;
}

struct KeyPosition {
    size_t key;     // the key at or before the time
    float percent;  // of the way to the next key (0 on or past the last, or before the first)
};

// Needs at least one key and ascending times. With keys at 0, 1 and 3, time 2 gives key 1 and half
// the way, which the key's curve then reshapes. Of several keys at one time, the last is taken
// once that time is reached, unless it is the first key's time.
KeyPosition locate(const spTimeline& timeline, float time) {
    const std::vector<float>& times = timeline.times;
    if (time <= times.front()) return {0, 0};
    if (time >= times.back()) return {times.size() - 1, 0};
    const size_t next = static_cast<size_t>(std::upper_bound(times.begin(), times.end(), time) - times.begin());
    const size_t key = next - 1;
    const float span = times[next] - times[key];
    const float percent = span > 0 ? (time - times[key]) / span : 0;
    return {key, timeline.curvePercent(key, std::clamp(percent, 0.0f, 1.0f))};
}

// The timeline's value `v` interpolated at the position.
float valueAt(const spTimeline& timeline, const KeyPosition& at, int v) {
    // Keys lie one after another, each with valuesPerKey numbers: with two per key, value 1 of key
    // 3 is element 7.
    const size_t stride = static_cast<size_t>(timeline.valuesPerKey);
    const float from = timeline.values[at.key * stride + static_cast<size_t>(v)];
    if (at.percent == 0 || at.key + 1 >= timeline.times.size()) return from;
    const float to = timeline.values[(at.key + 1) * stride + static_cast<size_t>(v)];
    return from + (to - from) * at.percent;
}

void fireEvents(const spTimeline& timeline, float lastTime, float time, spEvent** events, int* count, int capacity) {
    if (events == nullptr || count == nullptr) return;
    for (size_t i = 0; i < timeline.times.size(); ++i) {
        const float t = timeline.times[i];
        // Open at the start and closed at the end, so a key falling exactly on one apply's time
        // does not fire again on the next. Events beyond the capacity are dropped. The pointers
        // stay owned by the timeline.
        if (t > lastTime && t <= time && *count < capacity) events[(*count)++] = timeline.events[i];
    }
}

void applyTimeline(const spTimeline& timeline, spSkeleton* skeleton, float lastTime, float time, float duration,
                   bool wrapped, spEvent** events, int* eventsCount, int eventsCapacity, float alpha) {
    if (timeline.times.empty()) return;
    if (timeline.kind == spTimeline::Kind::Event) {
        if (wrapped) {
            // Past the end and round again: the keys after the last time, then those up to now.
            fireEvents(timeline, lastTime, duration, events, eventsCount, eventsCapacity);
            // Starting from -1 lets a key at time 0 fire on each new round.
            fireEvents(timeline, -1, time, events, eventsCount, eventsCapacity);
        } else {
            fireEvents(timeline, lastTime, time, events, eventsCount, eventsCapacity);
        }
        return;
    }
    // Switches (attachments, draw order) change nothing before their first key.
    const bool discrete = timeline.kind == spTimeline::Kind::Attachment || timeline.kind == spTimeline::Kind::DrawOrder;
    if (discrete && time < timeline.times.front()) return;
    // Before the first key this yields that key's value, so continuous timelines already act
    // there.
    const KeyPosition at = locate(timeline, time);
    switch (timeline.kind) {
        case spTimeline::Kind::Rotate: {
            spBone* bone = skeleton->bones[timeline.index];
            // Read with percent 0 to get the plain key angle; ordinary interpolation would go the
            // long way round.
            float angle = valueAt(timeline, {at.key, 0}, 0);
            if (at.percent > 0 && at.key + 1 < timeline.times.size()) {
                const float next = timeline.values[at.key + 1];
                // From 170 to -170 the difference of -340 wraps to 20, so halfway gives 180 rather
                // than 0.
                angle += wrappedDegrees(next - angle) * at.percent;  // the short way
            }
            // Keys are relative to the setup rotation. The step from the current angle is wrapped
            // too, so blending with alpha also turns the short way.
            const float amount = wrappedDegrees(bone->data->rotation + angle - bone->rotation);
            bone->rotation = wrappedDegrees(bone->rotation + amount * alpha);
            break;
        }
        case spTimeline::Kind::Translate: {
            spBone* bone = skeleton->bones[timeline.index];
            // Keys are offsets from the setup position; alpha 1 lands on the target and smaller
            // values go part of the way from the current pose.
            bone->x += (bone->data->x + valueAt(timeline, at, 0) - bone->x) * alpha;
            bone->y += (bone->data->y + valueAt(timeline, at, 1) - bone->y) * alpha;
            break;
        }
        case spTimeline::Kind::Scale: {
            spBone* bone = skeleton->bones[timeline.index];
            // Keys multiply the setup scale: setup 2, key 1.5 and a current scale of 2 aim at 3,
            // and alpha 0.5 gives 2.5.
            bone->scaleX += (bone->data->scaleX * valueAt(timeline, at, 0) - bone->scaleX) * alpha;
            bone->scaleY += (bone->data->scaleY * valueAt(timeline, at, 1) - bone->scaleY) * alpha;
            break;
        }
        case spTimeline::Kind::Color: {
            spSlot* slot = skeleton->slots[timeline.index];
            float* channels[4] = {&slot->r, &slot->g, &slot->b, &slot->a};
            // Colour keys are absolute and do not refer to the setup colour.
            for (int c = 0; c < 4; ++c) *channels[c] += (valueAt(timeline, at, c) - *channels[c]) * alpha;
            break;
        }
        case spTimeline::Kind::Attachment: {
            // Switches ignore alpha and take full effect at once. A null name empties the slot.
            const char* name = timeline.names[at.key];
            skeleton->slots[timeline.index]->attachment =
                name ? spSkeleton_getAttachmentForSlotIndex(skeleton, timeline.index, name) : nullptr;
            break;
        }
        case spTimeline::Kind::DrawOrder: {
            // Entry i names the slot drawn in place i; an empty list means the setup order. A list
            // that is not empty must have an entry for each slot.
            const std::vector<int>& order = timeline.drawOrders[at.key];
            for (int i = 0; i < skeleton->slotsCount; ++i)
                skeleton->drawOrder[i] = skeleton->slots[order.empty() ? i : order[static_cast<size_t>(i)]];
            break;
        }
        case spTimeline::Kind::Event: break;
    }
}

}  // namespace

// The timeline owns its names and its events with their strings, so event pointers handed out by
// an apply must not be used after this.
spTimeline::~spTimeline() {
    for (const char* name : names) spine::runtime::freeString(name);
    for (spEvent* event : events) {
        spine::runtime::freeString(event->stringValue);
        delete event;
    }
}

void spTimeline::Curve::sample() {
    for (int i = 0; i < kCurveSamples; ++i) {
        // Only inner points are stored, as the ends are known to be (0, 0) and (1, 1);
        // curvePercent supplies them.
        const float t = static_cast<float>(i + 1) / (kCurveSamples + 1);
        samples[i * 2] = bezierAxis(cx1, cx2, t);
        samples[i * 2 + 1] = bezierAxis(cy1, cy2, t);
    }
}

// Keys without a curve are linear, and a stepped key returns 0 to hold its value until the next.
// Otherwise the result lies on the line between two samples: for (0.2, 0.1) and (0.4, 0.5), a
// percent of 0.25 gives 0.2.
float spTimeline::curvePercent(size_t key, float percent) const {
    if (key >= curves.size()) return percent;
    const Curve& curve = curves[key];
    if (curve.kind == CurveKind::Linear) return percent;
    if (curve.kind == CurveKind::Stepped) return 0;
    // x rises with the parameter (control x within 0 to 1): find the samples around it.
    float x0 = 0, y0 = 0;
    for (int i = 0; i < kCurveSamples; ++i) {
        const float x = curve.samples[i * 2], y = curve.samples[i * 2 + 1];
        if (x >= percent) return x > x0 ? y0 + (y - y0) * (percent - x0) / (x - x0) : y;
        x0 = x;
        y0 = y;
    }
    // Past the last sample, the line runs on to the end point (1, 1).
    return x0 < 1 ? y0 + (1 - y0) * (percent - x0) / (1 - x0) : 1;
}

extern "C" {

void spAnimation_apply(const spAnimation* animation, spSkeleton* skeleton, float lastTime, float time, int loop,
                       spEvent** events, int* eventsCount, int eventsCapacity, float alpha) {
    if (animation == nullptr || skeleton == nullptr) return;
    bool wrapped = false;
    const float duration = animation->duration;
    if (loop && duration > 0) {
        // Round the end since the last apply (a first apply starts before the time line).
        wrapped = lastTime >= 0 ? std::floor(lastTime / duration) < std::floor(time / duration) : time >= duration;
        time = std::fmod(time, duration);
        if (lastTime > 0) lastTime = std::fmod(lastTime, duration);
    }
    for (int i = 0; i < animation->timelinesCount; ++i)
        applyTimeline(*animation->timelines[i], skeleton, lastTime, time, duration, wrapped, events, eventsCount,
                      eventsCapacity, alpha);
}

int spAnimation_eventCount(const spAnimation* animation) {
    return animation ? animation->eventKeysCount : 0;
}

// Deleting a timeline frees its names and events through its destructor; the array and the
// animation's name are freed separately.
void spAnimation_dispose(spAnimation* animation) {
    if (animation == nullptr) return;
    for (int i = 0; i < animation->timelinesCount; ++i) delete animation->timelines[i];
    delete[] animation->timelines;
    spine::runtime::freeString(animation->name);
    delete animation;
}

}  // extern "C"
