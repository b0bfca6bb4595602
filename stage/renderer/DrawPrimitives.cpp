/*
 * Draws flat-coloured shapes at once, straight to GL. The shape functions build a vertex list and
 * hand it to one shared routine, which fetches the program when first needed, sets its uniforms,
 * points the position attribute at client memory and issues the draw call. Colour, point size, the
 * program and its uniform locations are state shared by the whole file, and colour and size
 * outlast a release of the program.
 */
#include "stage/renderer/DrawPrimitives.h"

#include "stage/renderer/DirectorLink.h"
#include "stage/renderer/GLProgram.h"
#include "stage/renderer/GLProgramCache.h"
#include "stage/renderer/GLStateCache.h"
#include "stage/renderer/Renderer.h"
#include "stage/renderer/RendererServices.h"

#include <GLES2/gl2.h>

#include <cmath>

namespace stage {
namespace DrawPrimitives {

namespace {

// Holds a reference of its own, taken in lazyInit() and given back in free().
GLProgram* s_program = nullptr;
GLint s_colorLocation = -1;
GLint s_pointSizeLocation = -1;
bool s_initialized = false;
Color4F s_color(1.0f, 1.0f, 1.0f, 1.0f);
// In pixels: setPointSize() has already applied the content scale factor.
float s_pointSize = 1.0f;

// When the cache has no such program, s_initialized stays false, so that drawing call does nothing
// and the next one tries again.
void lazyInit() {
    if (s_initialized) return;
    s_program = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_U_COLOR);
    if (s_program == nullptr) return;
    s_program->retain();
    s_colorLocation = s_program->getUniformLocation("u_color");
    s_pointSizeLocation = s_program->getUniformLocation("u_pointSize");
    s_initialized = true;
}

// Steps 1 to 5 of every drawing function: program, colour (and point size), the position
// array, the draw call and the statistics.
void drawArrays(GLenum mode, const Vec2* vertices, GLsizei count, const Color4F& color, bool withPointSize) {
    lazyInit();
    if (!s_initialized || count <= 0) return;
    // Uniform calls act on the program in use, so use() has to come before the setters below.
    s_program->use();
    s_program->setUniformsForBuiltins();
    // Reads four floats starting at r, so Color4F must keep r, g, b and a next to each other in
    // that order.
    s_program->setUniformLocationWith4fv(s_colorLocation, &color.r, 1);
    if (withPointSize) s_program->setUniformLocationWith1f(s_pointSizeLocation, s_pointSize);

    GL::enableVertexAttribs(VERTEX_ATTRIB_FLAG_POSITION);
    // The vertices are client memory: with a buffer left bound (a script's, say) their
    // address would be taken as an offset into it.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // Stride 0 means tightly packed, so a Vec2 must be exactly two floats. GL reads the memory
    // during glDrawArrays, so callers may pass arrays that live only until this function returns.
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, 0, vertices);
    glDrawArrays(mode, 0, count);

    if (Renderer* renderer = currentRenderer()) {
        renderer->addDrawnBatches(1);
        renderer->addDrawnVertices(count);
    }
}

}  // namespace

// Steps round the circle in equal angles. With 4 segments, angle 0 and radius 1, points 0 to 4 lie
// at 0, 90, 180, 270 and 360 degrees and entry 5 is the centre. Zero segments would make the step
// infinite and the first point NaN, so the drawing callers return before that.
std::vector<Vec2> circlePoints(const Vec2& center, float radius, float angle, unsigned int segments, float scaleX,
                               float scaleY) {
    std::vector<Vec2> points(segments + 2);
    const float coef = 2.0f * static_cast<float>(M_PI) / static_cast<float>(segments);
    for (unsigned int j = 0; j <= segments; ++j) {
        const float rads = static_cast<float>(j) * coef + angle;
        points[j] = Vec2(center.x + radius * std::cos(rads) * scaleX, center.y + radius * std::sin(rads) * scaleY);
    }
    points[segments + 1] = center;
    return points;
}

// The locations go with the program because they mean nothing for another one. If this was the
// last reference, the destructor deletes the GL program, so the context should be current.
void free() {
    if (s_program) s_program->release();
    s_program = nullptr;
    s_colorLocation = -1;
    s_pointSizeLocation = -1;
    s_initialized = false;
}

void setDrawColor4F(float r, float g, float b, float a) { s_color = Color4F(r, g, b, a); }

void setDrawColor4B(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    // Maps 0 to 255 onto 0 to 1: 255 gives 1.0, 128 about 0.502.
    s_color = Color4F(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f);
}

