/*
 * Reads an atlas page back by drawing it. OpenGL ES 2 has no call to fetch a texture's pixels, so
 * the page is drawn over a framebuffer of the same size and read from there. A current GL context
 * is required, and the temporary GL objects are deleted before returning.
 */
#include "TextTestSupport.h"

#include "stage/renderer/GLStateCache.h"

#include <GLES2/gl2.h>

namespace stage::test {

namespace {

GLuint compile(GLenum type, const char* source) {
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

}  // namespace

// A bytesPerPixel of 1 selects alpha alone; any other value takes the two-byte path.
std::vector<unsigned char> readBackPage(Texture2D* texture, int width, int height, int bytesPerPixel) {
    // Draw the page 1:1 into an RGBA framebuffer of its size: alpha pages land in the
    // alpha channel, luminance-alpha pages in red and alpha.
    GLuint target = 0;
    GLuint framebuffer = 0;
    glGenTextures(1, &target);
    glBindTexture(GL_TEXTURE_2D, target);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);

    const char* vs =
        "attribute vec2 a_pos;\nvarying vec2 v_uv;\n"
        "void main() { v_uv = a_pos * 0.5 + 0.5; gl_Position = vec4(a_pos, 0.0, 1.0); }\n";
    const char* fs =
        "precision mediump float;\nvarying vec2 v_uv;\nuniform sampler2D u_page;\n"
        "void main() { gl_FragColor = texture2D(u_page, v_uv); }\n";
    GLuint program = glCreateProgram();
    GLuint v = compile(GL_VERTEX_SHADER, vs);
    GLuint f = compile(GL_FRAGMENT_SHADER, fs);
    glAttachShader(program, v);
    glAttachShader(program, f);
    // An attribute binding takes effect at link time, so this must come before glLinkProgram.
    glBindAttribLocation(program, 0, "a_pos");
    glLinkProgram(program);
    glUseProgram(program);
    glUniform1i(glGetUniformLocation(program, "u_page"), 0);

    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture->getName());
    // Nearest filtering keeps texel values exact, with no mixing of neighbours.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // Blending would scale or mix the values being copied.
    glDisable(GL_BLEND);
    glViewport(0, 0, width, height);
    const GLfloat corners[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    // With no buffer bound, the attribute pointer below is read as a client memory address.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, corners);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);

    std::vector<unsigned char> rgba(static_cast<size_t>(width * height * 4));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteTextures(1, &target);
    glDeleteProgram(program);
    glDeleteShader(v);
    glDeleteShader(f);
    // Replaces the nearest filtering set above, which would otherwise stay on the caller's
    // texture.
    texture->setAntiAliasTexParameters();
    // The raw GL calls above went round the state cache, so its records may no longer match the
    // context.
    GL::invalidateStateCache();

    // Framebuffer row r holds texture row r, which is page row r (pages are uploaded top
    // row first).
    std::vector<unsigned char> page(static_cast<size_t>(width * height * bytesPerPixel));
    for (size_t i = 0; i < static_cast<size_t>(width * height); ++i) {
        if (bytesPerPixel == 1) {
            page[i] = rgba[i * 4 + 3];
        } else {
            // Pixel i fills bytes 2i and 2i + 1: luminance from red, then alpha.
            page[i * 2] = rgba[i * 4];
            page[i * 2 + 1] = rgba[i * 4 + 3];
        }
    }
    return page;
}

}  // namespace stage::test
