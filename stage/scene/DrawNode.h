#pragma once

#include "stage/foundation/Types.h"
#include "stage/renderer/CustomCommand.h"
#include "stage/scene/Node.h"

#include <GLES2/gl2.h>

#include <cstdint>

namespace stage {

// A growing list of coloured triangles in node space, drawn with one glDrawArrays a
// frame through "ShaderPositionLengthTextureColor": each vertex's texture coordinate is a
// position in the unit disc and fragments outside it are dropped, which rounds dots and
// segment ends. Colours are straight (not premultiplied); the program premultiplies.
class DrawNode : public Node {
public:
    static constexpr int kInitialCapacity = 512;

    static DrawNode* create();

    DrawNode() = default;
    ~DrawNode() override;
    DrawNode(const DrawNode&) = delete;
    DrawNode& operator=(const DrawNode&) = delete;

    bool init() override;

    // A disc of `radius` around `pos` (2 triangles).
    void drawDot(const Vec2& pos, float radius, const Color4F& color);
    // Half-width `radius`, round ends (6 triangles).
    void drawSegment(const Vec2& from, const Vec2& to, float radius, const Color4F& color);
    // A filled convex polygon of `count` points, outlined in `border` (a band 2 x width
    // wide on the edges) when width > 0 and the border is not transparent. Fewer than 3
    // points (or none given) add nothing.
    void drawPolygon(const Vec2* verts, int count, const Color4F& fillColor, float borderWidth,
                     const Color4F& borderColor);
    void drawTriangle(const Vec2& p1, const Vec2& p2, const Vec2& p3, const Color4F& color);
    // Fans of segments + 1 triangles between the chord and the curve.
    void drawCubicBezier(const Vec2& from, const Vec2& control1, const Vec2& control2, const Vec2& to,
                         unsigned int segments, const Color4F& color);
    void drawQuadraticBezier(const Vec2& from, const Vec2& control, const Vec2& to, unsigned int segments,
                             const Color4F& color);
    // Forgets the triangles; the allocation and the GL objects stay.
    void clear();

    const BlendFunc& getBlendFunc() const { return _blendFunc; }
    void setBlendFunc(const BlendFunc& blendFunc) { _blendFunc = blendFunc; }

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    // The GL work of the frame's command.
    void onDraw(const Mat4& transform, uint32_t flags);

    // Vertices in use and allocated, and the list itself (three vertices a triangle).
    int getVertexCount() const { return _bufferCount; }
    int getVertexCapacity() const { return _bufferCapacity; }
    const V2F_C4B_T2F* getVertices() const { return _buffer; }

protected:
    // Room for `count` more vertices; false (nothing changes) when it cannot be had.
    bool ensureCapacity(long long count);
    // Appends `count` vertices (room already ensured).
    void append(const V2F_C4B_T2F* vertices, int count);
    // Fans of (from, previous point, point) along a curve of segments + 1 steps.
    template <class CurvePoint>
    void drawBezierFan(const Vec2& from, const Vec2& to, unsigned int segments, const Color4F& color,
                       const CurvePoint& curvePoint);
    void setVertexPointers();

    GLuint _vao = 0;
    GLuint _vbo = 0;
    int _bufferCapacity = 0;
    int _bufferCount = 0;
    V2F_C4B_T2F* _buffer = nullptr;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    CustomCommand _customCommand;
    bool _dirty = false;
};

}  // namespace stage