// The factor is read now, not at drawing time: size 4 at factor 2 stores 8, and a later change of
// the factor leaves that 8 as it is.
void setPointSize(float pointSize) { s_pointSize = pointSize * getDirectorLink().contentScaleFactor(); }

void drawPoint(const Vec2& point) { drawArrays(GL_POINTS, &point, 1, s_color, true); }

void drawPoints(const Vec2* points, unsigned int numberOfPoints) {
    if (points == nullptr) return;
    drawArrays(GL_POINTS, points, static_cast<GLsizei>(numberOfPoints), s_color, true);
}

void drawLine(const Vec2& origin, const Vec2& destination) {
    const Vec2 vertices[2] = {origin, destination};
    drawArrays(GL_LINES, vertices, 2, s_color, false);
}

// Four separate line draws, so the statistics grow by four batches and eight vertices.
void drawRect(const Vec2& origin, const Vec2& destination) {
    drawLine(Vec2(origin.x, origin.y), Vec2(destination.x, origin.y));
    drawLine(Vec2(destination.x, origin.y), Vec2(destination.x, destination.y));
    drawLine(Vec2(destination.x, destination.y), Vec2(origin.x, destination.y));
    drawLine(Vec2(origin.x, destination.y), Vec2(origin.x, origin.y));
}

void drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color) {
    // The corners run round the outline, so the fan splits them into triangles 0-1-2 and 0-2-3;
    // another order would leave part of the rectangle unfilled.
    const Vec2 vertices[4] = {origin, Vec2(destination.x, origin.y), destination, Vec2(origin.x, destination.y)};
    drawSolidPoly(vertices, 4, color);
}

void drawPoly(const Vec2* vertices, unsigned int numberOfPoints, bool closePolygon) {
    if (vertices == nullptr) return;
    drawArrays(closePolygon ? GL_LINE_LOOP : GL_LINE_STRIP, vertices, static_cast<GLsizei>(numberOfPoints), s_color,
               false);
}

// Each triangle of the fan shares vertex 0, so n vertices give n - 2 triangles. The fill matches
// the outline for convex shapes; a concave one can be painted outside its edges.
void drawSolidPoly(const Vec2* vertices, unsigned int numberOfPoints, const Color4F& color) {
    if (vertices == nullptr) return;
    drawArrays(GL_TRIANGLE_FAN, vertices, static_cast<GLsizei>(numberOfPoints), color, false);
}

void drawCircle(const Vec2& center, float radius, float angle, unsigned int segments, bool drawLineToCenter,
                float scaleX, float scaleY) {
    if (segments == 0) return;
    const std::vector<Vec2> points = circlePoints(center, radius, angle, segments, scaleX, scaleY);
    // The centre is the last entry of the list, so the count alone decides whether it is drawn.
    // For 8 segments, 9 vertices close the circle and 10 add a line from the closing point to the
    // centre.
    const GLsizei count = static_cast<GLsizei>(segments + (drawLineToCenter ? 2 : 1));
    drawArrays(GL_LINE_STRIP, points.data(), count, s_color, false);
}

void drawSolidCircle(const Vec2& center, float radius, float angle, unsigned int segments, float scaleX,
                     float scaleY) {
    if (segments == 0) return;
    const std::vector<Vec2> points = circlePoints(center, radius, angle, segments, scaleX, scaleY);
    // Leaves the centre out: the fan turns on rim point 0, which still covers the disc because a
    // circle is convex.
    drawArrays(GL_TRIANGLE_FAN, points.data(), static_cast<GLsizei>(segments + 1), s_color, false);
}

std::vector<Vec2> quadBezierPoints(const Vec2& origin, const Vec2& control, const Vec2& destination,
                                   unsigned int segments) {
    std::vector<Vec2> points(segments + 1);
    float t = 0.0f;
    for (unsigned int i = 0; i < segments; ++i) {
        const float u = 1.0f - t;
        // The three weights sum to 1; at t = 0.5 they are 0.25, 0.5 and 0.25, so the control point
        // pulls the curve without lying on it.
        points[i] = Vec2(u * u * origin.x + 2.0f * u * t * control.x + t * t * destination.x,
                         u * u * origin.y + 2.0f * u * t * control.y + t * t * destination.y);
        t += 1.0f / static_cast<float>(segments);
    }
    // t is a running sum and gathers rounding error, so the end point is stored directly instead
    // of computed. With 0 segments the loop is skipped and this is the only point.
    points[segments] = destination;
    return points;
}

