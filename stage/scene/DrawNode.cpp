/*
 * Builds coloured triangles on the CPU and draws them as one batch. Each shape method reserves
 * room with ensureCapacity, works out its vertices and hands them to append, which copies them
 * into _buffer and sets _dirty. Later draw queues a command, and when the renderer runs it, onDraw
 * uploads the buffer if _dirty is set and issues one glDrawArrays over _bufferCount vertices.
 * Shapes accumulate from frame to frame until clear resets the count, so a static drawing costs no
 * further uploads. A shape that cannot get its room is dropped whole, leaving the list as it was.
 */
#include "stage/scene/DrawNode.h"

#include "stage/foundation/Configuration.h"
#include "stage/renderer/GLExtensions.h"
#include "stage/renderer/GLProgram.h"
#include "stage/renderer/GLProgramState.h"
#include "stage/renderer/GLStateCache.h"
#include "stage/renderer/Renderer.h"
#include "stage/renderer/RendererServices.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace stage {

namespace {

// The centre of the unit disc. Vertices that all carry it have length 0 across the triangle, so
// none of its fragments are dropped and its edges stay straight.
const Tex2F v2fzero(0.0f, 0.0f);

// Quarter turn counter-clockwise with y up: (1, 0) becomes (0, 1). The length is kept, so callers
// normalize where they need a unit normal.
Vec2 perp(const Vec2& v) { return Vec2(-v.y, v.x); }
Tex2F tex(const Vec2& v) { return Tex2F(v.x, v.y); }

V2F_C4B_T2F vertex(const Vec2& position, const Color4B& color, const Tex2F& texCoords = v2fzero) {
    return V2F_C4B_T2F{position, color, texCoords};
}

}  // namespace

DrawNode* DrawNode::create() {
    auto* node = new (std::nothrow) DrawNode();
    if (node && node->init()) {
        node->autorelease();
        return node;
    }
    // Reached with null when the allocation failed, which delete accepts, or with a node whose
    // init returned false.
    delete node;
    return nullptr;
}

// The GL names are 0 until init creates them, so a node whose init stopped early makes no GL calls
// here.
DrawNode::~DrawNode() {
    std::free(_buffer);
    _buffer = nullptr;
    if (_vbo) glDeleteBuffers(1, &_vbo);
    _vbo = 0;
    if (_vao) {
        GL::bindVAO(0);
        glExtensions().deleteVertexArraysOES(1, &_vao);
        _vao = 0;
    }
}

// The vertex buffer is allocated first because glBufferData reads _bufferCapacity vertices from
// it. Their contents mean nothing yet; _dirty makes the first onDraw upload the real ones.
bool DrawNode::init() {
    _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR));
    if (!ensureCapacity(kInitialCapacity)) return false;

    const GLExtensions& ext = glExtensions();
    const bool useVAO = Configuration::getInstance()->supportsShareableVAO() && ext.genVertexArraysOES != nullptr &&
                        ext.deleteVertexArraysOES != nullptr;
    if (useVAO) {
        ext.genVertexArraysOES(1, &_vao);
        GL::bindVAO(_vao);
    }
    glGenBuffers(1, &_vbo);
    // Must be bound before setVertexPointers: each attribute pointer records the buffer bound at
    // that moment, and the vertex array object keeps that link.
    glBindBuffer(GL_ARRAY_BUFFER, _vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(V2F_C4B_T2F)) * _bufferCapacity, _buffer,
                 GL_STREAM_DRAW);
    if (useVAO) {
        // The vertex array object remembers the enabled arrays and their pointers.
        glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_POSITION);
        glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_COLOR);
        glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_TEX_COORD);
        setVertexPointers();
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    if (useVAO) GL::bindVAO(0);
    _dirty = true;
    return true;
}

// Sums are done in 64 bits so a huge request cannot wrap. With 500 of 512 vertices used, a request
// for 30 grows the buffer to 1024; a request for 2000 grows it to 2512. The size in bytes is held
// to INT_MAX, which also keeps the cast back to int exact.
bool DrawNode::ensureCapacity(long long count) {
    if (count < 0) return false;
    const long long needed = static_cast<long long>(_bufferCount) + count;
    if (needed <= _bufferCapacity) return true;
    // Grow by the larger of the current capacity and the request: doubling from 512.
    const long long capacity = _bufferCapacity + std::max<long long>(_bufferCapacity, count);
    if (capacity > INT_MAX / static_cast<long long>(sizeof(V2F_C4B_T2F))) return false;
    // The result goes to a separate pointer because a failed realloc leaves the old block valid
    // and still owned by _buffer.
    void* grown = std::realloc(_buffer, static_cast<size_t>(capacity) * sizeof(V2F_C4B_T2F));
    if (grown == nullptr) return false;
    _buffer = static_cast<V2F_C4B_T2F*>(grown);
    _bufferCapacity = static_cast<int>(capacity);
    return true;
}

