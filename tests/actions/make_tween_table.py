#!/usr/bin/env python3
"""Writes TweenTable.inc: the easing curves at chosen times, computed here on their own
from the curve definitions, every step rounded to single precision as the engine must
round it. Sines, cosines, powers and base-2 exponentials come from the C library's
single-precision functions (the ones the engine calls); everything else is exact double
arithmetic rounded to float after each operation, which equals float arithmetic.

Run: python3 tests/actions/make_tween_table.py > tests/actions/TweenTable.inc
"""
import ctypes
import ctypes.util
import math
import struct

libm = ctypes.CDLL(ctypes.util.find_library("m"))
for name in ("sinf", "cosf", "exp2f"):
    getattr(libm, name).restype = ctypes.c_float
    getattr(libm, name).argtypes = [ctypes.c_float]
libm.powf.restype = ctypes.c_float
libm.powf.argtypes = [ctypes.c_float, ctypes.c_float]


def f(x):
    """Rounds a double to the nearest float."""
    return struct.unpack("<f", struct.pack("<f", x))[0]


# One float operation each: the exact result (double is wide enough for + - * / of
# floats to round once correctly) rounded to float.
def add(a, b): return f(a + b)
def sub(a, b): return f(a - b)
def mul(a, b): return f(a * b)
def div(a, b):
    if b == 0:
        return math.copysign(math.inf, a) if a != 0 else math.nan
    return f(a / b)
def sinf(x): return libm.sinf(x)
def cosf(x): return libm.cosf(x)
def exp2f(x): return libm.exp2f(x)
def powf(x, y): return libm.powf(x, y)
def sqrtf(x): return f(math.sqrt(x)) if x >= 0 else math.nan


PI = f(3.1415927)
HALF_PI = f(1.5707964)


def sine_in(t): return sub(1, cosf(mul(t, HALF_PI)))
def sine_out(t): return sinf(mul(t, HALF_PI))
def sine_inout(t): return mul(-0.5, sub(cosf(mul(PI, t)), 1))
def quad_in(t): return mul(t, t)
def quad_out(t): return mul(-t, sub(t, 2))
def quad_inout(t):
    u = mul(t, 2)
    if u < 1:
        return mul(0.5, mul(u, u))
    v = sub(u, 1)
    return mul(-0.5, sub(mul(v, sub(v, 2)), 1))
def cube(x): return mul(mul(x, x), x)
def quart(x): return mul(cube(x), x)
def quint(x): return mul(quart(x), x)
def cubic_in(t): return cube(t)
def cubic_out(t): return add(cube(sub(t, 1)), 1)
def cubic_inout(t):
    u = mul(t, 2)
    if u < 1:
        return mul(0.5, cube(u))
    return mul(0.5, add(cube(sub(u, 2)), 2))
def quart_in(t): return quart(t)
def quart_out(t): return -sub(quart(sub(t, 1)), 1)
def quart_inout(t):
    u = mul(t, 2)
    if u < 1:
        return mul(0.5, quart(u))
    return mul(-0.5, sub(quart(sub(u, 2)), 2))
def quint_in(t): return quint(t)
def quint_out(t): return add(quint(sub(t, 1)), 1)
def quint_inout(t):
    u = mul(t, 2)
    if u < 1:
        return mul(0.5, quint(u))
    return mul(0.5, add(quint(sub(u, 2)), 2))
def expo_in(t): return 0.0 if t == 0 else sub(exp2f(mul(10, sub(t, 1))), f(0.001))
def expo_out(t): return 1.0 if t == 1 else sub(1, exp2f(mul(-10, t)))
def expo_inout(t):
    u = mul(t, 2)
    if u < 1:
        return mul(0.5, exp2f(mul(10, sub(u, 1))))
    return mul(0.5, sub(2, exp2f(mul(-10, sub(u, 1)))))
def circ_in(t):
    inside = sub(1, mul(t, t))
    return f(-(math.sqrt(inside) - 1)) if inside >= 0 else math.nan
