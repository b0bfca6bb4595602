#!/usr/bin/env python3
"""Writes GridEffectTable.inc: the vertices and tiles of the grid effects after chosen
updates, computed here on their own from the effects' definitions. Every float
operation is done in double and rounded to single precision (which equals float
arithmetic); sines, cosines, logs, exps, arcsines and powers come from the C library's
single-precision functions, and random numbers from the C library's rand() and srand()
(the generator the engine draws from).

The grids are flat at start: a vertex grid of w x h cells over a 480 x 320 picture has
vertex (i, j) at (i sx, j sy, 0) with (sx, sy) = (480 / w, 320 / h); tile (i, j) of a
tiled grid has the corners bl (i sx, j sy), br ((i + 1) sx, j sy), tl (i sx, (j + 1) sy),
tr ((i + 1) sx, (j + 1) sy). Sizes are chosen so that every step is a whole number.
The window is 16 x 16 pixels (the split effects move by it).

Run: python3 tests/actions/make_grid_table.py > tests/actions/GridEffectTable.inc
"""
import ctypes
import ctypes.util
import math
import struct

libm = ctypes.CDLL(ctypes.util.find_library("m"))
for name in ("sinf", "cosf", "expf", "logf", "asinf", "sqrtf", "floorf"):
    getattr(libm, name).restype = ctypes.c_float
    getattr(libm, name).argtypes = [ctypes.c_float]
libm.powf.restype = ctypes.c_float
libm.powf.argtypes = [ctypes.c_float, ctypes.c_float]
libc = ctypes.CDLL(ctypes.util.find_library("c"))
libc.rand.restype = ctypes.c_int
libc.srand.argtypes = [ctypes.c_uint]

PICTURE = (480.0, 320.0)
WINDOW = (16.0, 16.0)


