// Subview compositing: see STSubviewCompositor.h for what this part of the view covers.
#include "stage/platform/linux/STSubviewCompositor.h"

#include "stage/foundation/Log.h"
#include "stage/platform/GLVertexAttribState.h"

#include <algorithm>
#include <array>

namespace stage {

namespace {

// GL_VERTEX_ARRAY_BINDING_OES: the bound vertex array object, where there are any.
constexpr GLenum kVertexArrayBinding = 0x85B5;

// Positions arrive already in clip space; draw() does the conversion on the CPU.
const char* const kVertexShader = R"(
attribute vec2 a_position;
attribute vec2 a_texCoord;
varying vec2 v_texCoord;
void main() {
    gl_Position = vec4(a_position, 0.0, 1.0);
    v_texCoord = a_texCoord;
}
)";

// With u_opaque at 1 the picture's own alpha is replaced by 1; at 0 it is kept. Either way u_alpha
// scales the result: a pixel alpha of 0.5 in an overlay window of alpha 0.5 leaves 0.25.
const char* const kFragmentShader = R"(
precision mediump float;
varying vec2 v_texCoord;
uniform sampler2D u_texture;
uniform float u_alpha;
uniform float u_opaque;
void main() {
    vec4 c = texture2D(u_texture, v_texCoord);
    gl_FragColor = vec4(c.rgb, mix(c.a, 1.0, u_opaque) * u_alpha);
}
)";

// Returns 0 on failure, with the shader object already deleted; ensureProgram() reads 0 as "no
// shader".
GLuint compileShader(GLenum type, const char* source) {
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// Everything draw() changes, read before and put back after.
class SavedState {
public:
    // Takes the locations of the two attributes that draw() sets, so the program must be built
    // before this object is made.
    explicit SavedState(std::array<GLint, 2> attributes) : _attributes(attributes) {
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &_framebuffer);
        glGetIntegerv(GL_VIEWPORT, _viewport);
        glGetIntegerv(GL_CURRENT_PROGRAM, &_program);
        glGetIntegerv(GL_ACTIVE_TEXTURE, &_activeTexture);
        // The texture binding belongs to the active unit. Unit 0 is selected before reading it
        // because draw() binds there, and the caller's unit has just been read, so it isn't lost.
        glActiveTexture(GL_TEXTURE0);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &_texture);
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &_arrayBuffer);
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &_unpackAlignment);
        glGetIntegerv(GL_BLEND_SRC_RGB, &_blend[0]);
        glGetIntegerv(GL_BLEND_DST_RGB, &_blend[1]);
        glGetIntegerv(GL_BLEND_SRC_ALPHA, &_blend[2]);
        glGetIntegerv(GL_BLEND_DST_ALPHA, &_blend[3]);
        glGetIntegerv(GL_BLEND_EQUATION_RGB, &_blendEquation[0]);
        glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &_blendEquation[1]);
        for (size_t i = 0; i < _caps.size(); ++i) _enabled[i] = glIsEnabled(_caps[i]);
        for (size_t i = 0; i < _attributes.size(); ++i) _saved[i].read(static_cast<GLuint>(_attributes[i]));
    }
    // Runs when draw() leaves its scope. The order matters in two places: attributes before the
    // array buffer, and the texture before the active unit.
    ~SavedState() {
        for (size_t i = 0; i < _attributes.size(); ++i) _saved[i].restore(static_cast<GLuint>(_attributes[i]));
        // An attribute pointer records the buffer bound when it is set, so the array buffer
        // binding is put back only once the attributes are done.
        glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(_arrayBuffer));
        for (size_t i = 0; i < _caps.size(); ++i) {
            if (_enabled[i])
                glEnable(_caps[i]);
            else
                glDisable(_caps[i]);
        }
        glPixelStorei(GL_UNPACK_ALIGNMENT, _unpackAlignment);
        glBlendFuncSeparate(static_cast<GLenum>(_blend[0]), static_cast<GLenum>(_blend[1]),
                            static_cast<GLenum>(_blend[2]), static_cast<GLenum>(_blend[3]));
        glBlendEquationSeparate(static_cast<GLenum>(_blendEquation[0]), static_cast<GLenum>(_blendEquation[1]));
        // Unit 0 is still active here, so the texture returns to the unit it was read from; only
        // then does the caller's unit become active again.
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(_texture));
        glActiveTexture(static_cast<GLenum>(_activeTexture));
        glUseProgram(static_cast<GLuint>(_program));
        glViewport(_viewport[0], _viewport[1], _viewport[2], _viewport[3]);
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(_framebuffer));
    }
    SavedState(const SavedState&) = delete;
    SavedState& operator=(const SavedState&) = delete;