def circ_out(t):
    u = sub(t, 1)
    return sqrtf(sub(1, mul(u, u)))
def circ_inout(t):
    u = mul(t, 2)
    if u < 1:
        inside = sub(1, mul(u, u))
        return f(-0.5 * (math.sqrt(inside) - 1))
    v = sub(u, 2)
    inside = sub(1, mul(v, v))
    return f(0.5 * (math.sqrt(inside) + 1))
def wave(x, s, period): return sinf(div(mul(mul(sub(x, s), PI), 2), period))
def elastic_in(t, period):
    if t == 0 or t == 1:
        return t
    s = div(period, 4)
    v = sub(t, 1)
    return mul(-exp2f(mul(10, v)), wave(v, s, period))
def elastic_out(t, period):
    if t == 0 or t == 1:
        return t
    s = div(period, 4)
    return add(mul(exp2f(mul(-10, t)), wave(t, s, period)), 1)
def elastic_inout(t, period):
    if t == 0 or t == 1:
        return t
    if period == 0:
        period = mul(f(0.3), 1.5)
    s = div(period, 4)
    v = sub(mul(t, 2), 1)
    if v < 0:
        return mul(mul(-0.5, exp2f(mul(10, v))), wave(v, s, period))
    return add(mul(mul(exp2f(mul(-10, v)), wave(v, s, period)), 0.5), 1)
BACK = f(1.70158)
BACK1 = f(2.70158)
BACK_IO = f(2.5949095)
BACK_IO1 = f(3.5949095)
def back_in(t): return mul(mul(t, t), sub(mul(BACK1, t), BACK))
def back_out(t):
    v = sub(t, 1)
    return add(mul(mul(v, v), add(mul(BACK1, v), BACK)), 1)
def back_inout(t):
    u = mul(t, 2)
    if u < 1:
        return mul(mul(0.5, mul(u, u)), sub(mul(BACK_IO1, u), BACK_IO))
    v = sub(u, 2)
    return add(mul(mul(0.5, mul(v, v)), add(mul(BACK_IO1, v), BACK_IO)), 1)
def bounce_time(t):
    # Thresholds compared in double, offsets as float quotients.
    if t < 1 / 2.75:
        return mul(mul(7.5625, t), t)
    if t < 2 / 2.75:
        v = sub(t, div(1.5, 2.75))
        return add(mul(mul(7.5625, v), v), 0.75)
    if t < 2.5 / 2.75:
        v = sub(t, div(2.25, 2.75))
        return add(mul(mul(7.5625, v), v), 0.9375)
    v = sub(t, div(2.625, 2.75))
    return add(mul(mul(7.5625, v), v), 0.984375)
def bounce_in(t): return sub(1, bounce_time(sub(1, t)))
def bounce_out(t): return bounce_time(t)
def bounce_inout(t):
    if t < 0.5:
        return mul(sub(1, bounce_time(sub(1, mul(t, 2)))), 0.5)
    return add(mul(bounce_time(sub(mul(t, 2), 1)), 0.5), 0.5)
def ease_in(t, rate): return powf(t, rate)
def ease_out(t, rate): return powf(t, div(1, rate))
def ease_inout(t, rate):
    u = mul(t, 2)
    if u < 1:
        return mul(0.5, powf(u, rate))
    return sub(1, mul(0.5, powf(sub(2, u), rate)))
def bezierat(a, b, c, d, t):
    u = sub(1, t)
    first = mul(powf(u, 3), a)
    second = mul(mul(mul(3, t), mul(u, u)), b)
    third = mul(mul(mul(3, mul(t, t)), u), c)
    fourth = mul(powf(t, 3), d)
    return add(add(add(first, second), third), fourth)
def custom(t, p):
    w = sub(1, t)
    first = mul(cube(w), p[1])
    second = mul(mul(mul(3, p[3]), t), mul(w, w))
    third = mul(mul(mul(3, p[5]), mul(t, t)), w)
    fourth = mul(p[7], cube(t))
    return add(add(add(first, second), third), fourth)


