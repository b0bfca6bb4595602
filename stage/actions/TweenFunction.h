#pragma once

namespace stage {

// The easing curves: pure single-precision functions from a progress value (nominally 0
// to 1) to an eased progress value. Nothing clamps its input or its result.
namespace tweenfunc {

// The curve numbers read from editor animation data: fixed, never renumber. Any value
// outside -1 to 30 selects the sine in-out curve.
enum TweenType {
    CUSTOM_EASING = -1,
    Linear,
    Sine_EaseIn,
    Sine_EaseOut,
    Sine_EaseInOut,
    Quad_EaseIn,
    Quad_EaseOut,
    Quad_EaseInOut,
    Cubic_EaseIn,
    Cubic_EaseOut,
    Cubic_EaseInOut,
    Quart_EaseIn,
    Quart_EaseOut,
    Quart_EaseInOut,
    Quint_EaseIn,
    Quint_EaseOut,
    Quint_EaseInOut,
    Expo_EaseIn,
    Expo_EaseOut,
    Expo_EaseInOut,
    Circ_EaseIn,
    Circ_EaseOut,
    Circ_EaseInOut,
    Elastic_EaseIn,
    Elastic_EaseOut,
    Elastic_EaseInOut,
    Back_EaseIn,
    Back_EaseOut,
    Back_EaseInOut,
    Bounce_EaseIn,
    Bounce_EaseOut,
    Bounce_EaseInOut,
    TWEEN_EASING_MAX = 10000
};

// The curve of the numbered type at time. easingParam may be null; the custom curve reads
// elements 1, 3, 5 and 7 as its Bézier control values (none: time unchanged), the elastic
// curves element 0 as the period (none: 0.3); the others ignore it.
float tweenTo(float time, TweenType type, float* easingParam);

float linear(float time);

float sineEaseIn(float time);
float sineEaseOut(float time);
float sineEaseInOut(float time);

float quadraticIn(float time);
float quadraticOut(float time);
float quadraticInOut(float time);

float cubicEaseIn(float time);
float cubicEaseOut(float time);
float cubicEaseInOut(float time);

float quartEaseIn(float time);
float quartEaseOut(float time);
float quartEaseInOut(float time);

float quintEaseIn(float time);
float quintEaseOut(float time);
float quintEaseInOut(float time);

float expoEaseIn(float time);
float expoEaseOut(float time);
float expoEaseInOut(float time);

float circEaseIn(float time);
float circEaseOut(float time);
float circEaseInOut(float time);

// period in the same units as time; the in-out curve takes a period of 0 as 0.45.
float elasticEaseIn(float time, float period);
float elasticEaseOut(float time, float period);
float elasticEaseInOut(float time, float period);

float backEaseIn(float time);
float backEaseOut(float time);
float backEaseInOut(float time);

// The bounce shape the three bounce curves are built on.
float bounceTime(float time);
float bounceEaseIn(float time);
float bounceEaseOut(float time);
float bounceEaseInOut(float time);

// The power curves of the rate eases: time^rate, time^(1/rate), and the two halves.
float easeIn(float time, float rate);
float easeOut(float time, float rate);
float easeInOut(float time, float rate);

// The cubic Bézier polynomial with control values a, b, c, d at parameter t.
float bezieratFunction(float a, float b, float c, float d, float t);

// The custom curve: the Bézier of elements 1, 3, 5 and 7 of easingParam at time; time
// itself when easingParam is null.
float customEase(float time, float* easingParam);

}  // namespace tweenfunc
}  // namespace stage
