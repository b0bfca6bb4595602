#pragma once

#include "stage/foundation/Ref.h"

#include <GLES2/gl2.h>

namespace stage {

class Texture2D;

// Redirects drawing into a texture through a framebuffer object of its own, and back to
// the framebuffer that was bound before. Main thread, GL context current.
class Grabber : public Ref {
public:
    Grabber();
    ~Grabber() override;
    Grabber(const Grabber&) = delete;
    Grabber& operator=(const Grabber&) = delete;

    // Attaches level 0 of `texture` as the framebuffer's colour; the binding is kept.
    void grab(Texture2D* texture);
    // Binds the framebuffer and clears it to transparent black (colour and depth).
    void beforeRender(Texture2D* texture);
    // Binds the framebuffer of before beforeRender and restores the clear colour.
    void afterRender(Texture2D* texture);

    GLuint getFramebuffer() const { return _FBO; }

protected:
    GLuint _FBO = 0;
    GLint _oldFBO = 0;
    GLfloat _oldClearColor[4] = {0, 0, 0, 0};
};

}  // namespace stage
