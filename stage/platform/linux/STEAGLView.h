#pragma once

// Stand-in for the phone's GL view (the platform view the engine draws on).
// Replaces: the view with a GL-backed layer that owns the renderer, turns platform touches
//   into the GL view's touch calls, takes soft-keyboard text through the platform's
//   text-input protocols and reports keyboard show/hide notifications.
// Supports: an SDL2 window or a headless drawable (STEAGLLayer); mouse buttons (one
//   touch, id kMouseTouchId) and touch-screen fingers (their finger ids) as touches;
//   SDL text input and composition as insertText / setMarkedText, Backspace as
//   deleteBackward and Return as "\n" while the view (or a native text field on it) is
//   first responder; keyboard
//   notifications posted when the view becomes or resigns first responder (a desktop has
//   no soft keyboard, so its frame is an empty strip along the bottom edge) and delivered
//   with the next input poll; methods to inject touches, text and notifications; overlay
//   windows of the platform's toolkit (STOverlayWindows) over the frame, ahead of the
//   engine for touches and text.
// Does not support: animated frame changes (a move for the keyboard takes effect at once
//   and does not move the window), multisampling, share groups, a window resized by
//   the user (the window has a fixed size), interface files.

#include "stage/foundation/Ref.h"
#include "stage/foundation/math/Geometry.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace stage {

class STEAGLLayer;
class STES2Renderer;
class STSubviewCompositor;

// A native subview of the GL view (the edit box's text field is one).
class STNativeSubview {
public:
    // What a subview shows over the GL surface: RGBA pixels (rows top first, valid until
    // the next call) placed at `rect` in view points (origin top left). `serial` changes
    // whenever the pixels do.
    struct Picture {
        const uint8_t* rgba = nullptr;
        int width = 0;
        int height = 0;
        uint64_t serial = 0;
        Rect rect;
    };

    virtual ~STNativeSubview() = default;
    // The native class name, such as "STCustomUITextField".
    virtual const char* className() const = 0;
    virtual bool isFirstResponder() const = 0;
    virtual bool resignFirstResponder() = 0;
    // The picture to composite over the GL surface when a frame is presented; false (the
    // default) when the subview shows nothing. `viewBounds` is the GL view's bounds.
    virtual bool picture(const Rect& viewBounds, Picture& out) {
        (void)viewBounds;
        (void)out;
        return false;
    }
    // Typed text while the subview is the view's text responder.
    virtual void insertText(const std::string& text) { (void)text; }
    virtual void deleteBackward() {}
};

// Windows of the platform's own toolkit laid over the GL view (the account platform's):
// they see every touch first and keep the ones that land in them, take keyboard text
// while one of their fields edits, and their pictures are composited over each frame
// after the native subviews, blended with their alpha. One per process.
class STOverlayWindows {
public:
    enum class Phase { Began, Moved, Ended, Cancelled };
    struct Picture {
        const void* key = nullptr;  // the window, for its texture
        STNativeSubview::Picture picture;
        float alpha = 1.0f;
    };
    virtual ~STOverlayWindows() = default;
    // A touch in view points; true when an overlay window took it.
    virtual bool overlayTouch(Phase phase, intptr_t id, float x, float y) = 0;
    // Whether a field of the overlay is editing (then it gets the keyboard's text).
    virtual bool overlayWantsText() = 0;
    // true when the overlay took the text ("\n" is the return key).
    virtual bool overlayInsertText(const std::string& text) = 0;
    // Text an input method committed after composing it (not offered for checking).
    virtual bool overlayCommitText(const std::string& text) { return overlayInsertText(text); }
    virtual bool overlayDeleteBackward() = 0;
    // The pictures to draw, lowest first, rendered at `pixelsPerPoint`; valid until the
    // next call.
    virtual void overlayPictures(const Rect& viewBounds, float pixelsPerPoint, std::vector<Picture>& out) = 0;
    // Once per frame, from the view's event poll: the overlay's own run loop turns.
    virtual void overlayFrame() {}
};

