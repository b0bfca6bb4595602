#include "stage/text/DistanceMap.h"

#include "stage/text/FontFreeType.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace stage {

namespace {

// The anti-aliased Euclidean distance transform, after its published method: every pixel
// learns the offset to the nearest edge pixel, and the distance to the edge itself is
// estimated inside that pixel from its coverage and the local gradient.

constexpr double kSqrt2 = 1.4142136;
constexpr double kFar = 1000000.0;  // the distance of pixels not yet reached
constexpr double kEpsilon = 1e-3;   // smaller improvements do not count as changes

struct CoverageField {
    int w;
    int h;
    std::vector<double> value;  // coverage 0..1
    std::vector<double> gx;
    std::vector<double> gy;
};

// Unit gradient of the coverage at pixels that are strictly between 0 and 1, by a
// 3 x 3 filter with sqrt(2) weights on the axes; 0 elsewhere and on the border.
void computeGradient(CoverageField& im) {
    const int w = im.w;
    std::fill(im.gx.begin(), im.gx.end(), 0.0);
    std::fill(im.gy.begin(), im.gy.end(), 0.0);
    for (int y = 1; y < im.h - 1; ++y) {
        for (int x = 1; x < w - 1; ++x) {
            const int k = y * w + x;
            const double* v = im.value.data();
            if (v[k] <= 0.0 || v[k] >= 1.0) continue;
            double gx = -v[k - w - 1] - kSqrt2 * v[k - 1] - v[k + w - 1] + v[k - w + 1] + kSqrt2 * v[k + 1] +
                        v[k + w + 1];
            double gy = -v[k - w - 1] - kSqrt2 * v[k - w] - v[k - w + 1] + v[k + w - 1] + kSqrt2 * v[k + w] +
                        v[k + w + 1];
            const double length = std::sqrt(gx * gx + gy * gy);
            if (length > 0.0) {
                gx /= length;
                gy /= length;
            }
            im.gx[k] = gx;
            im.gy[k] = gy;
        }
    }
}

// Distance from a pixel's centre to the edge running through it, for coverage `a` and an
// edge normal (gx, gy); a linear estimate when the direction is axis-aligned.
double edgeDistance(double gx, double gy, double a) {
    if (gx == 0.0 || gy == 0.0) return 0.5 - a;
    const double length = std::sqrt(gx * gx + gy * gy);
    if (length > 0.0) {
        gx /= length;
        gy /= length;
    }
    gx = std::fabs(gx);
    gy = std::fabs(gy);
    if (gx < gy) std::swap(gx, gy);
    const double a1 = 0.5 * gy / gx;
    if (a < a1) return 0.5 * (gx + gy) - std::sqrt(2.0 * gx * gy * a);
    if (a < 1.0 - a1) return (0.5 - a) * gx;
    return -0.5 * (gx + gy) + std::sqrt(2.0 * gx * gy * (1.0 - a));
}

// Distance to the edge inside pixel `closest` seen over the offset (dx, dy).
double distanceThrough(const CoverageField& im, int closest, int dx, int dy) {
    const double a = std::clamp(im.value[static_cast<size_t>(closest)], 0.0, 1.0);
    if (a == 0.0) return kFar;
    const double di = std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
    const double df = di == 0.0 ? edgeDistance(im.gx[static_cast<size_t>(closest)],
                                               im.gy[static_cast<size_t>(closest)], a)
                                : edgeDistance(dx, dy, a);
    return di + df;
}

// Distances from every pixel outside the shape (coverage 0) to its edge; pixels inside
// get 0 or a negative in-pixel estimate.
void transform(const CoverageField& im, std::vector<int>& offX, std::vector<int>& offY, std::vector<double>& dist) {
    const int w = im.w;
    const int h = im.h;
    const size_t n = static_cast<size_t>(w) * h;
    for (size_t i = 0; i < n; ++i) {
        offX[i] = 0;
        offY[i] = 0;
        const double v = im.value[i];
        if (v <= 0.0)
            dist[i] = kFar;
        else if (v < 1.0)
            dist[i] = edgeDistance(im.gx[i], im.gy[i], v);
        else
            dist[i] = 0.0;
    }

    // Pixel c takes the nearest edge of neighbour nb if that is closer; (stepX, stepY) is
    // c's position minus nb's.
    bool changed = false;
    auto relax = [&](int c, int nb, int stepX, int stepY) {
        const double old = dist[static_cast<size_t>(c)];
        if (old <= 0.0) return;
        const int nx = offX[static_cast<size_t>(nb)];
        const int ny = offY[static_cast<size_t>(nb)];
        const int closest = nb - nx - ny * w;
        const int dx = nx + stepX;
        const int dy = ny + stepY;
        const double candidate = distanceThrough(im, closest, dx, dy);
        if (candidate < old - kEpsilon) {
            offX[static_cast<size_t>(c)] = dx;
            offY[static_cast<size_t>(c)] = dy;
            dist[static_cast<size_t>(c)] = candidate;
            changed = true;
        }
    };

    do {
        changed = false;
        // Downwards: each row from the row above and from the left, then from the right.
        for (int y = 1; y < h; ++y) {
            const int row = y * w;
            relax(row, row - w, 0, 1);
            if (w > 1) relax(row, row - w + 1, -1, 1);
            for (int x = 1; x < w; ++x) {
                const int c = row + x;
                relax(c, c - 1, 1, 0);
                relax(c, c - w - 1, 1, 1);
                relax(c, c - w, 0, 1);
                if (x < w - 1) relax(c, c - w + 1, -1, 1);
            }
            for (int x = w - 2; x >= 0; --x) relax(row + x, row + x + 1, -1, 0);
        }
        // Upwards: each row from the row below and from the right, then from the left.
        for (int y = h - 2; y >= 0; --y) {
            const int row = y * w;
            const int last = row + w - 1;
            relax(last, last + w, 0, -1);
            if (w > 1) relax(last, last + w - 1, 1, -1);
            for (int x = w - 2; x >= 0; --x) {
                const int c = row + x;
                relax(c, c + 1, -1, 0);
                relax(c, c + w + 1, -1, -1);
                relax(c, c + w, 0, -1);
                if (x > 0) relax(c, c + w - 1, 1, -1);
            }
            for (int x = 1; x < w; ++x) relax(row + x, row + x - 1, 1, 0);
        }
    } while (changed);
}

}  // namespace