private:
    // _enabled uses the same indices as this list; both sizes must change together.
    const std::array<GLenum, 5> _caps{GL_BLEND, GL_SCISSOR_TEST, GL_DEPTH_TEST, GL_STENCIL_TEST, GL_CULL_FACE};
    std::array<GLboolean, 5> _enabled{};
    std::array<GLint, 2> _attributes;
    std::array<GLVertexAttribState, 2> _saved{};
    GLint _framebuffer = 0, _program = 0, _activeTexture = GL_TEXTURE0, _texture = 0, _arrayBuffer = 0;
    GLint _unpackAlignment = 4;
    GLint _viewport[4] = {0, 0, 0, 0};
    GLint _blend[4] = {GL_ONE, GL_ZERO, GL_ONE, GL_ZERO};
    GLint _blendEquation[2] = {GL_FUNC_ADD, GL_FUNC_ADD};
};

}  // namespace

// Builds the program on first need and reuses it afterwards. A failure is remembered as well, so
// it is logged once and not retried on each frame.
bool STSubviewCompositor::ensureProgram() {
    if (_program != 0) return true;
    if (_programFailed) return false;
    const GLuint vertex = compileShader(GL_VERTEX_SHADER, kVertexShader);
    const GLuint fragment = compileShader(GL_FRAGMENT_SHADER, kFragmentShader);
    GLuint program = 0;
    if (vertex != 0 && fragment != 0) {
        program = glCreateProgram();
        glAttachShader(program, vertex);
        glAttachShader(program, fragment);
        glLinkProgram(program);
        GLint linked = GL_FALSE;
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        if (linked != GL_TRUE) {
            glDeleteProgram(program);
            program = 0;
        }
    }
    // A shader attached to a program is only marked for deletion and goes with the program, so
    // this is right after success and failure alike.
    if (vertex != 0) glDeleteShader(vertex);
    if (fragment != 0) glDeleteShader(fragment);
    if (program == 0) {
        _programFailed = true;
        log("STEAGLView: the subview program failed to build; subviews are not drawn");
        return false;
    }
    _program = program;
    _positionLocation = glGetAttribLocation(program, "a_position");
    _texCoordLocation = glGetAttribLocation(program, "a_texCoord");
    _samplerLocation = glGetUniformLocation(program, "u_texture");
    _alphaLocation = glGetUniformLocation(program, "u_alpha");
    _opaqueLocation = glGetUniformLocation(program, "u_opaque");
    return true;
}

// Makes no GL call, so the context need not be current. Erasing the entry at once also means that
// a new subview at the same address starts with a fresh texture instead of inheriting this one.
void STSubviewCompositor::forget(STNativeSubview* subview) {
    auto it = _textures.find(subview);
    if (it == _textures.end()) return;
    _orphans.push_back(it->second.name);
    _textures.erase(it);
}

// Leaves the texture bound on the active unit, even when no pixels are sent, because draw()
// samples it straight afterwards. Expects unit 0 to be active, which SavedState sees to.
void STSubviewCompositor::upload(Texture& texture, const STNativeSubview::Picture& picture) {
    if (texture.name == 0) {
        glGenTextures(1, &texture.name);
        glBindTexture(GL_TEXTURE_2D, texture.name);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    } else {
        glBindTexture(GL_TEXTURE_2D, texture.name);
    }
    // Pixels that change under an unchanged serial are not seen; the serial is the only thing
    // compared.
    if (texture.serial == picture.serial) return;
    // RGBA rows are multiples of four bytes, so this alignment adds no padding: a width of 3 gives
    // rows of 12 bytes. The caller's own setting could make GL skip bytes between rows.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // A picture of the same size overwrites the existing storage; a new size allocates it again.
    if (texture.width == picture.width && texture.height == picture.height) {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, picture.width, picture.height, GL_RGBA, GL_UNSIGNED_BYTE,
                        picture.rgba);
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, picture.width, picture.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     picture.rgba);
        texture.width = picture.width;
        texture.height = picture.height;
    }
    texture.serial = picture.serial;
}

void STSubviewCompositor::draw(const std::vector<STNativeSubview*>& subviews, const Rect& bounds, GLuint framebuffer,
                               int width, int height) {
    // The empty overlay list also retires the textures of overlay windows shown by an earlier
    // draw.
    draw(subviews, {}, bounds, framebuffer, width, height);
}

