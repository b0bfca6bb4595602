/*
 * Ties a window's level, key state and visibility to the shared WindowServer and caches the drawn
 * picture of its content. The server sets visible_ and the show order itself, while the window
 * decides when its picture is stale.
 */
#include "ComPlatfrom/kit/Window.h"

#include "ComPlatfrom/kit/Controller.h"
#include "ComPlatfrom/kit/MainLoop.h"
#include "ComPlatfrom/kit/WindowServer.h"

namespace stage::account {

std::shared_ptr<Window> Window::create(const Rect& frame) { return std::shared_ptr<Window>(new Window(frame)); }

Window::~Window() = default;

void Window::setWindowLevel(int level) {
    level_ = level;
    if (visible_) WindowServer::shared().reorder();
}

void Window::setRootViewController(const std::shared_ptr<Controller>& controller) {
    // Only a loaded view still sitting directly in this window is detached; one that has moved
    // elsewhere stays where it is.
    if (root_ && root_->isViewLoaded() && root_->view()->superview().get() == this) root_->view()->removeFromSuperview();
    root_ = controller;
    if (!root_) return;
    std::shared_ptr<View> view = root_->view();
    view->setFrame(Rect(0, 0, bounds().size.width, bounds().size.height));
    addSubview(view);
}

void Window::makeKeyAndVisible() {
    WindowServer::shared().show(std::static_pointer_cast<Window>(shared_from_this()), true);
    if (root_) {
        // Held weakly, so a controller released before the loop turns gets no viewDidAppear.
        std::weak_ptr<Controller> weak = root_;
        MainLoop::main().post([weak]() {
            if (auto controller = weak.lock()) controller->viewDidAppear();
        });
    }
}

void Window::resignKeyWindow() { WindowServer::shared().resignKey(this); }

bool Window::isKeyWindow() const { return WindowServer::shared().keyWindow().get() == this; }

void Window::removeFromSuperview() {
    WindowServer::shared().hide(this);
    View::removeFromSuperview();
}

bool Window::needsRender() const {
    if (dirty_ || !picture_) return true;
    // Only subviews are asked: an animation of the window itself is applied when compositing and
    // needs no new drawing.
    for (const auto& sub : subviews())
        if (sub->treeHasAnimations()) return true;
    return false;
}

std::shared_ptr<Bitmap> Window::picture(double scale) {
    if (!needsRender() && pictureScale_ == scale) return picture_;
    // Cleared before drawing, so a change marked while the picture is being drawn still causes
    // another drawing next time.
    dirty_ = false;
    pictureScale_ = scale;
    picture_ = renderToBitmap(scale, false);
    ++renderCount_;
    return picture_;
}

}  // namespace stage::account