TIMES = [0.0, 0.1, 0.25, 0.3, 0.5, 0.6, 0.75, 0.8, 0.95, 1.0]
ONE_ARG = [
    ("sineEaseIn", sine_in), ("sineEaseOut", sine_out), ("sineEaseInOut", sine_inout),
    ("quadraticIn", quad_in), ("quadraticOut", quad_out), ("quadraticInOut", quad_inout),
    ("cubicEaseIn", cubic_in), ("cubicEaseOut", cubic_out), ("cubicEaseInOut", cubic_inout),
    ("quartEaseIn", quart_in), ("quartEaseOut", quart_out), ("quartEaseInOut", quart_inout),
    ("quintEaseIn", quint_in), ("quintEaseOut", quint_out), ("quintEaseInOut", quint_inout),
    ("expoEaseIn", expo_in), ("expoEaseOut", expo_out), ("expoEaseInOut", expo_inout),
    ("circEaseIn", circ_in), ("circEaseOut", circ_out), ("circEaseInOut", circ_inout),
    ("backEaseIn", back_in), ("backEaseOut", back_out), ("backEaseInOut", back_inout),
    ("bounceTime", bounce_time),
    ("bounceEaseIn", bounce_in), ("bounceEaseOut", bounce_out), ("bounceEaseInOut", bounce_inout),
]
TWO_ARG = [
    ("elasticEaseIn", elastic_in, [0.3, 0.45]),
    ("elasticEaseOut", elastic_out, [0.3, 0.45]),
    ("elasticEaseInOut", elastic_inout, [0.3, 0.45, 0.0]),
    ("easeIn", ease_in, [2.0, 0.5, 3.0]),
    ("easeOut", ease_out, [2.0, 0.5, 3.0]),
    ("easeInOut", ease_inout, [2.0, 0.5, 3.0]),
]
BEZIERS = [(0.0, 0.5, 0.5, 1.0), (0.1, 0.9, -0.4, 1.2)]
CUSTOMS = [(9.0, 0.0, 9.0, 0.0, 9.0, 1.0, 9.0, 1.0), (0.0, 0.2, 0.0, 1.4, 0.0, -0.3, 0.0, 1.0)]


def lit(x):
    if math.isnan(x):
        return "NAN"
    return float.hex(f(x)) + "f" if x != 0 or math.copysign(1, x) > 0 else "-0x0p+0f"


print("// Written by make_tween_table.py: easing curves computed independently in single precision.")
print("// {curve, time, parameter, expected}")
print("#if !defined(TWEEN_TABLE_BEZIER) && !defined(TWEEN_TABLE_CUSTOM)")
for name, fn in ONE_ARG:
    for t in TIMES:
        t = f(t)
        print(f"{{\"{name}\", {lit(t)}, 0, {lit(fn(t))}}},")
for name, fn, params in TWO_ARG:
    for p in params:
        p = f(p)
        for t in TIMES:
            t = f(t)
            print(f"{{\"{name}\", {lit(t)}, {lit(p)}, {lit(fn(t, p))}}},")
print("#endif")
print("// bezierat: {a, b, c, d, t, expected}")
print("#ifdef TWEEN_TABLE_BEZIER")
for a, b, c, d in BEZIERS:
    a, b, c, d = f(a), f(b), f(c), f(d)
    for t in TIMES:
        t = f(t)
        print(f"{{{lit(a)}, {lit(b)}, {lit(c)}, {lit(d)}, {lit(t)}, {lit(bezierat(a, b, c, d, t))}}},")
print("#endif")
print("// custom: {p0..p7, t, expected}")
print("#ifdef TWEEN_TABLE_CUSTOM")
for p in CUSTOMS:
    p = [f(x) for x in p]
    for t in TIMES:
        t = f(t)
        print("{{" + ", ".join(lit(x) for x in p) + f"}}, {lit(t)}, {lit(custom(t, p))}}},")
print("#endif")