void STSubviewCompositor::draw(const std::vector<STNativeSubview*>& subviews,
                               const std::vector<STOverlayWindows::Picture>& overlay, const Rect& bounds,
                               GLuint framebuffer, int width, int height) {
    // Overlay windows that went away leave their textures.
    for (const void* key : _overlayKeys) {
        // Overlay windows have no counterpart to forget(), so one that has gone is found by
        // comparing the last draw's keys with this one's.
        const bool shown = std::any_of(overlay.begin(), overlay.end(),
                                       [key](const STOverlayWindows::Picture& p) { return p.key == key; });
        auto it = _textures.find(key);
        if (!shown && it != _textures.end()) {
            _orphans.push_back(it->second.name);
            _textures.erase(it);
        }
    }
    _overlayKeys.clear();
    // Windows with zero alpha are listed too, so a window that is faded out keeps its texture for
    // when it returns.
    for (const STOverlayWindows::Picture& p : overlay) _overlayKeys.push_back(p.key);
    // This comes before the early returns below, so textures are freed even on a frame with
    // nothing to draw. The context is current here, as deletion requires.
    if (!_orphans.empty()) {
        glDeleteTextures(static_cast<GLsizei>(_orphans.size()), _orphans.data());
        _orphans.clear();
    }
    // The conversion to clip space divides by the bounds' size, so an empty view must stop here.
    if (width <= 0 || height <= 0 || bounds.size.width <= 0 || bounds.size.height <= 0) return;

    std::vector<Layer> layers;
    for (STNativeSubview* subview : subviews) {
        // Subviews are marked opaque, so the alpha in their pixels is ignored.
        Layer layer{subview, {}, 1.0f, true};
        if (subview->picture(bounds, layer.picture)) layers.push_back(layer);
    }
    for (const STOverlayWindows::Picture& p : overlay)
        if (p.alpha > 0.0f) layers.push_back(Layer{p.key, p.picture, std::min(p.alpha, 1.0f), false});
    // Drops layers that have no pixels or no area, so upload() is never given a null pointer or a
    // zero size.
    layers.erase(std::remove_if(layers.begin(), layers.end(),
                                [](const Layer& l) {
                                    const STNativeSubview::Picture& p = l.picture;
                                    return p.rgba == nullptr || p.width <= 0 || p.height <= 0 ||
                                           p.rect.size.width <= 0 || p.rect.size.height <= 0;
                                }),
                 layers.end());
    // Leaving before ensureProgram() means that the shaders are not built until there is a first
    // picture to show.
    if (layers.empty()) return;
    if (!ensureProgram()) return;
    // A vertex array object left bound would take in the attribute changes below. The
    // renderer unbinds its own after each pass, so this only guards against strangers.
    GLint vertexArray = 0;
    // Where GL doesn't know this query it leaves the value at 0, and drawing goes on.
    glGetIntegerv(kVertexArrayBinding, &vertexArray);
    if (vertexArray != 0) return;
    // Has to follow ensureProgram(), which fills in the locations, and come before the first state
    // change below.
    SavedState saved({_positionLocation, _texCoordLocation});
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, width, height);
    for (GLenum cap : {GL_SCISSOR_TEST, GL_DEPTH_TEST, GL_STENCIL_TEST, GL_CULL_FACE}) glDisable(cap);
    // Straight alpha over the frame; the frame's own alpha gathers coverage.
    glEnable(GL_BLEND);
    glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
    // Alpha has its own source factor of one, so it isn't multiplied by itself: 0.5 drawn over 0.5
    // gives 0.5 + 0.5 * 0.5 = 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(_program);
    glUniform1i(_samplerLocation, 0);
    // With no buffer bound, the attribute pointers below are read as client memory; with one bound
    // they would be taken as offsets into it.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glEnableVertexAttribArray(static_cast<GLuint>(_positionLocation));
    glEnableVertexAttribArray(static_cast<GLuint>(_texCoordLocation));

    for (const Layer& layer : layers) {
        const STNativeSubview::Picture& picture = layer.picture;
        // A key seen for the first time gets an empty entry here, whose zero name makes upload()
        // create the texture.
        upload(_textures[layer.key], picture);
        glUniform1f(_alphaLocation, layer.alpha);
        glUniform1f(_opaqueLocation, layer.opaque ? 1.0f : 0.0f);
        // View points (origin top left) to clip space (origin centre, y up).
        const auto clipX = [&](float x) { return (x - bounds.origin.x) / bounds.size.width * 2.0f - 1.0f; };
        // In bounds of 320 x 480 at the origin, the point (240, 120) becomes x = 0.75 * 2 - 1 =
        // 0.5 and y = 1 - 0.25 * 2 = 0.5.
        const auto clipY = [&](float y) { return 1.0f - (y - bounds.origin.y) / bounds.size.height * 2.0f; };
        const Rect& r = picture.rect;
        const float left = clipX(r.origin.x), right = clipX(r.origin.x + r.size.width);
        const float top = clipY(r.origin.y), bottom = clipY(r.origin.y + r.size.height);
        // Strip order is bottom left, bottom right, top left, top right; the texture coordinates
        // below must keep the same order.
        const GLfloat positions[] = {left, bottom, right, bottom, left, top, right, top};
        // Rows come top first, so texture row 0 is the top of the picture.
        const GLfloat texCoords[] = {0, 1, 1, 1, 0, 0, 1, 0};
        glVertexAttribPointer(static_cast<GLuint>(_positionLocation), 2, GL_FLOAT, GL_FALSE, 0, positions);
        glVertexAttribPointer(static_cast<GLuint>(_texCoordLocation), 2, GL_FLOAT, GL_FALSE, 0, texCoords);
        // The client arrays are read during this call, so they need to live only for this pass of
        // the loop.
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }
}

}  // namespace stage
