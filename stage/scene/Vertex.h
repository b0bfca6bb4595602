#pragma once

#include "stage/foundation/math/Vec2.h"

namespace stage {

// The two strip vertices (vertices[2i] and vertices[2i + 1], stroke wide) of the points
// offset … offset + nuPoints - 1 of a polyline, untwisted against their predecessors.
// `vertices` holds two entries per point of `points`; nothing happens for fewer than 2
// points in total.
void stVertexLineToPolygon(const Vec2* points, float stroke, Vec2* vertices, unsigned int offset,
                           unsigned int nuPoints);

// Where line AB meets line CD, as the fraction *s of AB; false when A = B, C = D or the
// lines are parallel.
bool stVertexLineIntersect(float Ax, float Ay, float Bx, float By, float Cx, float Cy, float Dx, float Dy, float* s);

}  // namespace stage