// Does no bounds check: the caller must have had true from ensureCapacity for at least this count.
void DrawNode::append(const V2F_C4B_T2F* vertices, int count) {
    std::memcpy(_buffer + _bufferCount, vertices, sizeof(V2F_C4B_T2F) * static_cast<size_t>(count));
    _bufferCount += count;
    _dirty = true;
}

// The last arguments are byte offsets into the bound GL_ARRAY_BUFFER, not addresses, so _vbo must
// be bound. GL_TRUE on the colour maps bytes 0..255 to 0..1.
void DrawNode::setVertexPointers() {
    const auto stride = static_cast<GLsizei>(sizeof(V2F_C4B_T2F));
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(V2F_C4B_T2F, vertices)));
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<const void*>(offsetof(V2F_C4B_T2F, colors)));
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(V2F_C4B_T2F, texCoords)));
}

void DrawNode::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    _customCommand.init(_globalZOrder);
    // The transform is captured by value because the command runs after this call returns. The
    // command is a member and the function holds this, so the node must outlive the renderer's use
    // of it.
    _customCommand.func = [this, transform, flags] { onDraw(transform, flags); };
    if (renderer) renderer->addCommand(&_customCommand);
}

void DrawNode::onDraw(const Mat4& transform, uint32_t) {
    GLProgram* program = getGLProgram();
    if (program == nullptr) return;
    // The program must be current before its uniforms are set, since GL writes uniforms to the
    // program in use.
    program->use();
    program->setUniformsForBuiltins(transform);
    GL::blendFunc(_blendFunc.src, _blendFunc.dst);

    if (_dirty) {
        glBindBuffer(GL_ARRAY_BUFFER, _vbo);
        // Uploads the whole capacity, not just the used part, so the GL store follows any growth
        // of _buffer. The buffer name stays the same, so pointers recorded in the vertex array
        // object remain valid.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(V2F_C4B_T2F)) * _bufferCapacity, _buffer,
                     GL_STREAM_DRAW);
        _dirty = false;
    }
    if (_vao) {
        GL::bindVAO(_vao);
    } else {
        // Without a vertex array object the attribute pointers are shared GL state that other
        // drawing may have changed, so they are set again on each draw.
        GL::enableVertexAttribs(VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
        glBindBuffer(GL_ARRAY_BUFFER, _vbo);
        setVertexPointers();
    }
    glDrawArrays(GL_TRIANGLES, 0, _bufferCount);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // Leave no vertex array object bound for the next raw attribute pointers.
    if (_vao) GL::bindVAO(0);

    if (Renderer* renderer = currentRenderer()) {
        renderer->addDrawnBatches(1);
        renderer->addDrawnVertices(_bufferCount);
    }
}

// The square's corners carry (±1, ±1), so the unit disc touches the middle of each side and the
// corners, at length about 1.41, fall outside it. Radius 5 around (10, 10) gives the square (5, 5)
// to (15, 15).
void DrawNode::drawDot(const Vec2& pos, float radius, const Color4F& color) {
    if (!ensureCapacity(6)) return;
    const Color4B c(color);
    const V2F_C4B_T2F a = vertex(Vec2(pos.x - radius, pos.y - radius), c, Tex2F(-1.0f, -1.0f));
    const V2F_C4B_T2F b = vertex(Vec2(pos.x - radius, pos.y + radius), c, Tex2F(-1.0f, 1.0f));
    const V2F_C4B_T2F cc = vertex(Vec2(pos.x + radius, pos.y + radius), c, Tex2F(1.0f, 1.0f));
    const V2F_C4B_T2F d = vertex(Vec2(pos.x + radius, pos.y - radius), c, Tex2F(1.0f, -1.0f));
    const V2F_C4B_T2F triangles[6] = {a, b, cc, a, cc, d};
    append(triangles, 6);
}