class STEAGLView : public Ref {
public:
    static constexpr uint32_t kDepth24Stencil8 = 0x88F0;
    static constexpr const char* kEAGLColorFormatRGB565 = "EAGLColorFormat565";
    static constexpr const char* kEAGLColorFormatRGBA8 = "EAGLColorFormatRGBA8";
    // The platform id the mouse's touch carries (fingers carry their own ids).
    static constexpr intptr_t kMouseTouchId = -1;
    // At most this many touches are passed on from one platform event.
    static constexpr int kMaxTouchesPerEvent = 10;

    // One platform touch: its id and its location in the view, in points.
    struct PlatformTouch {
        intptr_t id;
        float x;
        float y;
    };

    // What the window's life tells the application: focus, minimising, low memory, quit.
    enum class LifeCycleNotice {
        WillResignActive,
        DidBecomeActive,
        DidEnterBackground,
        WillEnterForeground,
        WillTerminate,
        DidReceiveMemoryWarning,
    };

    struct KeyboardNotification {
        enum class Name { WillShow, DidShow, WillHide, DidHide };
        Name name = Name::WillShow;
        Rect frameBegin;  // screen points, origin top left
        Rect frameEnd;
        double duration = 0;  // seconds
    };

    // Autoreleased views, or null when the surface cannot be set up. Shorter forms default
    // to RGB565, no depth, no preserved back buffer, no share group, no multisampling.
    static STEAGLView* viewWithFrame(const Rect& frame);
    static STEAGLView* viewWithFrame(const Rect& frame, const std::string& format);
    static STEAGLView* viewWithFrame(const Rect& frame, const std::string& format, uint32_t depth);
    static STEAGLView* viewWithFrame(const Rect& frame, const std::string& format, uint32_t depth, bool retained,
                                     void* sharegroup, bool multisampling, unsigned int samples);

    ~STEAGLView() override;

    static uint32_t convertPixelFormat(const std::string& pixelFormat);

    // ---- layout and drawing ----
    // Resizes the renderer from the layer and draws one frame at once.
    void layoutSubviews();
    void swapBuffers();
    // Pixels.
    int getWidth() const;
    int getHeight() const;
    Size surfaceSize() const { return size_; }
    const std::string& pixelFormat() const { return pixelformat_; }
    uint32_t depthFormat() const { return depthFormat_; }
    void* context() const { return context_; }
    bool multiSampling() const { return multiSampling_; }
    void setMultiSampling(bool multiSampling) { multiSampling_ = multiSampling; }
    bool isKeyboardShown() const { return isKeyboardShown_; }
    STES2Renderer* renderer() const { return renderer_; }
    bool makeContextCurrent();
    Vec2 convertPointFromViewToSurface(const Vec2& point) const;
    Rect convertRectFromViewToSurface(const Rect& rect) const;

    // Points, as the window sees them.
    const Rect& frame() const { return frame_; }
    void setFrame(const Rect& frame) { frame_ = frame; }
    Rect bounds() const { return Rect(0, 0, frame_.size.width, frame_.size.height); }
    float contentScaleFactor() const { return contentScaleFactor_; }
    const Rect& originalRect() const { return originalRect_; }

    // Called with the RGBA pixels (rows top first) of the next frame, just before it is
    // presented (after the subviews' pictures are composited).
    void captureNextFrame(std::function<void(const uint8_t* rgba, int width, int height)> receiver);
    // Reads the bound framebuffer's pixels (rows top first); false when GL refuses.
    bool readPixels(std::vector<uint8_t>& rgba, int& width, int& height) const;

    // ---- touches ----
    void touchesBegan(const std::vector<PlatformTouch>& touches);
    void touchesMoved(const std::vector<PlatformTouch>& touches);
    void touchesEnded(const std::vector<PlatformTouch>& touches);
    void touchesCancelled(const std::vector<PlatformTouch>& touches);
    void handleTouchesAfterKeyboardShow();
    // The view does not own its subviews; their pictures are drawn over each presented
    // frame, in the order they were added.
    void addSubview(STNativeSubview* subview);
    void removeSubview(STNativeSubview* subview);
    // The subviews in the order they were added.
    const std::vector<STNativeSubview*>& subviews() const { return subviews_; }
    // A native subview that became first responder takes the typed text instead of the
    // IME dispatcher, and the keyboard show notices are posted; resigning posts the hide
    // notices and gives text input back to the view.
    void nativeSubviewBecameFirstResponder(STNativeSubview* subview);
    void nativeSubviewResignedFirstResponder(STNativeSubview* subview);
    STNativeSubview* textResponder() const { return textResponder_; }

