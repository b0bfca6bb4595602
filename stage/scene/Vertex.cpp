/*
 * Turns a polyline into a strip of a given width. One pass sets two vertices on opposite sides of
 * each point, half the stroke away; a second swaps a pair whenever the strip would cross itself,
 * judged by stVertexLineIntersect.
 */
#include "stage/scene/Vertex.h"

#include <cmath>

namespace stage {

namespace {
Vec2 perp(const Vec2& v) { return Vec2(-v.y, v.x); }
}  // namespace

void stVertexLineToPolygon(const Vec2* points, float stroke, Vec2* vertices, unsigned int offset,
                           unsigned int nuPoints) {
    // From here nuPoints is the end index: offset 3 with 2 points gives 5, so points 3 and 4 are
    // handled. Point 2 is still read as a neighbour.
    nuPoints += offset;
    if (nuPoints <= 1) return;
    stroke *= 0.5f;
    const unsigned int nuPointsMinus = nuPoints - 1;

    for (unsigned int i = offset; i < nuPoints; i++) {
        const unsigned int idx = i * 2;
        const Vec2 p1 = points[i];
        Vec2 perpVector;
        if (i == 0) {
            perpVector = perp((p1 - points[i + 1]).getNormalized());
        } else if (i == nuPointsMinus) {
            perpVector = perp((points[i - 1] - p1).getNormalized());
        } else {
            const Vec2 p2 = points[i + 1];
            const Vec2 p0 = points[i - 1];
            const Vec2 p2p1 = (p2 - p1).getNormalized();
            const Vec2 p0p1 = (p0 - p1).getNormalized();
            // Sharp corners get the bisector's perpendicular, wide ones the bisector, a
            // nearly straight run the perpendicular of the chord.
            const float angle = std::acos(p2p1.dot(p0p1));
            // The limits are radians, about 70 and 170 degrees.
            if (angle < 1.2217305f) {
                perpVector = perp(((p2p1 + p0p1) * 0.5f).getNormalized());
            } else if (angle < 2.9670596f) {
                perpVector = ((p2p1 + p0p1) * 0.5f).getNormalized();
            } else {
                perpVector = perp((p2 - p0).getNormalized());
            }
        }
        perpVector = perpVector * stroke;
        vertices[idx] = Vec2(p1.x + perpVector.x, p1.y + perpVector.y);
        vertices[idx + 1] = Vec2(p1.x - perpVector.x, p1.y - perpVector.y);
    }

    // Keep the strip from twisting between consecutive points.
    offset = (offset == 0) ? 0 : offset - 1;
    // Starting one pair early checks the first new pair against the one already stored.
    for (unsigned int i = offset; i < nuPointsMinus; i++) {
        const unsigned int idx = i * 2;
        const unsigned int idx1 = idx + 2;
        const Vec2 p1 = vertices[idx];
        const Vec2 p2 = vertices[idx + 1];
        const Vec2 p3 = vertices[idx1];
        const Vec2 p4 = vertices[idx1 + 1];
        float s = 0;
        // In an untwisted strip the diagonals p1-p4 and p2-p3 cross. With p1 (0,1), p2 (0,-1), p3
        // (2,1), p4 (2,-1) they meet at s = 0.5 and the pair stays.
        const bool fixVertex = !stVertexLineIntersect(p1.x, p1.y, p4.x, p4.y, p2.x, p2.y, p3.x, p3.y, &s);
        if (fixVertex || s < 0.0f || s > 1.0f) {
            vertices[idx1] = p4;
            vertices[idx1 + 1] = p3;
        }
    }
}

bool stVertexLineIntersect(float Ax, float Ay, float Bx, float By, float Cx, float Cy, float Dx, float Dy, float* T) {
    if ((Ax == Bx && Ay == By) || (Cx == Dx && Cy == Dy)) return false;

    Bx -= Ax;
    By -= Ay;
    Cx -= Ax;
    Cy -= Ay;
    Dx -= Ax;
    Dy -= Ay;

    // With A at the origin, turning B onto the positive x axis leaves only the point where CD has
    // y = 0. For B (4,0), C (1,-1), D (1,1) that is x = 1, so *T is 0.25.
    const float distAB = std::sqrt(Bx * Bx + By * By);
    const float theCos = Bx / distAB;
    const float theSin = By / distAB;
    float newX = Cx * theCos + Cy * theSin;
    Cy = Cy * theCos - Cx * theSin;
    Cx = newX;
    newX = Dx * theCos + Dy * theSin;
    Dy = Dy * theCos - Dx * theSin;
    Dx = newX;

    // Equal heights mean CD runs parallel to AB; *T is left unset.
    if (Cy == Dy) return false;
    *T = (Dx + (Cx - Dx) * Dy / (Dy - Cy)) / distAB;
    return true;
}

}  // namespace stage