// Two triangles form each end cap and two the body. From (0, 0) to (10, 0) with radius 2, n is (0,
// 1) and t is (-1, 0), pointing back towards the start. The end cap then reaches x = 12 (v0, v1)
// and the start cap x = -2 (v6, v7), both spanning y from -2 to 2.
void DrawNode::drawSegment(const Vec2& from, const Vec2& to, float radius, const Color4F& color) {
    if (!ensureCapacity(18)) return;
    const Color4B c(color);
    const Vec2 a = from;
    const Vec2 b = to;
    const Vec2 n = perp(b - a).getNormalized();
    const Vec2 t = perp(n);
    const Vec2 nw = n * radius;
    const Vec2 tw = t * radius;
    const Vec2 v0 = b - (nw + tw);
    const Vec2 v1 = b + (nw - tw);
    const Vec2 v2 = b - nw;
    const Vec2 v3 = b + nw;
    const Vec2 v4 = a - nw;
    const Vec2 v5 = a + nw;
    const Vec2 v6 = a - (nw - tw);
    const Vec2 v7 = a + (nw + tw);
    const V2F_C4B_T2F triangles[18] = {
        vertex(v0, c, tex(-(n + t))), vertex(v1, c, tex(n - t)), vertex(v2, c, tex(-n)),
        vertex(v3, c, tex(n)),        vertex(v1, c, tex(n - t)), vertex(v2, c, tex(-n)),
        vertex(v3, c, tex(n)),        vertex(v4, c, tex(-n)),    vertex(v2, c, tex(-n)),
        vertex(v3, c, tex(n)),        vertex(v4, c, tex(-n)),    vertex(v5, c, tex(n)),
        vertex(v6, c, tex(t - n)),    vertex(v4, c, tex(-n)),    vertex(v5, c, tex(n)),
        vertex(v6, c, tex(t - n)),    vertex(v7, c, tex(n + t)), vertex(v5, c, tex(n)),
    };
    append(triangles, 18);
}

void DrawNode::drawPolygon(const Vec2* verts, int count, const Color4F& fillColor, float borderWidth,
                           const Color4F& borderColor) {
    // With fewer than 3 points the triangle count 3 x count - 2 no longer matches what is
    // written; such polygons have no area anyway.
    if (verts == nullptr || count < 3) return;
    // count - 2 fill triangles plus 2 for each edge: a square takes 2 + 8 = 10 triangles, 30
    // vertices.
    const long long vertexCount = 3LL * (3LL * count - 2);
    if (!ensureCapacity(vertexCount)) return;

    // For each point, the mitred corner offset and the unit normal of the edge that starts there.
    struct ExtrudeVerts {
        Vec2 offset;
        Vec2 n;
    };
    std::vector<ExtrudeVerts> extrude(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const Vec2 v0 = verts[(i - 1 + count) % count];
        const Vec2 v1 = verts[i];
        const Vec2 v2 = verts[(i + 1) % count];
        const Vec2 n1 = perp(v1 - v0).getNormalized();
        const Vec2 n2 = perp(v2 - v1).getNormalized();
        // Dividing by n1·n2 + 1 makes the offset's projection on either normal exactly 1, so a
        // band shifted by offset * w keeps the distance w from both edges. At a right angle,
        // normals (0, -1) and (-1, 0) give (-1, -1).
        const Vec2 offset = (n1 + n2) * static_cast<float>(1.0 / (static_cast<double>(n1.dot(n2)) + 1.0));
        extrude[static_cast<size_t>(i)] = ExtrudeVerts{offset, n2};
    }

    const bool outline = borderColor.a > 0.0f && borderWidth > 0.0f;
    const float inset = outline ? 0.0f : 0.5f;
    const Color4B fill(fillColor);
    const Color4B border(borderColor);
    std::vector<V2F_C4B_T2F> out;
    out.reserve(static_cast<size_t>(vertexCount));

    // A fan from point 0, which covers the polygon only when it is convex. It is written before
    // the edges, so the border is drawn over it.
    for (int i = 0; i < count - 2; ++i) {
        out.push_back(vertex(verts[0] - extrude[0].offset * inset, fill));
        out.push_back(vertex(verts[i + 1] - extrude[static_cast<size_t>(i + 1)].offset * inset, fill));
        out.push_back(vertex(verts[i + 2] - extrude[static_cast<size_t>(i + 2)].offset * inset, fill));
    }

    for (int i = 0; i < count; ++i) {
        const int j = (i + 1) % count;
        const Vec2 v0 = verts[i];
        const Vec2 v1 = verts[j];
        const Vec2 n0 = extrude[static_cast<size_t>(i)].n;
        const Vec2 offset0 = extrude[static_cast<size_t>(i)].offset;
        const Vec2 offset1 = extrude[static_cast<size_t>(j)].offset;
        const float w = outline ? borderWidth : 0.5f;
        const Vec2 inner0 = v0 - offset0 * w;
        const Vec2 inner1 = v1 - offset1 * w;
        const Vec2 outer0 = v0 + offset0 * w;
        const Vec2 outer1 = v1 + offset1 * w;
        const Color4B c = outline ? border : fill;
        // An outline runs from -n0 to n0, with the disc's centre on the edge itself. Without one,
        // the band continues the fill from the centre out to the rim.
        const Tex2F innerTex = outline ? tex(-n0) : v2fzero;
        out.push_back(vertex(inner0, c, innerTex));
        out.push_back(vertex(inner1, c, innerTex));
        out.push_back(vertex(outer1, c, tex(n0)));
        out.push_back(vertex(inner0, c, innerTex));
        out.push_back(vertex(outer0, c, tex(n0)));
        out.push_back(vertex(outer1, c, tex(n0)));
    }
    append(out.data(), static_cast<int>(out.size()));
}

