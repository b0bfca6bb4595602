#pragma once

// The engine's window onto the screen: the frame size in pixels, the design resolution
// mapped onto it by one of the fitting policies, viewport and scissor rectangles in design
// points, and the turning of raw platform touches into engine touches and touch events.

#include "stage/foundation/math/Geometry.h"
#include "stage/foundation/math/Vec2.h"

#include <cstdint>
#include <string>

namespace stage {

enum class ResolutionPolicy {
    // Each axis has its own scale; the design area fills the frame.
    EXACT_FIT = 0,
    // One scale, the larger; the design area may overflow the frame on one axis.
    NO_BORDER = 1,
    // One scale, the smaller; the design area may leave bars on one axis.
    SHOW_ALL = 2,
    // The height scale for both axes; the design width follows the frame.
    FIXED_HEIGHT = 3,
    // The width scale for both axes; the design height follows the frame.
    FIXED_WIDTH = 4,
    UNKNOWN = 5,
};

class GLViewProtocol {
public:
    GLViewProtocol() = default;
    virtual ~GLViewProtocol();

    // Releases the surface. The director calls it when it is purged and then forgets the
    // view without releasing it: ending gives up the director's reference.
    virtual void end() = 0;
    virtual bool isOpenGLReady() = 0;
    // Presents the frame just drawn.
    virtual void swapBuffers() = 0;
    // Shows (true) or hides the keyboard.
    virtual void setIMEKeyboardState(bool open) = 0;
    // Input arrives through the platform view, so there is nothing to poll.
    virtual void pollInputEvents();

    // The drawable size in pixels.
    virtual const Size& getFrameSize() const;
    // Sets the frame size and the design resolution size both; the scales stay.
    virtual void setFrameSize(float width, float height);

    // What the game can see, in design points: the design area clipped by the frame.
    virtual Size getVisibleSize() const;
    virtual Vec2 getVisibleOrigin() const;
    virtual Rect getVisibleRect() const;

    // Ignored when either side is 0.
    virtual void setDesignResolutionSize(float width, float height, ResolutionPolicy resolutionPolicy);
    // The size, in design points, of the area the game lays out.
    virtual const Size& getDesignResolutionSize() const;

    // GL viewport and scissor box for a rectangle in design points.
    virtual void setViewPortInPoints(float x, float y, float width, float height);
    virtual void setScissorInPoints(float x, float y, float width, float height);
    virtual bool isScissorEnabled();
    // The GL scissor box in design points.
    virtual Rect getScissorRect();

    virtual void setViewName(const std::string& viewname);
    const std::string& getViewName() const;

    // Platform touches: `num` entries of ids and points in frame pixels, origin top left.
    // At most five touches live at once; a touch that begins while all are taken is
    // ignored for its whole life.
    virtual void handleTouchesBegin(int num, intptr_t ids[], float xs[], float ys[]);
    virtual void handleTouchesMove(int num, intptr_t ids[], float xs[], float ys[]);
    virtual void handleTouchesEnd(int num, intptr_t ids[], float xs[], float ys[]);
    virtual void handleTouchesCancel(int num, intptr_t ids[], float xs[], float ys[]);

    // The pixel rectangle the design area is mapped into; may start below 0.
    const Rect& getViewPortRect() const;
    // Pixels per design point.
    float getScaleX() const;
    float getScaleY() const;
    ResolutionPolicy getResolutionPolicy() const { return _resolutionPolicy; }

protected:
    void updateDesignResolutionSize();
    void handleTouchesOfEndOrCancel(int eventCode, int num, intptr_t ids[], float xs[], float ys[]);

    Size _screenSize;
    Size _designResolutionSize;
    Rect _viewPortRect;
    std::string _viewName;
    float _scaleX = 1.0f;
    float _scaleY = 1.0f;
    ResolutionPolicy _resolutionPolicy = ResolutionPolicy::UNKNOWN;
};

}  // namespace stage
