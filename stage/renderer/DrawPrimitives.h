#pragma once

#include "stage/foundation/Types.h"
#include "stage/foundation/math/Vec2.h"

#include <cstdint>
#include <vector>

namespace stage {

// Immediate drawing of points, lines, polygons, circles and curves in one flat colour
// through the program "ShaderPosition_uColor", with the director's current model-view
// matrix. Each function issues its GL draw call at once and adds it to the renderer's
// statistics, so call them only where GL drawing is allowed (a custom command's function).
// Coordinates are in points. Main thread only.
namespace DrawPrimitives {

// Releases the program; the next drawing function fetches it again.
void free();

void setDrawColor4F(float r, float g, float b, float a);
void setDrawColor4B(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
// In points: stored times the content scale factor, in pixels.
void setPointSize(float pointSize);

void drawPoint(const Vec2& point);
void drawPoints(const Vec2* points, unsigned int numberOfPoints);
void drawLine(const Vec2& origin, const Vec2& destination);
void drawRect(const Vec2& origin, const Vec2& destination);
void drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color);
// Closed: a line loop; open: a line strip.
void drawPoly(const Vec2* vertices, unsigned int numberOfPoints, bool closePolygon);
// A triangle fan in `color`; the current colour stays.
void drawSolidPoly(const Vec2* vertices, unsigned int numberOfPoints, const Color4F& color);
// `angle` in radians; segments + 1 points, the last repeating the first.
void drawCircle(const Vec2& center, float radius, float angle, unsigned int segments, bool drawLineToCenter,
                float scaleX = 1.0f, float scaleY = 1.0f);
void drawSolidCircle(const Vec2& center, float radius, float angle, unsigned int segments, float scaleX = 1.0f,
                     float scaleY = 1.0f);
void drawQuadBezier(const Vec2& origin, const Vec2& control, const Vec2& destination, unsigned int segments);
void drawCubicBezier(const Vec2& origin, const Vec2& control1, const Vec2& control2, const Vec2& destination,
                     unsigned int segments);

// The curve through control points `points` (segments + 1 points); an empty list draws
// nothing.
void drawCardinalSpline(const std::vector<Vec2>& points, float tension, unsigned int segments);
void drawCatmullRom(const std::vector<Vec2>& points, unsigned int segments);

// The same through any point list that answers count() and getControlPointAtIndex(i)
// (clamping i), such as the spline actions' point arrays.
template <class PointList>
void drawCardinalSpline(const PointList* config, float tension, unsigned int segments) {
    std::vector<Vec2> points;
    if (config == nullptr) return;
    for (int64_t i = 0; i < static_cast<int64_t>(config->count()); ++i)
        points.push_back(config->getControlPointAtIndex(i));
    drawCardinalSpline(points, tension, segments);
}
template <class PointList>
void drawCatmullRom(const PointList* points, unsigned int segments) {
    drawCardinalSpline(points, 0.5f, segments);
}

// The vertices the curve functions draw: circle points 0 … segments (the last repeating
// the first) followed by the centre; segments + 1 curve points ending exactly on the
// destination; segments + 1 spline points (none for an empty list or 0 segments).
std::vector<Vec2> circlePoints(const Vec2& center, float radius, float angle, unsigned int segments, float scaleX,
                               float scaleY);
std::vector<Vec2> quadBezierPoints(const Vec2& origin, const Vec2& control, const Vec2& destination,
                                   unsigned int segments);
std::vector<Vec2> cubicBezierPoints(const Vec2& origin, const Vec2& control1, const Vec2& control2,
                                    const Vec2& destination, unsigned int segments);
std::vector<Vec2> cardinalSplinePoints(const std::vector<Vec2>& points, float tension, unsigned int segments);

// The point at t (0 to 1) of the cardinal-spline segment from p1 to p2.
Vec2 cardinalSplineAt(const Vec2& p0, const Vec2& p1, const Vec2& p2, const Vec2& p3, float tension, float t);

}  // namespace DrawPrimitives
}  // namespace stage
