#pragma once

// First slice of the view onto the screen: only what the director reads (the frame and
// design sizes, the visible area, input polling, presenting and ending). Everything is
// inline or virtual so the director can hold a view before the platform builds its own;
// design-resolution policies, viewports and touches grow from this one.

#include "stage/foundation/math/Geometry.h"
#include "stage/foundation/math/Vec2.h"

namespace stage {

class GLViewProtocol {
public:
    virtual ~GLViewProtocol() = default;

    // Releases the surface. The director calls it when it is purged and then forgets the
    // view without releasing it: ending gives up the director's reference.
    virtual void end() = 0;
    virtual bool isOpenGLReady() = 0;
    // Presents the frame just drawn.
    virtual void swapBuffers() = 0;
    virtual void setIMEKeyboardState(bool open) = 0;
    // Input arrives through the platform view, so there is nothing to poll.
    virtual void pollInputEvents() {}

    // The drawable size in pixels.
    virtual const Size& getFrameSize() const { return _screenSize; }
    // Sets the frame size and the design resolution size both.
    virtual void setFrameSize(float width, float height) {
        _screenSize = Size(width, height);
        _designResolutionSize = _screenSize;
    }
    virtual Size getVisibleSize() const { return _designResolutionSize; }
    virtual Vec2 getVisibleOrigin() const { return Vec2(0, 0); }
    // The size, in design points, of the area the game lays out.
    virtual const Size& getDesignResolutionSize() const { return _designResolutionSize; }
    // The GL viewport for a rectangle in design points.
    virtual void setViewPortInPoints(float x, float y, float w, float h) {
        (void)x;
        (void)y;
        (void)w;
        (void)h;
    }

protected:
    Size _screenSize;
    Size _designResolutionSize;
};

}  // namespace stage
