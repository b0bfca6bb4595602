/*
 * Holds the counted reference to the drawing view and forwards buffer swaps, keyboard focus and
 * scale queries to it. Creation by name runs down one chain: full screen becomes a rectangle, the
 * rectangle becomes an STEAGLView, and initWithEAGLView() takes the reference and sets the frame
 * size. The full-screen size is read from shared bounds at that moment, so setMainScreenBounds()
 * has to come before create() to have an effect.
 */
#include "stage/platform/GLView.h"

#include "stage/foundation/Macros.h"
#include "stage/platform/linux/STDirectorCaller.h"
#include "stage/platform/linux/STEAGLView.h"

namespace stage {

namespace {
Rect g_mainScreenBounds(0, 0, 960, 640);
}

void GLView::setMainScreenBounds(const Rect& bounds) {
    g_mainScreenBounds = bounds;
}

const Rect& GLView::getMainScreenBounds() {
    return g_mainScreenBounds;
}

GLView::GLView() = default;

GLView::~GLView() {
    STAGE_SAFE_RELEASE(_eaglview);
}

GLView* GLView::createWithEAGLView(STEAGLView* eaglView) {
    auto* view = new GLView;
    if (!view->initWithEAGLView(eaglView)) {
        delete view;
        return nullptr;
    }
    // Handed to the autorelease pool only once initialisation worked, so a caller that wants to
    // keep the view must retain it; the failure path above can still delete directly.
    view->autorelease();
    return view;
}

GLView* GLView::create(const std::string& viewName) {
    return createWithFullScreen(viewName);
}

GLView* GLView::createWithFullScreen(const std::string& viewName) {
    auto* view = new GLView;
    if (!view->initWithFullScreen(viewName)) {
        delete view;
        return nullptr;
    }
    view->autorelease();
    return view;
}

GLView* GLView::createWithRect(const std::string& viewName, Rect rect, float frameZoomFactor) {
    auto* view = new GLView;
    if (!view->initWithRect(viewName, rect, frameZoomFactor)) {
        delete view;
        return nullptr;
    }
    view->autorelease();
    return view;
}

bool GLView::initWithEAGLView(STEAGLView* eaglView) {
    if (!eaglView) return false;
    // Retained before the old view is released, so passing the view already held does not drop its
    // last reference.
    eaglView->retain();
    STAGE_SAFE_RELEASE(_eaglview);
    _eaglview = eaglView;
    setFrameSize(static_cast<float>(eaglView->getWidth()), static_cast<float>(eaglView->getHeight()));
    return true;
}

bool GLView::initWithRect(const std::string& viewName, Rect rect, float frameZoomFactor) {
    (void)viewName;
    (void)frameZoomFactor;
    STEAGLView* eaglView = STEAGLView::viewWithFrame(rect, STEAGLView::kEAGLColorFormatRGB565,
                                                     STEAGLView::kDepth24Stencil8, false, nullptr, false, 0);
    // The phone would stop in its assertion handler here; the host falls back instead.
    if (!eaglView) return false;
    return initWithEAGLView(eaglView);
}

bool GLView::initWithFullScreen(const std::string& viewName) {
    return initWithRect(viewName, g_mainScreenBounds, 1.0f);
}

bool GLView::isOpenGLReady() {
    return _eaglview != nullptr;
}

// The release at the end may destroy this object, so nothing may touch a member after it. The view
// pointer is nulled first, which keeps the destructor from releasing it twice.
void GLView::end() {
    STDirectorCaller::destroy();
    STAGE_SAFE_RELEASE_NULL(_eaglview);
    // The director forgets its view after ending it; the view gives up that reference here.
    release();
}

void GLView::swapBuffers() {
    if (_eaglview) _eaglview->swapBuffers();
}

void GLView::setIMEKeyboardState(bool open) {
    if (!_eaglview) return;
    if (open)
        _eaglview->becomeFirstResponder();
    else
        _eaglview->resignFirstResponder();
}

float GLView::getContentScaleFactor() const {
    return _eaglview ? _eaglview->contentScaleFactor() : 1.0f;
}

}  // namespace stage
