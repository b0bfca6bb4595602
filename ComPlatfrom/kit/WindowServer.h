#pragma once
// The account kit's window server: the visible windows in order (by level, then by order
// of showing), touch routing to the highest window that takes a touch, keyboard text to
// the first responder, keyboard notifications, and compositing of the windows' pictures.
#include "ComPlatfrom/kit/KitTypes.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace stage::account {

class Bitmap;
class View;
class Window;

// Posted on the platform notification centre with the keyboard's end frame in screen
// points: {"x", "y", "width", "height"}.
extern const char* const kKeyboardDidShowNotification;
extern const char* const kKeyboardWillHideNotification;

class WindowServer {
public:
    static WindowServer& shared();

    // Visible windows, lowest first.
    std::vector<std::shared_ptr<Window>> windows() const;
    std::shared_ptr<Window> keyWindow() const { return key_.lock(); }

    // Touches in screen points; true when a kit window took the touch (it never reaches
    // the game then). A touch inside a window that takes touches is consumed there.
    bool touchBegan(intptr_t id, Point point);
    bool touchMoved(intptr_t id, Point point);
    bool touchEnded(intptr_t id, Point point);
    bool touchCancelled(intptr_t id, Point point);
    // A touch that begins and ends at `point`.
    bool tap(Point point);
    // Whether a window would take a touch at `point`.
    bool takesTouchAt(Point point) const;

    // The view editing text, or none.
    std::shared_ptr<View> firstResponder() const { return firstResponder_.lock(); }
    // Keyboard text for the first responder; false when there is none.
    bool insertText(const std::string& text);
    // Text an input method committed: the field takes it unchecked.
    bool commitText(const std::string& text);
    bool deleteBackward();
    // Points; 0 by default (a desktop has no soft keyboard).
    void setKeyboardHeight(double height) { keyboardHeight_ = height; }
    double keyboardHeight() const { return keyboardHeight_; }

    // Every visible window composited over a transparent screen.
    std::shared_ptr<Bitmap> renderScreen(double scale);
    // What the GL view lays over the game: each visible window's picture, its place in
    // screen points (scaled about its centre) and its alpha, lowest first.
    struct Layer {
        std::shared_ptr<Bitmap> picture;
        Rect rect;
        double alpha = 1;
        uint64_t serial = 0;
        const Window* window = nullptr;
    };
    std::vector<Layer> layers(double scale);
    // Windows drawn again since the start (all windows).
    uint64_t renderCount() const { return renders_; }

    // Back to no windows, no responder, no keyboard (tests).
    void reset();

    // For the kit's windows and fields.
    void show(const std::shared_ptr<Window>& window, bool makeKey);
    void hide(const Window* window);
    void resignKey(const Window* window);
    void reorder();
    void setFirstResponder(const std::shared_ptr<View>& view);
    void resignFirstResponder(const View* view);

private:
    WindowServer() = default;
    struct TouchTarget {
        std::weak_ptr<Window> window;
        std::weak_ptr<View> view;
    };
    std::shared_ptr<Window> windowAt(Point point) const;
    void postKeyboard(bool show);

    std::vector<std::shared_ptr<Window>> windows_;
    std::weak_ptr<Window> key_;
    std::weak_ptr<View> firstResponder_;
    std::map<intptr_t, TouchTarget> touches_;
    double keyboardHeight_ = 0;
    uint64_t showCounter_ = 0;
    uint64_t renders_ = 0;
    std::map<const Window*, std::pair<uint64_t, const Bitmap*>> serials_;
    uint64_t nextSerial_ = 1;
};

}  // namespace stage::account