    // The overlay windows every view consults (none by default); not owned.
    static void setOverlayWindows(STOverlayWindows* overlay);
    static STOverlayWindows* overlayWindows();

    // ---- text input ----
    bool canBecomeFirstResponder();
    bool becomeFirstResponder();
    bool resignFirstResponder();
    bool isFirstResponder() const { return isFirstResponder_; }
    void insertText(const std::string& text);
    void deleteBackward();
    bool hasText() const { return false; }
    void setMarkedText(const std::string& markedText);
    void unmarkText();
    const std::string* markedText() const { return markedText_.get(); }
    Rect caretRectForPosition() const { return caretRect_; }

    // ---- keyboard ----
    void onUIKeyboardNotification(const KeyboardNotification& notification);
    // Queued; delivered to onUIKeyboardNotification by the next pollEvents.
    void postKeyboardNotification(const KeyboardNotification& notification);
    const KeyboardNotification* keyboardShowNotification() const { return keyboardShowNotification_.get(); }
    void setKeyboardShowNotification(const KeyboardNotification* notification);
    // duration in seconds, distance in design units.
    void doAnimationWhenKeyboardMoveWithDuration(float duration, float distance);
    void doAnimationWhenAnotherEditBeClicked();

    // ---- events ----
    // Handles pending window events and notifications; false when the user closed the window.
    bool pollEvents();

    // ---- life cycle ----
    // Receives the life-cycle notices of every view's window events (one receiver per process).
    static void setLifeCycleObserver(std::function<void(LifeCycleNotice)> observer);
    // The notice an SDL event stands for; false when it stands for none.
    static bool lifeCycleNoticeFor(const void* sdlEvent, LifeCycleNotice& notice);

private:
    STEAGLView() = default;
    bool initWithFrame(const Rect& frame, const std::string& format, uint32_t depth, bool retained,
                       void* sharegroup, bool sampling, unsigned int nSamples);
    bool setupSurfaceWithSharegroup(void* sharegroup);
    void didMoveToWindow();
    void handleSDLEvent(const void* event);
    void postKeyboardNotice(KeyboardNotification::Name name);
    void passTouches(int phase, const std::vector<PlatformTouch>& touches);
    // The touches no overlay window took.
    std::vector<PlatformTouch> touchesForEngine(int phase, const std::vector<PlatformTouch>& touches);
    void followOverlayTextInput();

    bool isUseUITextField = false;
    std::string pixelformat_ = kEAGLColorFormatRGB565;
    uint32_t depthFormat_ = 0;
    bool multiSampling_ = false;
    unsigned int requestedSamples_ = 0;
    bool preserveBackbuffer_ = false;
    std::unique_ptr<std::string> markedText_;
    Rect originalRect_;
    Size size_;
    STES2Renderer* renderer_ = nullptr;
    void* context_ = nullptr;
    bool discardFramebufferSupported_ = false;
    bool isKeyboardShown_ = false;
    Rect caretRect_;
    std::unique_ptr<KeyboardNotification> keyboardShowNotification_;

    Rect frame_;
    float contentScaleFactor_ = 1.0f;
    bool isFirstResponder_ = false;
    std::unique_ptr<STEAGLLayer> layer_;
    std::vector<STNativeSubview*> subviews_;
    STNativeSubview* textResponder_ = nullptr;
    std::unique_ptr<STSubviewCompositor> compositor_;
    std::vector<KeyboardNotification> pendingNotifications_;
    std::function<void(const uint8_t*, int, int)> captureReceiver_;
    int inputSourceId_ = 0;
    bool mouseDown_ = false;
    bool overlayTextInput_ = false;
    bool overlayComposing_ = false;
};

}  // namespace stage
