/*
 * Bridges the GL view's overlay hooks to the window server and the kit's run loop. Touches and
 * text are passed on, and the server's answer goes back as the result, telling the GL view whether
 * the kit took the input. Each frame's layers become raw pixel descriptions, with shown_ keeping
 * their bitmaps alive.
 */
#include "ComPlatfrom/kit/GLViewOverlay.h"

#include "ComPlatfrom/kit/Bitmap.h"
#include "ComPlatfrom/kit/MainLoop.h"
#include "ComPlatfrom/kit/WindowServer.h"

namespace stage::account {

void GLViewOverlay::install() {
    // Static, because the GL view keeps the bare pointer after this returns.
    static GLViewOverlay overlay;
    if (STEAGLView::overlayWindows() != &overlay) STEAGLView::setOverlayWindows(&overlay);
}

bool GLViewOverlay::overlayTouch(Phase phase, intptr_t id, float x, float y) {
    WindowServer& server = WindowServer::shared();
    const Point point(x, y);
    switch (phase) {
    case Phase::Began: return server.touchBegan(id, point);
    case Phase::Moved: return server.touchMoved(id, point);
    case Phase::Ended: return server.touchEnded(id, point);
    // Any phase other than the three above is treated as a cancellation.
    default: return server.touchCancelled(id, point);
    }
}

bool GLViewOverlay::overlayWantsText() { return WindowServer::shared().firstResponder() != nullptr; }

bool GLViewOverlay::overlayInsertText(const std::string& text) { return WindowServer::shared().insertText(text); }

bool GLViewOverlay::overlayCommitText(const std::string& text) { return WindowServer::shared().commitText(text); }

bool GLViewOverlay::overlayDeleteBackward() { return WindowServer::shared().deleteBackward(); }

void GLViewOverlay::overlayPictures(const stage::Rect& viewBounds, float pixelsPerPoint, std::vector<Picture>& out) {
    (void)viewBounds;
    // Releases the bitmaps of the previous call, so pixel pointers handed out then must no longer
    // be used.
    shown_.clear();
    for (const WindowServer::Layer& layer : WindowServer::shared().layers(pixelsPerPoint > 0 ? pixelsPerPoint : 1)) {
        Picture p;
        p.key = layer.window;
        // A bare pointer into the bitmap's pixels; the push into shown_ below keeps it valid until
        // the next call.
        p.picture.rgba = layer.picture->rgba().data();
        p.picture.width = layer.picture->pixelWidth();
        p.picture.height = layer.picture->pixelHeight();
        p.picture.serial = layer.serial;
        p.picture.rect = stage::Rect(static_cast<float>(layer.rect.origin.x), static_cast<float>(layer.rect.origin.y),
                                     static_cast<float>(layer.rect.size.width),
                                     static_cast<float>(layer.rect.size.height));
        p.alpha = static_cast<float>(layer.alpha);
        shown_.push_back(layer.picture);
        out.push_back(p);
    }
}

void GLViewOverlay::overlayFrame() { MainLoop::main().runPending(); }

}  // namespace stage::account