def f(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def add(a, b): return f(a + b)
def sub(a, b): return f(a - b)
def mul(a, b): return f(a * b)
def div(a, b): return f(a / b)
def sinf(x): return libm.sinf(x)
def cosf(x): return libm.cosf(x)
def sqrtf(x): return libm.sqrtf(x)


PI = f(3.1415927)
HALF_PI = f(1.5707964)
C001 = f(0.01)
C01 = f(0.1)


def length(x, y): return sqrtf(add(mul(x, x), mul(y, y)))


def trunc_int(x): return float(int(x))  # C's float-to-int conversion: toward zero


def rand_offset(rng):
    # rand() mod 2 range - range in C int arithmetic (rand() is never negative).
    return float(libc.rand() % (2 * rng) - rng)


# ---- grids -------------------------------------------------------------------------

class VertexGrid:
    def __init__(self, w, h):
        self.w, self.h = w, h
        sx, sy = div(PICTURE[0], w), div(PICTURE[1], h)
        self.orig = {(i, j): [mul(i, sx), mul(j, sy), 0.0] for i in range(w + 1) for j in range(h + 1)}
        self.cur = {k: list(v) for k, v in self.orig.items()}

    def rows(self):
        return [(i, j, -1, self.cur[(i, j)]) for i in range(self.w + 1) for j in range(self.h + 1)]


class TileGrid:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.step = (div(PICTURE[0], w), div(PICTURE[1], h))
        sx, sy = self.step
        self.orig = {}
        for i in range(w):
            for j in range(h):
                x1, y1 = mul(i, sx), mul(j, sy)
                x2, y2 = add(x1, sx), add(y1, sy)
                self.orig[(i, j)] = [[x1, y1, 0.0], [x2, y1, 0.0], [x1, y2, 0.0], [x2, y2, 0.0]]
        self.cur = {k: [list(c) for c in v] for k, v in self.orig.items()}

    def original(self, i, j): return [list(c) for c in self.orig[(i, j)]]
    def on(self, i, j): self.cur[(i, j)] = self.original(i, j)
    def off(self, i, j): self.cur[(i, j)] = [[0.0, 0.0, 0.0] for _ in range(4)]

    def rows(self):
        out = []
        for i in range(self.w):
            for j in range(self.h):
                for k in range(4):
                    out.append((i, j, k, self.cur[(i, j)][k]))
        return out


def each_vertex(g, change, first=0):
    for i in range(first, g.w + 1 - first):
        for j in range(first, g.h + 1 - first):
            v = list(g.orig[(i, j)])
            change(i, j, v)
            g.cur[(i, j)] = v


def each_tile(g, change):
    for i in range(g.w):
        for j in range(g.h):
            q = g.original(i, j)
            change(i, j, q)
            g.cur[(i, j)] = q


def phase_of(t, waves): return mul(mul(mul(t, PI), float(waves)), 2)


# ---- vertex effects ----------------------------------------------------------------

def waves3d(waves, amp, rate=1.0):
    def update(g, t):
        p = phase_of(t, waves)
        def ch(i, j, v):
            v[2] = add(v[2], mul(mul(sinf(add(p, mul(add(v[1], v[0]), C001))), amp), rate))
        each_vertex(g, ch)
    return update


def liquid(waves, amp, rate=1.0):
    def update(g, t):
        p = phase_of(t, waves)
        def ch(i, j, v):
            v[0] = add(v[0], mul(mul(sinf(add(p, mul(v[0], C001))), amp), rate))
            v[1] = add(v[1], mul(mul(sinf(add(p, mul(v[1], C001))), amp), rate))
        each_vertex(g, ch, first=1)
    return update


def waves(waves_, amp, horizontal, vertical, rate=1.0):
    def update(g, t):
        p = phase_of(t, waves_)
        def ch(i, j, v):
            if vertical:
                v[0] = add(v[0], mul(mul(sinf(add(p, mul(v[1], C001))), amp), rate))
            if horizontal:
                v[1] = add(v[1], mul(mul(sinf(add(p, mul(v[0], C001))), amp), rate))
        each_vertex(g, ch)
    return update


def ripple3d(pos, radius, waves_, amp, rate=1.0):
    def update(g, t):
        def ch(i, j, v):
            r = length(sub(pos[0], v[0]), sub(pos[1], v[1]))
            if r < radius:
                d = sub(radius, r)
                fr = div(d, radius)
                fr = mul(fr, fr)
                wave = mul(mul(sinf(add(mul(d, C01), phase_of(t, waves_))), amp), rate)
                v[2] = add(v[2], mul(fr, wave))
        each_vertex(g, ch)
    return update


def lens3d(pos, radius, lens=f(0.7), concave=False):
    def update(g, t):
        def ch(i, j, v):
            vx, vy = sub(pos[0], v[0]), sub(pos[1], v[1])
            r = length(vx, vy)
            if r < radius:
                pre = div(sub(radius, r), radius)
                if pre == 0:
                    pre = f(0.001)
                e = libm.expf(mul(libm.logf(pre), lens))
                if r > 0:
                    # Normalised (left alone at length 1), then scaled by radius e.
                    n = add(mul(vx, vx), mul(vy, vy))
                    if n != 1:
                        inv = div(1, sqrtf(n))
                        vx, vy = mul(vx, inv), mul(vy, inv)
                    s = mul(radius, e)
                    vx, vy = mul(vx, s), mul(vy, s)
                    sign = -1.0 if concave else 1.0
                    v[2] = add(v[2], mul(mul(sign, length(vx, vy)), lens))
        each_vertex(g, ch)
    return update


def twirl(pos, twirls, amp, rate=1.0):
    def update(g, t):
        def ch(i, j, v):
            ax, ay = sub(i, mul(g.w, 0.5)), sub(j, mul(g.h, 0.5))
            r = length(ax, ay)
            a_amp = mul(mul(amp, C01), rate)
            a = mul(a_amp, mul(r, cosf(add(phase_of(t, twirls), HALF_PI))))
            dx, dy = sub(v[0], pos[0]), sub(v[1], pos[1])
            sa, ca = sinf(a), cosf(a)
            v[0] = add(pos[0], add(mul(sa, dy), mul(ca, dx)))
            v[1] = add(pos[1], sub(mul(ca, dy), mul(sa, dx)))
        each_vertex(g, ch)
    return update


def shaky3d(rng, shake_z):
    def update(g, t):
        def ch(i, j, v):
            if rng <= 0:
                return  # no shake, no draws
            v[0] = add(v[0], rand_offset(rng))
            v[1] = add(v[1], rand_offset(rng))
            if shake_z:
                v[2] = add(v[2], rand_offset(rng))
        each_vertex(g, ch)
    return update


def flip3d(axis):
    def update(g, t):
        angle = mul(PI, t)
        mz = sinf(angle)
        m = cosf(mul(angle, 0.5))
        p11, p00 = g.orig[(1, 1)], g.orig[(0, 0)]
        if axis == 0:
            if p11[0] > p00[0]:
                a, b, c, d, x = (0, 0), (0, 1), (1, 0), (1, 1), p11[0]
            else:
                c, d, a, b, x = (0, 0), (0, 1), (1, 0), (1, 1), p00[0]
            dx = sub(x, mul(m, x))
            dz = abs(libm.floorf(mul(mul(mz, x), 0.25)))
            for pos, up in ((a, True), (b, True), (c, False), (d, False)):
                v = list(g.orig[pos])
                if up:
                    v[0] = dx
                    v[2] = add(v[2], dz)
                else:
                    v[0] = sub(v[0], dx)
                    v[2] = sub(v[2], dz)
                g.cur[pos] = v
        else:
            if p11[1] > p00[1]:
                a, b, c, d, y = (0, 0), (0, 1), (1, 0), (1, 1), p11[1]
            else:
                b, a, d, c, y = (0, 0), (0, 1), (1, 0), (1, 1), p00[1]
            dy = sub(y, mul(m, y))
            dz = abs(libm.floorf(mul(mul(mz, y), 0.25)))
            for pos, up in ((a, True), (b, False), (c, True), (d, False)):
                v = list(g.orig[pos])
                if up:
                    v[1] = dy
                    v[2] = add(v[2], dz)
                else:
                    v[1] = sub(v[1], dy)
                    v[2] = sub(v[2], dz)
                g.cur[pos] = v
    return update


def page_turn(g, t):
    tt = sub(t, 0.25)
    tt = tt if tt > 0 else 0.0
    ay = add(mul(mul(tt, tt), -500.0), -100.0)
    theta = add(mul(sqrtf(t), -HALF_PI), HALF_PI)
    st, ct = sinf(theta), cosf(theta)
    def ch(i, j, p):
        dy = sub(p[1], ay)
        R = sqrtf(add(mul(p[0], p[0]), mul(dy, dy)))
        if st == 0:
            # The closed cone: the limit of the wrap as sin theta falls to 0.
            p[0], p[1], p[2] = 0.0, add(ay, R), 0.5
            return
        r = mul(st, R)
        alpha = libm.asinf(div(p[0], R))
        beta = div(alpha, st)
        cb = cosf(beta)
        p[0] = mul(r, sinf(beta)) if beta <= 3.141592653589793 else 0.0
        p[1] = sub(add(ay, R), mul(st, mul(r, sub(1, cb))))
        p[2] = div(mul(ct, mul(r, sub(1, cb))), 7)
        if p[2] < 0.5:
            p[2] = 0.5
    each_vertex(g, ch)


# ---- tile effects ------------------------------------------------------------------

def shake_tile(q, rng, z):
    if rng <= 0:
        return
    for axis in (0, 1, 2) if z else (0, 1):
        for corner in q:
            corner[axis] = add(corner[axis], rand_offset(rng))


def shaky_tiles(rng, z):
    def update(g, t):
        each_tile(g, lambda i, j, q: shake_tile(q, rng, z))
    return update


def shattered_tiles(rng, z):
    state = {"once": False}
    def update(g, t):
        if state["once"]:
            return
        each_tile(g, lambda i, j, q: shake_tile(q, rng, z))
        state["once"] = True
    return update


def shuffled_order(count):
    order = list(range(count))
    for k in range(count - 1, -1, -1):
        r = libc.rand() % (k + 1)
        order[k], order[r] = order[r], order[k]
    return order


def shuffle_tiles(seed):
    state = {}
    def start(g):
        if seed != 0xFFFFFFFF:
            libc.srand(seed)
        order = shuffled_order(g.w * g.h)
        deltas = {}
        for i in range(g.w):
            for j in range(g.h):
                v = order[i * g.h + j]
                x, y = v // g.h, v % g.h
                deltas[(i, j)] = (trunc_int(x - i), trunc_int(y - j))
        state["deltas"] = deltas
    def update(g, t):
        for i in range(g.w):
            for j in range(g.h):
                dw, dh = state["deltas"][(i, j)]
                px, py = mul(dw, t), mul(dh, t)
                ox, oy = trunc_int(mul(px, g.step[0])), trunc_int(mul(py, g.step[1]))
                q = g.original(i, j)
                for c in q:
                    c[0], c[1] = add(c[0], ox), add(c[1], oy)
                g.cur[(i, j)] = q
    return start, update


def turn_off_tiles(seed):
    state = {}
    def start(g):
        if seed != 0xFFFFFFFF:
            libc.srand(seed)
        state["order"] = shuffled_order(g.w * g.h)
    def update(g, t):
        count = g.w * g.h
        l = int(mul(count, t))
        for k, v in enumerate(state["order"]):
            i, j = int(div(v, g.h)), v % g.h
            if k < l:
                g.off(i, j)
            else:
                g.on(i, j)
    return start, update


def shrink(g, i, j, distance, both):
    q = g.original(i, j)
    hx = mul(mul(g.step[0], 0.5), sub(1, distance))
    hy = mul(mul(g.step[1], 0.5), sub(1, distance))
    bl, br, tl, tr = q
    if both:
        bl[0] = add(bl[0], hx); br[0] = sub(br[0], hx); tl[0] = add(tl[0], hx); tr[0] = sub(tr[0], hx)
    bl[1] = add(bl[1], hy); br[1] = add(br[1], hy); tl[1] = sub(tl[1], hy); tr[1] = sub(tr[1], hy)
    g.cur[(i, j)] = q


def fade_out(kind):
    def test(g, i, j, t):
        if kind == "TR":
            nx, ny = mul(g.w, t), mul(g.h, t)
            return 1.0 if add(nx, ny) == 0 else libm.powf(div(add(i, j), add(nx, ny)), 6)
        if kind == "BL":
            nx, ny = mul(g.w, sub(1, t)), mul(g.h, sub(1, t))
            return 1.0 if i + j == 0 else libm.powf(div(add(nx, ny), add(i, j)), 6)
        if kind == "Up":
            ny = mul(g.h, t)
            return 1.0 if ny == 0 else libm.powf(div(j, ny), 6)
        ny = mul(g.h, sub(1, t))
        return 1.0 if j == 0 else libm.powf(div(ny, j), 6)
    def update(g, t):
        for i in range(g.w):
            for j in range(g.h):
                d = test(g, i, j, t)
                if d == 0:
                    g.off(i, j)
                elif d < 1:
                    shrink(g, i, j, d, kind in ("TR", "BL"))
                else:
                    g.on(i, j)
    return update


def waves_tiles(waves_, amp, rate=1.0):
    def update(g, t):
        def ch(i, j, q):
            bl = q[0]
            z = mul(mul(sinf(add(phase_of(t, waves_), mul(add(bl[1], bl[0]), C001))), amp), rate)
            for c in q:
                c[2] = z
        each_tile(g, ch)
    return update


def jump_tiles(jumps, amp, rate=1.0):
    def update(g, t):
        s1 = mul(mul(sinf(phase_of(t, jumps)), amp), rate)
        s2 = mul(mul(sinf(mul(add(mul(mul(float(jumps), t), 2), 1), PI)), amp), rate)
        def ch(i, j, q):
            for c in q:
                c[2] = add(c[2], s1 if (i + j) % 2 == 0 else s2)
        each_tile(g, ch)
    return update


def split(rows):
    def update(g, t):
        count = g.h if rows else g.w
        for k in range(count):
            i, j = (0, k) if rows else (k, 0)
            q = g.original(i, j)
            direction = -1.0 if k % 2 == 0 else 1.0
            shift = mul(mul(direction, WINDOW[0] if rows else WINDOW[1]), t)
            for c in q:
                axis = 0 if rows else 1
                c[axis] = add(c[axis], shift)
            g.cur[(i, j)] = q
    return update


# ---- cases: name, grid, srand seed before start (None: none), start, update, times ---

def case(name, grid, update, times, seed=None, start=None):
    return (name, grid, update, times, seed, start)


def cases():
    shuffle_start, shuffle_update = shuffle_tiles(5)
    turn_start, turn_update = turn_off_tiles(3)
    return [
        case("Waves3D", lambda: VertexGrid(4, 4), waves3d(2, 30.0), [0.0, 0.3, 1.0]),
        case("FlipX3D", lambda: VertexGrid(1, 1), flip3d(0), [0.0, 0.5, 1.0]),
        case("FlipY3D", lambda: VertexGrid(1, 1), flip3d(1), [0.0, 0.5, 1.0]),
        case("Lens3D", lambda: VertexGrid(4, 4), lens3d((240.0, 160.0), 200.0), [0.5]),
        case("Lens3DConcave", lambda: VertexGrid(4, 4), lens3d((240.0, 160.0), 200.0, f(0.5), True), [0.5]),
        case("Ripple3D", lambda: VertexGrid(4, 4), ripple3d((200.0, 150.0), 250.0, 3, 40.0), [0.0, 0.25, 0.7]),
        case("Shaky3D", lambda: VertexGrid(4, 4), shaky3d(5, True), [0.0, 0.5], seed=1234),
        case("Shaky3DNoRange", lambda: VertexGrid(4, 4), shaky3d(0, True), [0.5], seed=1234),
        case("Liquid", lambda: VertexGrid(4, 4), liquid(2, 20.0), [0.2, 0.6]),
        case("Waves", lambda: VertexGrid(4, 4), waves(2, 20.0, True, True), [0.35]),
        case("WavesVertical", lambda: VertexGrid(4, 4), waves(1, 12.0, False, True), [0.6]),
        case("Twirl", lambda: VertexGrid(4, 4), twirl((240.0, 160.0), 1, 2.5), [0.2, 0.5]),
        case("PageTurn3D", lambda: VertexGrid(4, 4), page_turn, [0.0, 0.3, 0.8, 1.0]),
        case("ShakyTiles3D", lambda: TileGrid(6, 5), shaky_tiles(4, True), [0.1, 0.9], seed=99),
        case("ShatteredTiles3D", lambda: TileGrid(6, 5), shattered_tiles(6, False), [0.2, 0.8], seed=7),
        case("ShuffleTiles", lambda: TileGrid(6, 5), shuffle_update, [0.5, 1.0], start=shuffle_start),
        case("FadeOutTRTiles", lambda: TileGrid(6, 5), fade_out("TR"), [0.5, 0.8]),
        case("FadeOutBLTiles", lambda: TileGrid(6, 5), fade_out("BL"), [0.5, 0.8]),
        case("FadeOutUpTiles", lambda: TileGrid(6, 5), fade_out("Up"), [0.5, 0.8]),
        case("FadeOutDownTiles", lambda: TileGrid(6, 5), fade_out("Down"), [0.5, 0.8]),
        case("TurnOffTiles", lambda: TileGrid(6, 5), turn_update, [0.4], start=turn_start),
        case("WavesTiles3D", lambda: TileGrid(6, 5), waves_tiles(2, 15.0), [0.3]),
        case("JumpTiles3D", lambda: TileGrid(6, 5), jump_tiles(2, 12.0), [0.3]),
        case("SplitRows", lambda: TileGrid(1, 4), split(True), [0.5]),
        case("SplitCols", lambda: TileGrid(4, 1), split(False), [0.75]),
    ]


def hexf(x):
    x = f(x)
    return "0x0.0p+0f" if x == 0 else float.hex(x) + "f"


def main():
    print("// Written by make_grid_table.py: grid effect snapshots computed independently in single precision.")
    print("// {effect, time, column, row, corner (-1: a vertex), x, y, z}")
    for name, make_grid, update, times, seed, start in cases():
        g = make_grid()
        if seed is not None:
            libc.srand(seed)
        if start:
            start(g)
        for t in times:
            t = f(t)
            update(g, t)
            for i, j, k, v in g.rows():
                print('{"%s", %s, %d, %d, %d, %s, %s, %s},' % (name, hexf(t), i, j, k, hexf(v[0]), hexf(v[1]),
                                                               hexf(v[2])))


main()
