/*
 * Keeps the visible windows sorted lowest first and uses that order for both input and drawing:
 * touches search it from the top, layers are composited from the bottom. A touch is bound to a
 * view when it begins, and its later events follow that view by touch id. Keyboard text goes to
 * the first responder if it is a TextField. Windows are owned here while shown; the key window,
 * the responder and touch targets are held weakly, so each may vanish between calls.
 */
#include "ComPlatfrom/kit/WindowServer.h"

#include "ComPlatfrom/PlatformNotificationCenter.h"
#include "ComPlatfrom/kit/Bitmap.h"
#include "ComPlatfrom/kit/Canvas.h"
#include "ComPlatfrom/kit/Environment.h"
#include "ComPlatfrom/kit/GLViewOverlay.h"
#include "ComPlatfrom/kit/GestureRecognizer.h"
#include "ComPlatfrom/kit/MainLoop.h"
#include "ComPlatfrom/kit/TextField.h"
#include "ComPlatfrom/kit/Window.h"

#include "ComPlatfrom/kit/CairoLibrary.h"

#include <algorithm>
#include <cmath>

namespace stage::account {

const char* const kKeyboardDidShowNotification = "KeyboardDidShowNotification";
const char* const kKeyboardWillHideNotification = "KeyboardWillHideNotification";

namespace {

// The views whose recognisers see a touch on `hit`: the view and its ancestors.
std::vector<std::shared_ptr<GestureRecognizer>> recognizersFor(const std::shared_ptr<View>& hit) {
    // The list runs from the hit view outwards and holds its own references, so a recogniser's
    // handler may change the view tree while the caller is looping.
    std::vector<std::shared_ptr<GestureRecognizer>> out;
    for (std::shared_ptr<View> v = hit; v; v = v->superview())
        for (const auto& r : v->gestureRecognizers()) out.push_back(r);
    return out;
}

}  // namespace

WindowServer& WindowServer::shared() {
    static WindowServer server;
    return server;
}

std::vector<std::shared_ptr<Window>> WindowServer::windows() const { return windows_; }

void WindowServer::reorder() {
    // Level decides first, then the order of showing: a window of level 2000 shown first still
    // sorts after, and so lies above, a level 0 window shown later.
    std::stable_sort(windows_.begin(), windows_.end(), [](const auto& a, const auto& b) {
        if (a->windowLevel() != b->windowLevel()) return a->windowLevel() < b->windowLevel();
        return a->showOrder() < b->showOrder();
    });
}

void WindowServer::show(const std::shared_ptr<Window>& window, bool makeKey) {
    if (!window) return;
    GLViewOverlay::install();
    // A window already on screen keeps its show order, so showing it again can make it key but
    // does not raise it within its level. Hiding it first and then showing it does.
    if (std::find(windows_.begin(), windows_.end(), window) == windows_.end()) {
        window->showOrder_ = ++showCounter_;
        windows_.push_back(window);
        window->markDirty();
    }
    window->visible_ = true;
    if (makeKey) key_ = window;
    reorder();
}

void WindowServer::hide(const Window* window) {
    auto it = std::find_if(windows_.begin(), windows_.end(), [window](const auto& w) { return w.get() == window; });
    if (it == windows_.end()) return;
    // The list may hold the last reference, and the window is still needed below to find a
    // responder inside it.
    std::shared_ptr<Window> keep = *it;
    keep->visible_ = false;
    windows_.erase(it);
    // The map is keyed by address, so an entry left behind could be taken for that of a later
    // window created at the same place.
    serials_.erase(window);
    if (key_.lock().get() == window) key_.reset();
    if (auto responder = firstResponder_.lock())
        if (responder->isDescendantOf(window)) {
            // A text field leaves through its own resign method; another kind of view is just
            // cleared, with no keyboard notification from here.
            if (auto* field = dynamic_cast<TextField*>(responder.get()))
                field->resignFirstResponder();
            else
                firstResponder_.reset();
        }
}

void WindowServer::resignKey(const Window* window) {
    if (key_.lock().get() == window) key_.reset();
}

std::shared_ptr<Window> WindowServer::windowAt(Point point) const {
    for (auto it = windows_.rbegin(); it != windows_.rend(); ++it) {
        const std::shared_ptr<Window>& w = *it;
        // Windows skipped here let the touch fall through to the next lower one, as does a nearly
        // transparent window with alpha below 0.01.
        if (!w->isVisible() || w->isHidden() || !w->isUserInteractionEnabled() || w->alpha() < 0.01) continue;
        if (w->frame().contains(point)) return w;
    }
    return nullptr;
}

bool WindowServer::takesTouchAt(Point point) const { return windowAt(point) != nullptr; }

bool WindowServer::touchBegan(intptr_t id, Point point) {
    std::shared_ptr<Window> window = windowAt(point);
    if (!window) return false;
    std::shared_ptr<View> hit = window->hitTest(window->convertPointFrom(point, nullptr));
    // Recorded even when no view was hit: the window has taken the touch, so its moves and end
    // must be reported as consumed too.
    touches_[id] = TouchTarget{window, hit};
    if (hit) {
        for (const auto& r : recognizersFor(hit)) r->touchBegan(id, point);
        hit->touchBegan(id, hit->convertPointFrom(point, nullptr));
    }
    return true;
}

bool WindowServer::touchMoved(intptr_t id, Point point) {
    auto it = touches_.find(id);
    if (it == touches_.end()) return false;
    // Moves go to the view where the touch began, even after the point has left it. If that view
    // is gone, the touch is still consumed.
    if (std::shared_ptr<View> hit = it->second.view.lock()) {
        for (const auto& r : recognizersFor(hit)) r->touchMoved(id, point);
        hit->touchMoved(id, hit->convertPointFrom(point, nullptr));
    }
    return true;
}

bool WindowServer::touchEnded(intptr_t id, Point point) {
    auto it = touches_.find(id);
    if (it == touches_.end()) return false;
    std::shared_ptr<View> hit = it->second.view.lock();
    // Forgotten before the handlers run, so they may start a new touch with the same id or reset
    // the server; hit keeps the view alive meanwhile.
    touches_.erase(it);
    if (hit) {
        for (const auto& r : recognizersFor(hit)) r->touchEnded(id, point);
        hit->touchEnded(id, hit->convertPointFrom(point, nullptr));
    }
    return true;
}

bool WindowServer::touchCancelled(intptr_t id, Point point) {
    (void)point;
    auto it = touches_.find(id);
    if (it == touches_.end()) return false;
    std::shared_ptr<View> hit = it->second.view.lock();
    touches_.erase(it);
    if (hit) {
        for (const auto& r : recognizersFor(hit)) r->touchCancelled(id);
        hit->touchCancelled(id);
    }
    return true;
}

bool WindowServer::tap(Point point) {
    // An id no platform touch uses.
    constexpr intptr_t kTapTouchId = -1000;
    if (!touchBegan(kTapTouchId, point)) return false;
    touchEnded(kTapTouchId, point);
    // True even if a handler of the beginning cleared the touch: the window did take it.
    return true;
}

void WindowServer::setFirstResponder(const std::shared_ptr<View>& view) {
    std::shared_ptr<View> old = firstResponder_.lock();
    // Focusing the same view again must not announce the keyboard twice.
    if (old == view) return;
    // A focus moving to another field keeps the keyboard up, as on the phone: the new
    // responder is in place before the old field resigns, so no will-hide is posted.
    if (view) firstResponder_ = view;
    if (old)
        if (auto* field = dynamic_cast<TextField*>(old.get())) field->resignFirstResponder();
    // Matters when view is null: the old responder was left in place above so that its resignation
    // could still match and post the hide notification, and is cleared here at the latest.
    firstResponder_ = view;
    if (view) postKeyboard(true);
}

void WindowServer::resignFirstResponder(const View* view) {
    // A view that is no longer the first responder changes nothing here. setFirstResponder relies
    // on this when focus moves between fields.
    if (firstResponder_.lock().get() != view) return;
    firstResponder_.reset();
    postKeyboard(false);
}

void WindowServer::postKeyboard(bool show) {
    const Size screen = Environment::shared().screenSize();
    const double k = keyboardHeight_;
    BridgeValue info = BridgeValue::dictionary();
    info.set("x", BridgeValue::ofFloat(0));
    // The keyboard sits at the bottom edge: a screen 800 high with a keyboard of 300 gives y 500;
    // with the default height of 0, y is 800.
    info.set("y", BridgeValue::ofFloat(static_cast<float>(screen.height - k)));
    info.set("width", BridgeValue::ofFloat(static_cast<float>(screen.width)));
    info.set("height", BridgeValue::ofFloat(static_cast<float>(k)));
    const std::string name = show ? kKeyboardDidShowNotification : kKeyboardWillHideNotification;
    if (show) {
        // The keyboard has shown once the loop turns, as on the phone.
        MainLoop::main().post([name, info]() { PlatformNotificationCenter::defaultCenter().post(name, info); });
    } else {
        PlatformNotificationCenter::defaultCenter().post(name, info);
    }
}

bool WindowServer::insertText(const std::string& text) {
    std::shared_ptr<View> responder = firstResponder_.lock();
    auto* field = dynamic_cast<TextField*>(responder.get());
    if (!field) return false;
    // Only a text that is exactly one newline counts as the return key; "a\n" is inserted as text.
    if (text == "\n")
        field->pressReturn();
    else
        field->insertText(text);
    return true;
}

bool WindowServer::commitText(const std::string& text) {
    std::shared_ptr<View> responder = firstResponder_.lock();
    auto* field = dynamic_cast<TextField*>(responder.get());
    if (!field) return false;
    field->commitText(text);
    return true;
}

bool WindowServer::deleteBackward() {
    std::shared_ptr<View> responder = firstResponder_.lock();
    auto* field = dynamic_cast<TextField*>(responder.get());
    if (!field) return false;
    field->deleteBackward();
    return true;
}

std::vector<WindowServer::Layer> WindowServer::layers(double scale) {
    std::vector<Layer> out;
    // Loops over a copy, so windows shown or hidden while pictures are drawn cannot invalidate the
    // iteration.
    for (const std::shared_ptr<Window>& w : std::vector<std::shared_ptr<Window>>(windows_)) {
        if (w->isHidden()) continue;
        const View::Presented p = w->presented();
        if (p.alpha <= 0) continue;
        const uint64_t before = w->renderCount();
        std::shared_ptr<Bitmap> picture = w->picture(scale);
        // Adds 1 when the call drew the picture again and 0 when it came from the cache.
        renders_ += w->renderCount() - before;
        if (!picture) continue;
        auto& serial = serials_[w.get()];
        // The serial changes only when the window presents another bitmap, so equal serials mean
        // the same picture. Two new windows get 1 and 2; redrawing the first then gives it 3.
        if (serial.second != picture.get()) serial = {nextSerial_++, picture.get()};
        out.push_back(Layer{picture, p.frame(), p.alpha, serial.first, w.get()});
    }
    return out;
}

std::shared_ptr<Bitmap> WindowServer::renderScreen(double scale) {
    if (!std::isfinite(scale) || scale <= 0) scale = 1;
    const Size screen = Environment::shared().screenSize();
    const int w = static_cast<int>(std::ceil(screen.width * scale));
    const int h = static_cast<int>(std::ceil(screen.height * scale));
    // Multiplied in 64 bits, since 65536 by 65536 would already overflow an int and slip past the
    // limit.
    if (w <= 0 || h <= 0 || static_cast<uint64_t>(w) * static_cast<uint64_t>(h) > Bitmap::kMaxPixels) return nullptr;
    cairo_surface_t* surface = Canvas::createSurface(w, h);
    cairo_t* cr = cairo_library::cairo_create(surface);
    cairo_library::cairo_scale(cr, scale, scale);
    Canvas canvas(cr);
    for (const Layer& layer : layers(scale)) canvas.drawImage(*layer.picture, layer.rect, ImageFit::Stretch, layer.alpha);
    cairo_library::cairo_destroy(cr);
    // The pixels are read from the surface, so it may be destroyed only after this.
    std::shared_ptr<Bitmap> bitmap = Canvas::bitmapFromSurface(surface, scale);
    cairo_library::cairo_surface_destroy(surface);
    return bitmap;
}

// Sends no keyboard notification. The show, render and serial counters keep running, so a serial
// handed out before the reset is not given to a later picture.
void WindowServer::reset() {
    std::vector<std::shared_ptr<Window>> old;
    old.swap(windows_);
    for (const auto& w : old) w->visible_ = false;
    key_.reset();
    firstResponder_.reset();
    touches_.clear();
    keyboardHeight_ = 0;
    serials_.clear();
}

}  // namespace stage::account
