// Subview compositing: see STSubviewCompositor.h for what this part of the view covers.
#include "stage/platform/linux/STSubviewCompositor.h"

#include "stage/foundation/Log.h"

#include <array>

namespace stage {

namespace {

// GL_VERTEX_ARRAY_BINDING_OES: the bound vertex array object, where there are any.
constexpr GLenum kVertexArrayBinding = 0x85B5;

const char* const kVertexShader = R"(
attribute vec2 a_position;
attribute vec2 a_texCoord;
varying vec2 v_texCoord;
void main() {
    gl_Position = vec4(a_position, 0.0, 1.0);
    v_texCoord = a_texCoord;
}
)";

const char* const kFragmentShader = R"(
precision mediump float;
varying vec2 v_texCoord;
uniform sampler2D u_texture;
void main() {
    gl_FragColor = vec4(texture2D(u_texture, v_texCoord).rgb, 1.0);
}
)";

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
    explicit SavedState(std::array<GLint, 2> attributes) : _attributes(attributes) {
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &_framebuffer);
        glGetIntegerv(GL_VIEWPORT, _viewport);
        glGetIntegerv(GL_CURRENT_PROGRAM, &_program);
        glGetIntegerv(GL_ACTIVE_TEXTURE, &_activeTexture);
        glActiveTexture(GL_TEXTURE0);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &_texture);
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &_arrayBuffer);
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &_unpackAlignment);
        for (size_t i = 0; i < _caps.size(); ++i) _enabled[i] = glIsEnabled(_caps[i]);
        for (size_t i = 0; i < _attributes.size(); ++i) {
            Attribute& a = _saved[i];
            const GLuint index = static_cast<GLuint>(_attributes[i]);
            glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &a.enabled);
            glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_SIZE, &a.size);
            glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_TYPE, &a.type);
            glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED, &a.normalized);
            glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &a.stride);
            glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &a.buffer);
            glGetVertexAttribPointerv(index, GL_VERTEX_ATTRIB_ARRAY_POINTER, &a.pointer);
        }
    }
    ~SavedState() {
        for (size_t i = 0; i < _attributes.size(); ++i) {
            const Attribute& a = _saved[i];
            const GLuint index = static_cast<GLuint>(_attributes[i]);
            glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(a.buffer));
            glVertexAttribPointer(index, a.size, static_cast<GLenum>(a.type), static_cast<GLboolean>(a.normalized),
                                  a.stride, a.pointer);
            if (a.enabled)
                glEnableVertexAttribArray(index);
            else
                glDisableVertexAttribArray(index);
        }
        glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(_arrayBuffer));
        for (size_t i = 0; i < _caps.size(); ++i) {
            if (_enabled[i])
                glEnable(_caps[i]);
            else
                glDisable(_caps[i]);
        }
        glPixelStorei(GL_UNPACK_ALIGNMENT, _unpackAlignment);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(_texture));
        glActiveTexture(static_cast<GLenum>(_activeTexture));
        glUseProgram(static_cast<GLuint>(_program));
        glViewport(_viewport[0], _viewport[1], _viewport[2], _viewport[3]);
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(_framebuffer));
    }
    SavedState(const SavedState&) = delete;
    SavedState& operator=(const SavedState&) = delete;

private:
    struct Attribute {
        GLint enabled = 0, size = 4, type = GL_FLOAT, normalized = 0, stride = 0, buffer = 0;
        void* pointer = nullptr;
    };
    const std::array<GLenum, 5> _caps{GL_BLEND, GL_SCISSOR_TEST, GL_DEPTH_TEST, GL_STENCIL_TEST, GL_CULL_FACE};
    std::array<GLboolean, 5> _enabled{};
    std::array<GLint, 2> _attributes;
    std::array<Attribute, 2> _saved{};
    GLint _framebuffer = 0, _program = 0, _activeTexture = GL_TEXTURE0, _texture = 0, _arrayBuffer = 0;
    GLint _unpackAlignment = 4;
    GLint _viewport[4] = {0, 0, 0, 0};
};

}  // namespace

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
    return true;
}

void STSubviewCompositor::forget(STNativeSubview* subview) {
    auto it = _textures.find(subview);
    if (it == _textures.end()) return;
    _orphans.push_back(it->second.name);
    _textures.erase(it);
}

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
    if (texture.serial == picture.serial) return;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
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
    if (!_orphans.empty()) {
        glDeleteTextures(static_cast<GLsizei>(_orphans.size()), _orphans.data());
        _orphans.clear();
    }
    if (width <= 0 || height <= 0 || bounds.size.width <= 0 || bounds.size.height <= 0) return;
    if (!ensureProgram()) return;
    // A vertex array object left bound would take in the attribute changes below. The
    // renderer unbinds its own after each pass, so this only guards against strangers.
    GLint vertexArray = 0;
    glGetIntegerv(kVertexArrayBinding, &vertexArray);
    if (vertexArray != 0) return;
    SavedState saved({_positionLocation, _texCoordLocation});
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, width, height);
    for (GLenum cap : {GL_BLEND, GL_SCISSOR_TEST, GL_DEPTH_TEST, GL_STENCIL_TEST, GL_CULL_FACE}) glDisable(cap);
    glUseProgram(_program);
    glUniform1i(_samplerLocation, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glEnableVertexAttribArray(static_cast<GLuint>(_positionLocation));
    glEnableVertexAttribArray(static_cast<GLuint>(_texCoordLocation));

    for (STNativeSubview* subview : subviews) {
        STNativeSubview::Picture picture;
        if (!subview->picture(bounds, picture) || picture.rgba == nullptr || picture.width <= 0 ||
            picture.height <= 0 || picture.rect.size.width <= 0 || picture.rect.size.height <= 0)
            continue;
        upload(_textures[subview], picture);
        // View points (origin top left) to clip space (origin centre, y up).
        const auto clipX = [&](float x) { return (x - bounds.origin.x) / bounds.size.width * 2.0f - 1.0f; };
        const auto clipY = [&](float y) { return 1.0f - (y - bounds.origin.y) / bounds.size.height * 2.0f; };
        const Rect& r = picture.rect;
        const float left = clipX(r.origin.x), right = clipX(r.origin.x + r.size.width);
        const float top = clipY(r.origin.y), bottom = clipY(r.origin.y + r.size.height);
        const GLfloat positions[] = {left, bottom, right, bottom, left, top, right, top};
        // Rows come top first, so texture row 0 is the top of the picture.
        const GLfloat texCoords[] = {0, 1, 1, 1, 0, 0, 1, 0};
        glVertexAttribPointer(static_cast<GLuint>(_positionLocation), 2, GL_FLOAT, GL_FALSE, 0, positions);
        glVertexAttribPointer(static_cast<GLuint>(_texCoordLocation), 2, GL_FLOAT, GL_FALSE, 0, texCoords);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }
}

}  // namespace stage
