#pragma once

// The GL view of this platform: the view protocol over the platform view (STEAGLView),
// which owns the GL surface and delivers touches and keyboard text.

#include "stage/foundation/Ref.h"
#include "stage/platform/GLViewProtocol.h"

#include <string>

namespace stage {

class STEAGLView;

class GLView : public Ref, public GLViewProtocol {
public:
    // Wraps the view; frame and design sizes become its size in pixels. Autoreleased.
    static GLView* createWithEAGLView(STEAGLView* eaglView);
    // A view covering the main screen; null when no surface can be made.
    static GLView* create(const std::string& viewName);
    static GLView* createWithFullScreen(const std::string& viewName);
    // A view with that frame in points; the zoom factor is not used.
    static GLView* createWithRect(const std::string& viewName, Rect rect, float frameZoomFactor = 1.0f);

    // The main screen's bounds in points (the window size the host chose).
    static void setMainScreenBounds(const Rect& bounds);
    static const Rect& getMainScreenBounds();

    ~GLView() override;

    bool initWithEAGLView(STEAGLView* eaglView);
    bool initWithRect(const std::string& viewName, Rect rect, float frameZoomFactor);
    bool initWithFullScreen(const std::string& viewName);

    bool isOpenGLReady() override;
    // Destroys the frame clock, lets the platform view go and gives up the director's
    // reference to this view (the director forgets it without a release).
    void end() override;
    void swapBuffers() override;
    void setIMEKeyboardState(bool open) override;

    float getContentScaleFactor() const;
    // The platform view, or null after end().
    STEAGLView* getEAGLView() const { return _eaglview; }

protected:
    GLView();

    STEAGLView* _eaglview = nullptr;
};

}  // namespace stage
