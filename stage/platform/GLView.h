#pragma once

// First slice of the platform's GL view: a counted object with the view protocol. The
// platform surface that implements end, isOpenGLReady, swapBuffers and
// setIMEKeyboardState grows from this one.

#include "stage/foundation/Ref.h"
#include "stage/platform/GLViewProtocol.h"

namespace stage {

class GLView : public Ref, public GLViewProtocol {
public:
    ~GLView() override = default;

protected:
    GLView() = default;
};

}  // namespace stage