void DrawNode::drawTriangle(const Vec2& p1, const Vec2& p2, const Vec2& p3, const Color4F& color) {
    if (!ensureCapacity(3)) return;
    const Color4B c(color);
    const V2F_C4B_T2F triangle[3] = {vertex(p1, c), vertex(p2, c), vertex(p3, c)};
    append(triangle, 3);
}

// The first triangle has no area, as the curve starts at from. With 2 segments, t takes 0, 0.5 and
// 1, giving (from, to, from), (from, from, mid) and (from, mid, to).
template <class CurvePoint>
void DrawNode::drawBezierFan(const Vec2& from, const Vec2& to, unsigned int segments, const Color4F& color,
                             const CurvePoint& curvePoint) {
    // Widened before adding 1, so the largest unsigned value does not wrap to 0.
    const long long steps = static_cast<long long>(segments) + 1;
    if (!ensureCapacity(steps * 3)) return;
    const Color4B c(color);
    std::vector<V2F_C4B_T2F> out;
    out.reserve(static_cast<size_t>(steps * 3));
    Vec2 last = to;
    float t = 0.0f;
    for (long long i = 0; i < steps; ++i) {
        const Vec2 point = curvePoint(t);
        out.push_back(vertex(from, c));
        out.push_back(vertex(last, c));
        out.push_back(vertex(point, c));
        last = point;
        t += 1.0f / static_cast<float>(segments);
    }
    append(out.data(), static_cast<int>(out.size()));
}

void DrawNode::drawCubicBezier(const Vec2& from, const Vec2& control1, const Vec2& control2, const Vec2& to,
                               unsigned int segments, const Color4F& color) {
    drawBezierFan(from, to, segments, color, [&](float t) {
        const float u = 1.0f - t;
        return Vec2(std::pow(u, 3.0f) * from.x + 3.0f * std::pow(u, 2.0f) * t * control1.x +
                        3.0f * u * t * t * control2.x + t * t * t * to.x,
                    std::pow(u, 3.0f) * from.y + 3.0f * std::pow(u, 2.0f) * t * control1.y +
                        3.0f * u * t * t * control2.y + t * t * t * to.y);
    });
}

void DrawNode::drawQuadraticBezier(const Vec2& from, const Vec2& control, const Vec2& to, unsigned int segments,
                                   const Color4F& color) {
    // From (0, 0) by control (5, 10) to (10, 0), t = 0.5 weighs the points 0.25, 0.5 and 0.25 and
    // gives (5, 5). Capturing by reference is enough because the fan calls this only before it
    // returns.
    drawBezierFan(from, to, segments, color, [&](float t) {
        const float u = 1.0f - t;
        return Vec2(u * u * from.x + 2.0f * u * t * control.x + t * t * to.x,
                    u * u * from.y + 2.0f * u * t * control.y + t * t * to.y);
    });
}

void DrawNode::clear() {
    _bufferCount = 0;
    _dirty = true;
}

}  // namespace stage
