#pragma once

// The keyed values of one property of one bone or slot over an animation's time.
#include "stage/spine/runtime/SkeletonData.h"

#include <cstddef>
#include <vector>

struct spTimeline {
    enum class Kind { Rotate, Translate, Scale, Color, Attachment, Event, DrawOrder };
    enum class CurveKind { Linear, Stepped, Bezier };
    static constexpr int kCurveSamples = 16;
    struct Curve {
        CurveKind kind = CurveKind::Linear;
        float cx1 = 0, cy1 = 0, cx2 = 1, cy2 = 1;
        // Points along a Bézier curve at even steps of its parameter, x then y, without
        // the ends (0, 0) and (1, 1): evaluation walks these instead of solving the cubic.
        float samples[2 * kCurveSamples] = {};

        void sample();
    };

    Kind kind = Kind::Rotate;
    int index = 0;  // the bone's or slot's index
    int valuesPerKey = 0;
    std::vector<float> times;
    std::vector<float> values;                  // valuesPerKey a key
    std::vector<Curve> curves;                  // from each key to the next
    std::vector<const char*> names;             // attachment keys (null: none); owned
    std::vector<spEvent*> events;               // event keys; owned
    std::vector<std::vector<int>> drawOrders;   // slot indices in draw order; empty: the setup order

    spTimeline() = default;
    spTimeline(const spTimeline&) = delete;
    spTimeline& operator=(const spTimeline&) = delete;
    ~spTimeline();

    // How far (0 to 1) the curve from key `key` is at `percent` of the way to the next.
    float curvePercent(size_t key, float percent) const;
};
