#pragma once

// Draws the pictures of the GL view's native subviews (such as a movie view) over the
// frame about to be presented, the way the phone's window server lays subviews over the
// GL layer. Part of the STEAGLView stand-in.
// Supports: RGBA pictures stretched to a rectangle in view points, drawn in subview order
//   with linear filtering, one texture per subview, uploaded again only when the
//   picture's serial changes; then the overlay windows' pictures (straight alpha) blended
//   over them with each window's alpha; the GL state it touches is put back as it was,
//   so the engine's state cache stays right.
// Does not support: transparency of native subviews (their pictures are drawn opaque),
//   rotation.

#include "stage/foundation/math/Geometry.h"
#include "stage/platform/linux/STEAGLView.h"

#include <GLES2/gl2.h>

#include <cstdint>
#include <map>
#include <vector>

namespace stage {

class STSubviewCompositor {
public:
    STSubviewCompositor() = default;
    // Leaves the GL objects to the context, which takes them with it.
    ~STSubviewCompositor() = default;
    STSubviewCompositor(const STSubviewCompositor&) = delete;
    STSubviewCompositor& operator=(const STSubviewCompositor&) = delete;

    // With the view's context current: draws each subview's picture into `framebuffer`
    // of `width` x `height` pixels; `bounds` are the view's bounds in points.
    void draw(const std::vector<STNativeSubview*>& subviews, const Rect& bounds, GLuint framebuffer, int width,
              int height);
    // The same, then the overlay windows' pictures over the subviews, in order.
    void draw(const std::vector<STNativeSubview*>& subviews, const std::vector<STOverlayWindows::Picture>& overlay,
              const Rect& bounds, GLuint framebuffer, int width, int height);
    // The subview left the view: its texture is deleted with the next draw.
    void forget(STNativeSubview* subview);

private:
    struct Texture {
        GLuint name = 0;
        uint64_t serial = 0;
        int width = 0;
        int height = 0;
    };
    struct Layer {
        const void* key;
        STNativeSubview::Picture picture;
        float alpha;
        bool opaque;
    };
    bool ensureProgram();
    void upload(Texture& texture, const STNativeSubview::Picture& picture);

    GLuint _program = 0;
    GLint _positionLocation = -1;
    GLint _texCoordLocation = -1;
    GLint _samplerLocation = -1;
    GLint _alphaLocation = -1;
    GLint _opaqueLocation = -1;
    bool _programFailed = false;
    std::map<const void*, Texture> _textures;
    std::vector<const void*> _overlayKeys;
    std::vector<GLuint> _orphans;
};

}  // namespace stage