unsigned char* makeDistanceMap(const unsigned char* img, long width, long height) {
    width = std::max(width, 0L);
    height = std::max(height, 0L);
    const int spread = FontFreeType::DistanceMapSpread;
    const int w = static_cast<int>(width) + 2 * spread;
    const int h = static_cast<int>(height) + 2 * spread;
    const size_t n = static_cast<size_t>(w) * h;

    CoverageField im{w, h, std::vector<double>(n, 0.0), std::vector<double>(n), std::vector<double>(n)};
    for (long y = 0; y < height; ++y)
        for (long x = 0; x < width; ++x)
            im.value[static_cast<size_t>(y * w + x + spread)] = img[y * width + x] / 255.0;

    std::vector<int> offX(n);
    std::vector<int> offY(n);
    std::vector<double> outside(n);
    std::vector<double> inside(n);

    computeGradient(im);
    transform(im, offX, offY, outside);
    for (double& v : im.value) v = 1.0 - v;
    computeGradient(im);
    transform(im, offX, offY, inside);

    auto* out = new unsigned char[n];
    for (size_t i = 0; i < n; ++i) {
        const double o = std::max(outside[i], 0.0);
        const double in = std::max(inside[i], 0.0);
        const double value = std::clamp(128.0 - 16.0 * (o - in), 0.0, 255.0);
        out[i] = static_cast<unsigned char>(value);
    }
    return out;
}

}  // namespace stage