std::vector<Vec2> cubicBezierPoints(const Vec2& origin, const Vec2& control1, const Vec2& control2,
                                    const Vec2& destination, unsigned int segments) {
    std::vector<Vec2> points(segments + 1);
    float t = 0.0f;
    for (unsigned int i = 0; i < segments; ++i) {
        const float u = 1.0f - t;
        // Cubic weights, again summing to 1: at t = 0.5 they are 0.125, 0.375, 0.375 and 0.125.
        const float a = u * u * u, b = 3.0f * u * u * t, c = 3.0f * u * t * t, d = t * t * t;
        points[i] = Vec2(a * origin.x + b * control1.x + c * control2.x + d * destination.x,
                         a * origin.y + b * control1.y + c * control2.y + d * destination.y);
        t += 1.0f / static_cast<float>(segments);
    }
    points[segments] = destination;
    return points;
}

void drawQuadBezier(const Vec2& origin, const Vec2& control, const Vec2& destination, unsigned int segments) {
    if (segments == 0) return;
    const std::vector<Vec2> points = quadBezierPoints(origin, control, destination, segments);
    drawArrays(GL_LINE_STRIP, points.data(), static_cast<GLsizei>(points.size()), s_color, false);
}

void drawCubicBezier(const Vec2& origin, const Vec2& control1, const Vec2& control2, const Vec2& destination,
                     unsigned int segments) {
    if (segments == 0) return;
    const std::vector<Vec2> points = cubicBezierPoints(origin, control1, control2, destination, segments);
    drawArrays(GL_LINE_STRIP, points.data(), static_cast<GLsizei>(points.size()), s_color, false);
}

// Blends four points with cubic weights. At t = 0 only b2 is 1, which gives p1; at t = 1 only b3
// is 1, which gives p2. The factor s scales the tangents: tension 1 makes it 0 and the curve
// follows the straight line from p1 to p2. With tension 0 and t = 0.5 the weights are -0.0625,
// 0.5625, 0.5625 and -0.0625.
Vec2 cardinalSplineAt(const Vec2& p0, const Vec2& p1, const Vec2& p2, const Vec2& p3, float tension, float t) {
    const float t2 = t * t;
    const float t3 = t2 * t;
    const float s = (1.0f - tension) / 2.0f;
    const float b1 = s * ((-t3 + (2.0f * t2)) - t);
    const float b2 = s * (-t3 + t2) + (2.0f * t3 - 3.0f * t2 + 1.0f);
    const float b3 = s * (t3 - 2.0f * t2 + t) + (-2.0f * t3 + 3.0f * t2);
    const float b4 = s * (t3 - t2);
    return Vec2(p0.x * b1 + p1.x * b2 + p2.x * b3 + p3.x * b4, p0.y * b1 + p1.y * b2 + p2.y * b3 + p3.y * b4);
}

std::vector<Vec2> cardinalSplinePoints(const std::vector<Vec2>& config, float tension, unsigned int segments) {
    if (config.empty() || segments == 0) return {};
    const int64_t n = static_cast<int64_t>(config.size());
    // Indexes outside the list repeat the first or last point, so the end spans need no special
    // case for their missing neighbours.
    auto cp = [&config, n](int64_t i) { return config[static_cast<size_t>(i < 0 ? 0 : (i >= n ? n - 1 : i))]; };
    const float deltaT = 1.0f / static_cast<float>(n);
    std::vector<Vec2> points(segments + 1);
    for (unsigned int i = 0; i <= segments; ++i) {
        const float dt = static_cast<float>(i) / static_cast<float>(segments);
        int64_t p;
        float lt;
        if (dt == 1.0f) {
            p = n - 1;
            lt = 1.0f;
        } else {
            // Picks the span and the position inside it. With 4 points deltaT is 0.25; for 8
            // segments, i = 3 gives dt = 0.375, so p = 1 and lt = 0.5, halfway from point 1 to
            // point 2. At dt = 1 the branch above makes the curve end exactly on the last control
            // point.
            p = static_cast<int64_t>(dt / deltaT);
            lt = (dt - deltaT * static_cast<float>(p)) / deltaT;
        }
        points[i] = cardinalSplineAt(cp(p - 1), cp(p), cp(p + 1), cp(p + 2), tension, lt);
    }
    return points;
}

void drawCardinalSpline(const std::vector<Vec2>& config, float tension, unsigned int segments) {
    const std::vector<Vec2> points = cardinalSplinePoints(config, tension, segments);
    if (points.empty()) return;
    drawArrays(GL_LINE_STRIP, points.data(), static_cast<GLsizei>(points.size()), s_color, false);
}

void drawCatmullRom(const std::vector<Vec2>& points, unsigned int segments) {
    // Tension 0.5 makes the tangent factor in cardinalSplineAt() 0.25.
    drawCardinalSpline(points, 0.5f, segments);
}

}  // namespace DrawPrimitives
}  // namespace stage
