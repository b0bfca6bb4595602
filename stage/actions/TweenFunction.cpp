/*
 * Evaluates easing curves as stateless functions that can be called in any order. tweenTo picks
 * one by its type number and hands the parameter array only to the custom and elastic curves. Most
 * out curves mirror their in curve about the middle, and the in-out curves join two half-size
 * pieces at time 0.5, usually by doubling time and shifting it for the second piece.
 */
#include "stage/actions/TweenFunction.h"
#include "stage/foundation/math/MathBase.h"

#include <cmath>

namespace stage {
namespace tweenfunc {

namespace {

// The single-precision constants; the back constants are the rounded values of their
// decimal forms, not sums computed in float.
constexpr float kBackIn = 1.70158f;
// Exactly one more than kBackIn, so that backEaseIn reaches 2.70158 - 1.70158 = 1 at time 1. The
// in-out pair differs by one for the same reason.
constexpr float kBackInPlusOne = 2.70158f;
constexpr float kBackInOut = 2.5949095f;  // 1.70158 x 1.525
constexpr float kBackInOutPlusOne = 3.5949095f;
constexpr float kDefaultPeriod = 0.3f;

// A non-null array needs at least one element.
float periodFrom(const float* easingParam) { return easingParam ? easingParam[0] : kDefaultPeriod; }

// sin((x - s) * 2 pi / period), the argument formed as ((x - s) * pi) * 2 / period.
float elasticWave(float x, float s, float period) { return std::sin((x - s) * MATH_PI_FLOAT * 2 / period); }

}  // namespace

float tweenTo(float time, TweenType type, float* easingParam) {
    switch (type) {
    case CUSTOM_EASING: return customEase(time, easingParam);
    case Linear: return linear(time);
    case Sine_EaseIn: return sineEaseIn(time);
    case Sine_EaseOut: return sineEaseOut(time);
    case Sine_EaseInOut: return sineEaseInOut(time);
    case Quad_EaseIn: return quadraticIn(time);
    case Quad_EaseOut: return quadraticOut(time);
    case Quad_EaseInOut: return quadraticInOut(time);
    case Cubic_EaseIn: return cubicEaseIn(time);
    case Cubic_EaseOut: return cubicEaseOut(time);
    case Cubic_EaseInOut: return cubicEaseInOut(time);
    case Quart_EaseIn: return quartEaseIn(time);
    case Quart_EaseOut: return quartEaseOut(time);
    case Quart_EaseInOut: return quartEaseInOut(time);
    case Quint_EaseIn: return quintEaseIn(time);
    case Quint_EaseOut: return quintEaseOut(time);
    case Quint_EaseInOut: return quintEaseInOut(time);
    case Expo_EaseIn: return expoEaseIn(time);
    case Expo_EaseOut: return expoEaseOut(time);
    case Expo_EaseInOut: return expoEaseInOut(time);
    case Circ_EaseIn: return circEaseIn(time);
    case Circ_EaseOut: return circEaseOut(time);
    case Circ_EaseInOut: return circEaseInOut(time);
    case Elastic_EaseIn: return elasticEaseIn(time, periodFrom(easingParam));
    case Elastic_EaseOut: return elasticEaseOut(time, periodFrom(easingParam));
    case Elastic_EaseInOut: return elasticEaseInOut(time, periodFrom(easingParam));
    case Back_EaseIn: return backEaseIn(time);
    case Back_EaseOut: return backEaseOut(time);
    case Back_EaseInOut: return backEaseInOut(time);
    case Bounce_EaseIn: return bounceEaseIn(time);
    case Bounce_EaseOut: return bounceEaseOut(time);
    case Bounce_EaseInOut: return bounceEaseInOut(time);
    default: return sineEaseInOut(time);
    }
}

float linear(float time) { return time; }

// A quarter of a cosine wave: time 0.5 gives 1 - 0.707 = 0.293.
float sineEaseIn(float time) { return 1 - std::cos(time * MATH_HALF_PI_FLOAT); }

float sineEaseOut(float time) { return std::sin(time * MATH_HALF_PI_FLOAT); }

float sineEaseInOut(float time) { return -0.5f * (std::cos(MATH_PI_FLOAT * time) - 1); }

float quadraticIn(float time) { return time * time; }

// Equals 1 - (1 - time)^2, so time 0.5 gives 0.75.
float quadraticOut(float time) { return -time * (time - 2); }

float quadraticInOut(float time) {
    float u = time * 2;
    if (u < 1) return u * u * 0.5f;
    // u now runs from 0 to 1 over the second half. Time 0.75 gives u = 0.5 and a result of 0.875.
    --u;
    return -0.5f * (u * (u - 2) - 1);
}

float cubicEaseIn(float time) { return time * time * time; }

float cubicEaseOut(float time) {
    const float u = time - 1;
    return u * u * u + 1;
}

float cubicEaseInOut(float time) {
    float u = time * 2;
    if (u < 1) return 0.5f * u * u * u;
    // u now runs from -1 to 0, so the cube lifts the result from 0.5 to 1. Time 0.75 gives u =
    // -0.5 and 0.9375.
    u -= 2;
    return 0.5f * (u * u * u + 2);
}

float quartEaseIn(float time) { return time * time * time * time; }

float quartEaseOut(float time) {
    const float u = time - 1;
    // An even power loses the sign of u, so the term is negated here, unlike in the cubic and
    // quint curves. Time 0.5 gives -(0.0625 - 1) = 0.9375.
    return -(u * u * u * u - 1);
}

float quartEaseInOut(float time) {
    float u = time * 2;
    if (u < 1) return 0.5f * u * u * u * u;
    u -= 2;
    return -0.5f * (u * u * u * u - 2);
}

float quintEaseIn(float time) { return time * time * time * time * time; }

float quintEaseOut(float time) {
    const float u = time - 1;
    return u * u * u * u * u + 1;
}

float quintEaseInOut(float time) {
    float u = time * 2;
    if (u < 1) return 0.5f * u * u * u * u * u;
    u -= 2;
    return 0.5f * (u * u * u * u * u + 2);
}

// The test makes the start exactly 0, where the formula would give 2^-10 - 0.001, just below it.
// At time 1 the result is 0.999.
float expoEaseIn(float time) { return time == 0 ? 0 : std::exp2(10 * (time - 1)) - 0.001f; }

// The test makes the end exactly 1; the formula alone would stop at 1 - 2^-10, about 0.999.
float expoEaseOut(float time) { return time == 1 ? 1 : 1 - std::exp2(-10 * time); }

float expoEaseInOut(float time) {
    const float u = time * 2;
    // Neither end is special-cased: time 0 gives about 0.0005 and time 1 about 0.9995.
    if (u < 1) return 0.5f * std::exp2(10 * (u - 1));
    return 0.5f * (2 - std::exp2(-10 * (u - 1)));
}

// The circle curves take the root (and what follows it) in double precision.
float circEaseIn(float time) {
    // Time must stay within -1 to 1, or the root of a negative number gives NaN. Time 0.6 leaves
    // 0.64 inside and returns 0.2.
    const float inside = 1 - time * time;
    return static_cast<float>(-(std::sqrt(static_cast<double>(inside)) - 1));
}

float circEaseOut(float time) {
    const float u = time - 1;
    return std::sqrt(1 - u * u);
}

float circEaseInOut(float time) {
    float u = time * 2;
    if (u < 1) {
        const float inside = 1 - u * u;
        return static_cast<float>(-0.5 * (std::sqrt(static_cast<double>(inside)) - 1));
    }
    // The second half uses the arc from u = -1 to 0: time 0.7 gives u = -0.6 and 0.5 * (0.8 + 1) =
    // 0.9.
    u -= 2;
    const float inside = 1 - u * u;
    return static_cast<float>(0.5 * (std::sqrt(static_cast<double>(inside)) + 1));
}

float elasticEaseIn(float time, float period) {
    if (time == 0 || time == 1) return time;
    // A shift of a quarter period puts the sine at -1 when v is 0, so the curve arrives at 1
    // whatever the nonzero period.
    const float s = period / 4;
    const float v = time - 1;
    return -std::exp2(10 * v) * elasticWave(v, s, period);
}

float elasticEaseOut(float time, float period) {
    if (time == 0 || time == 1) return time;
    const float s = period / 4;
    // At time 0 the sine is -1 and cancels the 1; as the power decays, the swings die out around
    // 1.
    return std::exp2(-10 * time) * elasticWave(time, s, period) + 1;
}

float elasticEaseInOut(float time, float period) {
    if (time == 0 || time == 1) return time;
    // A zero period would be a division by zero in elasticWave.
    if (period == 0) period = kDefaultPeriod * 1.5f;
    const float s = period / 4;
    const float v = time * 2 - 1;
    // Both pieces approach 0.5 at v = 0, where the sine is -1, so they meet without a jump.
    if (v < 0) return -0.5f * std::exp2(10 * v) * elasticWave(v, s, period);
    return std::exp2(-10 * v) * elasticWave(v, s, period) * 0.5f + 1;
}

// Negative until time passes about 0.63, which is the pull back before the move: time 0.5 gives
// about -0.088.
float backEaseIn(float time) { return time * time * (kBackInPlusOne * time - kBackIn); }

float backEaseOut(float time) {
    // The mirror of backEaseIn, overshooting 1 before settling: time 0.5 gives about 1.088.
    const float v = time - 1;
    return v * v * (kBackInPlusOne * v + kBackIn) + 1;
}

float backEaseInOut(float time) {
    float u = time * 2;
    if (u < 1) return u * u * (kBackInOutPlusOne * u - kBackInOut) * 0.5f;
    u -= 2;
    return u * u * (kBackInOutPlusOne * u + kBackInOut) * 0.5f + 1;
}

// The thresholds compare in double precision; the offsets are single-precision quotients.
float bounceTime(float time) {
    // Four parabolas share the factor 7.5625, which is 2.75 squared, so each reaches 1 at its
    // seams. Time 0.5 falls in the second: (0.5 - 0.54545)^2 * 7.5625 + 0.75 = 0.765625. Changing
    // one threshold, offset or added constant alone breaks the joins.
    const double t = time;
    if (t < 1 / 2.75) return 7.5625f * time * time;
    if (t < 2 / 2.75) {
        time -= 1.5f / 2.75f;
        return 7.5625f * time * time + 0.75f;
    }
    if (t < 2.5 / 2.75) {
        time -= 2.25f / 2.75f;
        return 7.5625f * time * time + 0.9375f;
    }
    time -= 2.625f / 2.75f;
    return 7.5625f * time * time + 0.984375f;
}

float bounceEaseIn(float time) { return 1 - bounceTime(1 - time); }

float bounceEaseOut(float time) { return bounceTime(time); }

float bounceEaseInOut(float time) {
    // Time 0.25 gives (1 - bounceTime(0.5)) / 2, about 0.117; time 0.75 gives about 0.883.
    if (time < 0.5f) return (1 - bounceTime(1 - time * 2)) * 0.5f;
    return bounceTime(time * 2 - 1) * 0.5f + 0.5f;
}

float easeIn(float time, float rate) { return std::pow(time, rate); }

// The inverse of easeIn at the same rate: with rate 3, 0.5 eases in to 0.125 and 0.125 eases out
// to 0.5.
float easeOut(float time, float rate) { return std::pow(time, 1 / rate); }

float easeInOut(float time, float rate) {
    const float u = time * 2;
    if (u < 1) return 0.5f * std::pow(u, rate);
    // 2 - u mirrors the first half: time 0.75 at rate 3 gives 1 - 0.5 * 0.125 = 0.9375.
    return 1.0f - 0.5f * std::pow(2 - u, rate);
}

float bezieratFunction(float a, float b, float c, float d, float t) {
    // The four weights sum to 1, so equal control values give that value at any t.
    const float u = 1 - t;
    return std::pow(u, 3.0f) * a + 3 * t * (u * u) * b + 3 * (t * t) * u * c + std::pow(t, 3.0f) * d;
}

float customEase(float time, float* easingParam) {
    if (!easingParam) return time;
    // Time is the Bézier parameter itself, not an x to solve for. The array needs eight elements;
    // control values 0, 0, 1, 1 at time 0.25 give 0.15625.
    const float w = 1 - time;
    return w * w * w * easingParam[1] + 3 * easingParam[3] * time * (w * w) + 3 * easingParam[5] * (time * time) * w +
           easingParam[7] * (time * time * time);
}

}  // namespace tweenfunc
}  // namespace stage
