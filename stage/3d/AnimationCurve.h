/*
 * Stores the keys of one channel as two flat float arrays, times and values, and computes the
 * value at any time between them. evaluate clamps to the first and last key, lets determineIndex
 * find the surrounding pair by binary search, and blends that pair in the way the caller asks for.
 * The arrays are filled once in create and not changed afterwards.
 */
#pragma once

#include "stage/foundation/Ref.h"
#include "stage/foundation/math/Quaternion.h"

#include <cstring>
#include <functional>
#include <memory>

namespace stage {

// How a curve fills values between two keys.
enum class EvaluateType { Linear, Nearest, QuatSlerp, UserFunction };

// Key-frame values of one channel: N = 3 (translation, scale) or 4 (rotation x, y, z, w).
// Key times are fractions of the animation and ascend strictly (Animation3D checks).
template <int componentSize>
class AnimationCurve : public Ref {
public:
    // Copies of count times and count × N values; null for no keys.
    static AnimationCurve* create(const float* keytime, const float* value, int count) {
        if (count < 1 || keytime == nullptr || value == nullptr) return nullptr;
        auto* curve = new AnimationCurve();
        curve->_keyCount = count;
        curve->_keytime.reset(new float[static_cast<size_t>(count)]);
        std::memcpy(curve->_keytime.get(), keytime, sizeof(float) * static_cast<size_t>(count));
        curve->_value.reset(new float[static_cast<size_t>(count) * componentSize]);
        std::memcpy(curve->_value.get(), value, static_cast<size_t>(curve->_componentSizeByte) * static_cast<size_t>(count));
        curve->autorelease();
        return curve;
    }

    // Writes N floats: the value at `time` (a fraction of the animation).
    void evaluate(float time, float* dst, EvaluateType type) const {
        const float* first = _value.get();
        // Times at or before the first key take its value unblended. create refuses a count below
        // 1, so key 0 exists.
        if (_keyCount == 1 || time <= _keytime[0]) {
            std::memcpy(dst, first, static_cast<size_t>(_componentSizeByte));
            return;
        }
        if (time >= _keytime[_keyCount - 1]) {
            std::memcpy(dst, first + (_keyCount - 1) * componentSize, static_cast<size_t>(_componentSizeByte));
            return;
        }
        const int index = determineIndex(time);
        // A NaN time passes both clamps and finds no interval; dst then keeps what it held.
        if (index < 0) return;
        const float span = _keytime[index + 1] - _keytime[index];
        // With times 0, 0.25, 1 and time 0.4 the index is 1 and t is 0.15 / 0.75 = 0.2, so a
        // linear channel going from 10 to 20 gives 12. The guard covers equal key times, which
        // create itself does not check.
        const float t = span > 0 ? (time - _keytime[index]) / span : 0;
        const float* from = first + index * componentSize;
        const float* to = from + componentSize;
        switch (type) {
            case EvaluateType::Linear:
                for (int i = 0; i < componentSize; ++i) dst[i] = from[i] + (to[i] - from[i]) * t;
                break;
            case EvaluateType::Nearest:
                // Exactly halfway stays on the earlier key.
                std::memcpy(dst, t > 0.5f ? to : from, static_cast<size_t>(_componentSizeByte));
                break;
            case EvaluateType::QuatSlerp:
                // Decided at compile time, because a three-component curve has no from[3] to read;
                // it falls back to linear.
                if constexpr (componentSize == 4) {
                    Quaternion q;
                    Quaternion::slerp(Quaternion(from[0], from[1], from[2], from[3]),
                                      Quaternion(to[0], to[1], to[2], to[3]), t, &q);
                    dst[0] = q.x;
                    dst[1] = q.y;
                    dst[2] = q.z;
                    dst[3] = q.w;
                } else {
                    for (int i = 0; i < componentSize; ++i) dst[i] = from[i] + (to[i] - from[i]) * t;
                }
                break;
            case EvaluateType::UserFunction:
                // The function gets the animation time, not t, and is not asked at or beyond the
                // end keys, where the clamps answer. Without a function dst is left alone.
                if (_evaluateFun) _evaluateFun(time, dst);
                break;
        }
    }

    // The key i with times[i] <= time <= times[i + 1], or -1.
    int determineIndex(float time) const {
        if (_keyCount < 2) return -1;
        unsigned int min = 0, max = static_cast<unsigned int>(_keyCount - 1);
        while (min <= max) {
            const unsigned int mid = (min + max) / 2;
            // The last key starts no interval, so the search moves below it instead of reading
            // times[mid + 1] past the end.
            if (mid + 1 >= static_cast<unsigned int>(_keyCount)) {
                if (mid == 0) break;
                max = mid - 1;
                continue;
            }
            if (time >= _keytime[mid] && time <= _keytime[mid + 1]) return static_cast<int>(mid);
            if (time < _keytime[mid]) {
                // The bounds are unsigned: 0 - 1 would wrap to a huge max and the loop would run
                // on.
                if (mid == 0) break;
                max = mid - 1;
            } else {
                min = mid + 1;
            }
        }
        return -1;
    }

    int getKeyCount() const { return _keyCount; }
    void setEvaluateFun(std::function<void(float, float*)> fun) { _evaluateFun = std::move(fun); }

protected:
    AnimationCurve() = default;

    std::unique_ptr<float[]> _value;
    std::unique_ptr<float[]> _keytime;
    int _keyCount = 0;
    // Bytes of one key's value, 12 for N = 3 and 16 for N = 4; the memcpy calls take this, while
    // array offsets use componentSize.
    int _componentSizeByte = componentSize * 4;
    std::function<void(float, float*)> _evaluateFun;
};

}  // namespace stage
