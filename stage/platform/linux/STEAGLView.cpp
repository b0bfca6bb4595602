// The GL view: see STEAGLView.h for what this stand-in covers.
#include "stage/platform/linux/STEAGLView.h"

#include "stage/foundation/IMEDispatcher.h"
#include "stage/foundation/Log.h"
#include "stage/foundation/Macros.h"
#include "stage/platform/GLView.h"
#include "stage/platform/PlatformDirectorLink.h"
#include "stage/platform/linux/Platform.h"
#include "stage/platform/linux/RunLoop.h"
#include "stage/platform/linux/STEAGLLayer.h"
#include "stage/platform/linux/STES2Renderer.h"
#include "stage/platform/linux/STSubviewCompositor.h"
#include "stage/platform/linux/SdlLibrary.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cstring>

namespace stage {

namespace {

// The phone's small system font size, by which the caret sits above the keyboard.
constexpr float kSmallSystemFontSize = 12.0f;

// Used as an index into kPhases in touchesForEngine(), so both must keep the same order.
enum TouchPhase { kBegan, kMoved, kEnded, kCancelled };

// Null while the director has no view; callers have to check.
GLView* directorView() {
    return getPlatformDirectorLink().openGLView();
}

// Shared by all views and not owned: nothing here deletes it, so whoever sets it must clear it
// with setOverlayWindows(nullptr) before it goes.
STOverlayWindows* s_overlayWindows = nullptr;

}  // namespace

// ---- creation ----

STEAGLView* STEAGLView::viewWithFrame(const Rect& frame) {
    return viewWithFrame(frame, kEAGLColorFormatRGB565, 0, false, nullptr, false, 0);
}

STEAGLView* STEAGLView::viewWithFrame(const Rect& frame, const std::string& format) {
    return viewWithFrame(frame, format, 0, false, nullptr, false, 0);
}

STEAGLView* STEAGLView::viewWithFrame(const Rect& frame, const std::string& format, uint32_t depth) {
    return viewWithFrame(frame, format, depth, false, nullptr, false, 0);
}

STEAGLView* STEAGLView::viewWithFrame(const Rect& frame, const std::string& format, uint32_t depth, bool retained,
                                      void* sharegroup, bool multisampling, unsigned int samples) {
    // When the setup fails, the release runs the destructor on a half-built view, which is why
    // that checks layer_ and the input source. On success the view is autoreleased, so a caller
    // who keeps it must retain it.
    auto* view = new STEAGLView;
    if (!view->initWithFrame(frame, format, depth, retained, sharegroup, multisampling, samples)) {
        view->release();
        return nullptr;
    }
    view->autorelease();
    return view;
}

bool STEAGLView::initWithFrame(const Rect& frame, const std::string& format, uint32_t depth, bool retained,
                               void* sharegroup, bool sampling, unsigned int nSamples) {
    frame_ = frame;
    isUseUITextField = true;
    pixelformat_ = format;
    depthFormat_ = depth;
    multiSampling_ = sampling;
    requestedSamples_ = nSamples;
    preserveBackbuffer_ = retained;
    markedText_.reset();
    if (!setupSurfaceWithSharegroup(sharegroup)) return false;

    // The unshifted frame, from which every keyboard shift is worked out.
    originalRect_ = frame_;
    keyboardShowNotification_.reset();
    // Read only after the surface is set up, as a window's scale is known from its drawable once
    // it is open.
    contentScaleFactor_ = layer_->contentsScale();
    didMoveToWindow();
    return true;
}

STEAGLView::~STEAGLView() {
    // The source's function holds a bare this, so it must be gone before the view is. Text input
    // stops while the window still exists, and the renderer is released before the layer because
    // it draws to the layer's window.
    if (inputSourceId_) RunLoop::main()->removeInputSource(inputSourceId_);
    if (isFirstResponder_ && layer_ && layer_->window()) sdl::api().StopTextInput();
    STAGE_SAFE_RELEASE(renderer_);
    layer_.reset();
}

uint32_t STEAGLView::convertPixelFormat(const std::string& pixelFormat) {
    // Every format other than RGB565 is treated as RGBA8.
    return pixelFormat == kEAGLColorFormatRGB565 ? 0x8D62 /* GL_RGB565 */ : 0x8058 /* GL_RGBA8 */;
}

bool STEAGLView::setupSurfaceWithSharegroup(void* sharegroup) {
    layer_.reset(new STEAGLLayer(STEAGLLayer::getDefaultKind(), frame_, platform::screenScale()));
    layer_->opaque = true;
    layer_->retainedBacking = preserveBackbuffer_;
    layer_->colorFormat = pixelformat_;
    // When the layer does not open, no renderer is made, so both kinds of failure end in the same
    // branch below.
    if (layer_->open()) {
        renderer_ = STES2Renderer::initWithDepthFormat(depthFormat_, convertPixelFormat(pixelformat_), sharegroup,
                                                       multiSampling_, requestedSamples_, layer_.get());
    }
    if (!renderer_) {
        // A desktop without a display is an expected case (the host then runs headless), so
        // this reports instead of stopping the program.
        log("OpenGL ES 2.O is required.");
        // Also closes a window that did open when only the renderer failed.
        layer_.reset();
        return false;
    }
    context_ = renderer_->context();
    discardFramebufferSupported_ = true;
    // The first layout happens here: the stand-in's drawable exists from the start.
    renderer_->resizeFromLayer(layer_.get());
    size_ = renderer_->backingSize();
    if (layer_->window()) sdl::api().StopTextInput();  // text flows only while first responder
    checkGLError("-[STEAGLView setupSurfaceWithSharegroup:]", __LINE__);
    return true;
}

void STEAGLView::didMoveToWindow() {
    // One source per view: a second one would poll the same event queue twice in each pass.
    if (inputSourceId_) return;
    inputSourceId_ = RunLoop::main()->addInputSource([this] { return pollEvents(); });
}

// ---- layout and drawing ----

void STEAGLView::layoutSubviews() {
    if (!renderer_) return;
    // size_ has to follow the renderer at once, since readPixels() and the conversions to surface
    // coordinates rely on it.
    renderer_->resizeFromLayer(layer_.get());
    size_ = renderer_->backingSize();
    // Draw at once so the resized surface never shows stale content.
    if (directorView()) getPlatformDirectorLink().drawScene();
}

bool STEAGLView::makeContextCurrent() {
    // False, not a crash, for a view without a renderer.
    return renderer_ && renderer_->makeCurrent();
}

void STEAGLView::setOverlayWindows(STOverlayWindows* overlay) { s_overlayWindows = overlay; }

STOverlayWindows* STEAGLView::overlayWindows() { return s_overlayWindows; }

void STEAGLView::swapBuffers() {
    // The order matters: native subviews and overlay pictures are composited over the frame, a
    // waiting capture then reads the result, and only then is it presented, because the back
    // buffer is undefined afterwards.
    if (!renderer_) return;
    std::vector<STOverlayWindows::Picture> overlay;
    // The width check prevents a division by zero. The factor passed on is pixels per point: 960
    // pixels over a 480-point frame give 2.
    if (s_overlayWindows && frame_.size.width > 0)
        s_overlayWindows->overlayPictures(bounds(), static_cast<float>(getWidth() / frame_.size.width), overlay);
    // Made when the first subview or overlay picture turns up. From then on it is called for every
    // frame, even with both lists empty.
    if (!subviews_.empty() || !overlay.empty() || compositor_) {
        if (!compositor_) compositor_ = std::make_unique<STSubviewCompositor>();
        compositor_->draw(subviews_, overlay, bounds(), renderer_->defaultFramebuffer(), getWidth(), getHeight());
    }
    if (captureReceiver_) {
        // Moved out before the call, so the receiver may ask for another capture from inside it
        // without that request being wiped. One request serves one frame; if the read fails, the
        // receiver is dropped without being called.
        auto receiver = std::move(captureReceiver_);
        captureReceiver_ = nullptr;
        std::vector<uint8_t> pixels;
        int width = 0, height = 0;
        if (readPixels(pixels, width, height)) receiver(pixels.data(), width, height);
    }
    renderer_->present(discardFramebufferSupported_);
}

void STEAGLView::captureNextFrame(std::function<void(const uint8_t*, int, int)> receiver) {
    // A second request before the next frame replaces the first.
    captureReceiver_ = std::move(receiver);
}

bool STEAGLView::readPixels(std::vector<uint8_t>& rgba, int& width, int& height) const {
    // The size is written even when the read then fails; rgba is only touched after it has
    // succeeded.
    width = static_cast<int>(size_.width);
    height = static_cast<int>(size_.height);
    if (width <= 0 || height <= 0) return false;
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    std::vector<uint8_t> flipped(rowBytes * static_cast<size_t>(height));
    GLint oldFramebuffer = 0;
    // The caller's framebuffer binding is saved here and put back after the read, so a capture
    // does not redirect later drawing.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &oldFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, renderer_->defaultFramebuffer());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, flipped.data());
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(oldFramebuffer));
    if (glGetError() != GL_NO_ERROR) return false;
    rgba.resize(flipped.size());
    // GL returns the bottom row first, while the result starts at the top. With a height of 320,
    // output row 0 comes from row 319.
    for (int y = 0; y < height; ++y)
        std::memcpy(&rgba[static_cast<size_t>(y) * rowBytes], &flipped[static_cast<size_t>(height - 1 - y) * rowBytes],
                    rowBytes);
    return true;
}

int STEAGLView::getWidth() const {
    // Cuts the width to whole points before scaling: 100.7 points at scale 2 give 200 pixels, not
    // 201.
    return static_cast<int>(static_cast<float>(static_cast<int>(frame_.size.width)) * contentScaleFactor_);
}

int STEAGLView::getHeight() const {
    return static_cast<int>(static_cast<float>(static_cast<int>(frame_.size.height)) * contentScaleFactor_);
}

Vec2 STEAGLView::convertPointFromViewToSurface(const Vec2& point) const {
    Rect b = bounds();
    // Takes the point as a fraction of the bounds and applies it to the surface: x 120 in bounds
    // 480 wide becomes 240 on a surface of 960 pixels. Bounds with a zero side would divide by
    // zero.
    return Vec2((point.x - b.origin.x) / b.size.width * size_.width,
                (point.y - b.origin.y) / b.size.height * size_.height);
}

Rect STEAGLView::convertRectFromViewToSurface(const Rect& rect) const {
    Rect b = bounds();
    // Only the origin is moved by the bounds' origin; width and height are just scaled.
    return Rect((rect.origin.x - b.origin.x) / b.size.width * size_.width,
                (rect.origin.y - b.origin.y) / b.size.height * size_.height,
                rect.size.width * size_.width / b.size.width, rect.size.height * size_.height / b.size.height);
}

// ---- touches ----

void STEAGLView::passTouches(int phase, const std::vector<PlatformTouch>& touches) {
    // Converts touches from view points to pixels and hands them to the director's view in one
    // call. The arrays have a fixed size, so touches past kMaxTouchesPerEvent are dropped.
    intptr_t ids[kMaxTouchesPerEvent] = {};
    float xs[kMaxTouchesPerEvent] = {};
    float ys[kMaxTouchesPerEvent] = {};
    int count = 0;
    for (const PlatformTouch& touch : touches) {
        if (count == kMaxTouchesPerEvent) break;
        ids[count] = touch.id;
        xs[count] = touch.x * contentScaleFactor_;
        ys[count] = touch.y * contentScaleFactor_;
        ++count;
    }
    GLView* view = directorView();
    if (!view) return;
    // kCancelled takes the default branch.
    switch (phase) {
        case kBegan: view->handleTouchesBegin(count, ids, xs, ys); break;
        case kMoved: view->handleTouchesMove(count, ids, xs, ys); break;
        case kEnded: view->handleTouchesEnd(count, ids, xs, ys); break;
        default: view->handleTouchesCancel(count, ids, xs, ys); break;
    }
}

std::vector<STEAGLView::PlatformTouch> STEAGLView::touchesForEngine(int phase,
                                                                    const std::vector<PlatformTouch>& touches) {
    // Without overlay windows every touch belongs to the engine.
    if (!s_overlayWindows) return touches;
    static constexpr STOverlayWindows::Phase kPhases[] = {STOverlayWindows::Phase::Began, STOverlayWindows::Phase::Moved,
                                                         STOverlayWindows::Phase::Ended,
                                                         STOverlayWindows::Phase::Cancelled};
    std::vector<PlatformTouch> rest;
    // Each touch is offered to the overlay by itself, in view points. Those it takes are left out,
    // so one event can be split between the overlay and the engine.
    for (const PlatformTouch& touch : touches)
        if (!s_overlayWindows->overlayTouch(kPhases[phase], touch.id, touch.x, touch.y)) rest.push_back(touch);
    return rest;
}

void STEAGLView::touchesBegan(const std::vector<PlatformTouch>& touches) {
    const std::vector<PlatformTouch> rest = touchesForEngine(kBegan, touches);
    // When the overlay has taken all touches, the keyboard stays up and the engine hears nothing.
    // Otherwise an editing text field is asked to resign before the engine sees the touch.
    if (rest.empty()) return;
    if (isKeyboardShown_) handleTouchesAfterKeyboardShow();
    passTouches(kBegan, rest);
}

void STEAGLView::touchesMoved(const std::vector<PlatformTouch>& touches) {
    const std::vector<PlatformTouch> rest = touchesForEngine(kMoved, touches);
    if (!rest.empty()) passTouches(kMoved, rest);
}

void STEAGLView::touchesEnded(const std::vector<PlatformTouch>& touches) {
    const std::vector<PlatformTouch> rest = touchesForEngine(kEnded, touches);
    if (!rest.empty()) passTouches(kEnded, rest);
}

void STEAGLView::touchesCancelled(const std::vector<PlatformTouch>& touches) {
    const std::vector<PlatformTouch> rest = touchesForEngine(kCancelled, touches);
    if (!rest.empty()) passTouches(kCancelled, rest);
}

void STEAGLView::handleTouchesAfterKeyboardShow() {
    for (STNativeSubview* subview : subviews_) {
        if (std::strcmp(subview->className(), "STCustomUITextField") == 0 && subview->isFirstResponder()) {
            // The loop ends right after this call, because a delegate may take a field out of
            // subviews_ while it resigns, which would break the iteration. The delegate may also
            // refuse, and the touch still goes on to the engine.
            subview->resignFirstResponder();
            return;
        }
    }
}

void STEAGLView::addSubview(STNativeSubview* subview) {
    // Null and repeated subviews are ignored. The list holds plain pointers and owns nothing, so a
    // subview has to remove itself before it is deleted.
    if (subview && std::find(subviews_.begin(), subviews_.end(), subview) == subviews_.end())
        subviews_.push_back(subview);
}

void STEAGLView::removeSubview(STNativeSubview* subview) {
    // A subview that still has the keyboard gives it up first; otherwise textResponder_ would
    // point to something that is no longer on the view.
    if (subview && subview == textResponder_) nativeSubviewResignedFirstResponder(subview);
    subviews_.erase(std::remove(subviews_.begin(), subviews_.end(), subview), subviews_.end());
    if (compositor_) compositor_->forget(subview);
}

void STEAGLView::nativeSubviewBecameFirstResponder(STNativeSubview* subview) {
    if (!subview || textResponder_ == subview) return;
    // Moving from field A straight to B just replaces the pointer and posts the show notices
    // again. When A resigns later, it no longer matches and is ignored, so B keeps the keyboard.
    textResponder_ = subview;
    markedText_.reset();
    // If the view itself is first responder, SDL text input is already running.
    if (!isFirstResponder_ && layer_ && layer_->window()) sdl::api().StartTextInput();
    postKeyboardNotice(KeyboardNotification::Name::WillShow);
    postKeyboardNotice(KeyboardNotification::Name::DidShow);
}

void STEAGLView::nativeSubviewResignedFirstResponder(STNativeSubview* subview) {
    if (!subview || textResponder_ != subview) return;
    textResponder_ = nullptr;
    markedText_.reset();
    // Text input stays on while the view itself is still editing.
    if (!isFirstResponder_ && layer_ && layer_->window()) sdl::api().StopTextInput();
    postKeyboardNotice(KeyboardNotification::Name::WillHide);
    postKeyboardNotice(KeyboardNotification::Name::DidHide);
}

// ---- text input ----

bool STEAGLView::canBecomeFirstResponder() {
    // Asking has a side effect: any composition in progress is dropped.
    markedText_.reset();
    return !isUseUITextField;
}

bool STEAGLView::becomeFirstResponder() {
    // Has to come first, as canBecomeFirstResponder() refuses while this flag is set. It starts
    // out true and resignFirstResponder() sets it again, so the view takes the keyboard only
    // through this method.
    isUseUITextField = false;
    if (isFirstResponder_) return true;
    if (!canBecomeFirstResponder()) return false;
    isFirstResponder_ = true;
    if (layer_ && layer_->window()) sdl::api().StartTextInput();
    postKeyboardNotice(KeyboardNotification::Name::WillShow);
    postKeyboardNotice(KeyboardNotification::Name::DidShow);
    return true;
}

bool STEAGLView::resignFirstResponder() {
    isUseUITextField = true;
    // A view that is not editing posts no hide notices, though the flag above is set either way.
    if (!isFirstResponder_) return true;
    isFirstResponder_ = false;
    markedText_.reset();
    if (layer_ && layer_->window()) sdl::api().StopTextInput();
    postKeyboardNotice(KeyboardNotification::Name::WillHide);
    postKeyboardNotice(KeyboardNotification::Name::DidHide);
    return true;
}

void STEAGLView::insertText(const std::string& text) {
    // A field of an overlay window that is editing takes the keyboard first.
    if (s_overlayWindows && s_overlayWindows->overlayInsertText(text)) return;
    // Typed text takes the place of the composition. After the overlay, an editing native subview
    // has the next claim, and only without one does the text reach the IME dispatcher.
    markedText_.reset();
    if (textResponder_) {
        textResponder_->insertText(text);
        return;
    }
    IMEDispatcher::sharedDispatcher()->dispatchInsertText(text.c_str(), text.size());
}

void STEAGLView::deleteBackward() {
    // Offered in the same order as in insertText(): overlay, native subview, IME dispatcher.
    if (s_overlayWindows && s_overlayWindows->overlayDeleteBackward()) return;
    markedText_.reset();
    if (textResponder_) {
        textResponder_->deleteBackward();
        return;
    }
    IMEDispatcher::sharedDispatcher()->dispatchDeleteBackward();
}

void STEAGLView::setMarkedText(const std::string& markedText) {
    // The same composition again needs no new copy.
    if (markedText_ && *markedText_ == markedText) return;
    markedText_.reset(new std::string(markedText));
}

void STEAGLView::unmarkText() {
    if (!markedText_) return;
    // Taken out first, because insertText() clears markedText_ while it still needs the text. This
    // commits the composition as though it had been typed.
    std::string text = std::move(*markedText_);
    insertText(text);
}

// ---- keyboard ----

void STEAGLView::postKeyboardNotice(KeyboardNotification::Name name) {
    // A desktop keyboard takes no room on the screen: an empty strip along the bottom.
    KeyboardNotification notification;
    notification.name = name;
    // In a window 480 points high the strip lies at y 480 with height 0, so nothing on screen
    // counts as covered.
    notification.frameBegin = Rect(0, frame_.size.height, frame_.size.width, 0);
    notification.frameEnd = notification.frameBegin;
    notification.duration = 0;
    postKeyboardNotification(notification);
}

void STEAGLView::postKeyboardNotification(const KeyboardNotification& notification) {
    // Only queued: pollEvents() delivers it, so no keyboard handler runs inside the call that
    // gained or lost the focus.
    pendingNotifications_.push_back(notification);
}

void STEAGLView::setKeyboardShowNotification(const KeyboardNotification* notification) {
    // Keeps a copy, so the caller's notification need not live on; null clears it.
    keyboardShowNotification_.reset(notification ? new KeyboardNotification(*notification) : nullptr);
}

void STEAGLView::onUIKeyboardNotification(const KeyboardNotification& notification) {
    using Name = KeyboardNotification::Name;
    // The window is the screen here, so the frames are already in view coordinates.
    Rect begin = notification.frameBegin;
    Rect end = notification.frameEnd;
    const float duration = static_cast<float>(notification.duration);
    const float viewWidth = frame_.size.width;
    const float viewHeight = frame_.size.height;
    (void)viewWidth;

    // The stand-in reports a current system, on which keyboard frames are always given in
    // portrait terms whatever the interface orientation.
    begin.origin.y = viewHeight - begin.origin.y - begin.size.height;
    // Turns y from top-down to bottom-up. In a view 480 high, a keyboard at y 264 with height 216
    // gets y 0, and the empty strip at y 480 gets 0 as well.
    end.origin.y = viewHeight - end.origin.y - end.size.height;
    const float referenceHeight = viewHeight;

    // From points to pixels, done only for a scale of exactly 2.
    if (contentScaleFactor_ == 2.0f) {
        begin = Rect(begin.origin.x * 2, begin.origin.y * 2, begin.size.width * 2, begin.size.height * 2);
        end = Rect(end.origin.x * 2, end.origin.y * 2, end.size.width * 2, end.size.height * 2);
    }

    float scaleX = 1.0f, scaleY = 1.0f;
    if (GLView* view = directorView()) {
        float offestY = view->getViewPortRect().origin.y;
        // A viewport that begins below the window's bottom edge hides that part of the scene, so
        // the keyboard covers more of it: an origin y of -40 adds 40 to both heights.
        if (offestY < 0.0f) {
            begin.origin.y += offestY;
            begin.size.height -= offestY;
            end.size.height -= offestY;
        }
        scaleX = view->getScaleX();
        scaleY = view->getScaleY();
    }
    // From pixels to the director view's own units. Without a view both scales stay 1.
    begin = Rect(begin.origin.x / scaleX, begin.origin.y / scaleY, begin.size.width / scaleX,
                 begin.size.height / scaleY);
    end = Rect(end.origin.x / scaleX, end.origin.y / scaleY, end.size.width / scaleX, end.size.height / scaleY);

    IMEKeyboardNotificationInfo info;
    info.begin = begin;
    info.end = end;
    info.duration = duration;

    IMEDispatcher* dispatcher = IMEDispatcher::sharedDispatcher();
    switch (notification.name) {
        case Name::WillShow:
            // Kept so that doAnimationWhenAnotherEditBeClicked() can post it again when the user
            // moves to another field.
            setKeyboardShowNotification(&notification);
            dispatcher->dispatchKeyboardWillShow(info);
            break;
        case Name::DidShow:
            dispatcher->dispatchKeyboardDidShow(info);
            caretRect_ = end;
            // Back to top-down, one small line above the keyboard: with a height of 480 and an
            // empty strip, 480 - (0 + 0 + 12) = 468.
            caretRect_.origin.y = referenceHeight - (caretRect_.origin.y + caretRect_.size.height + kSmallSystemFontSize);
            caretRect_.size.height = 0;
            // Set only when the notice is delivered; from here on a new touch makes the editing
            // field resign.
            isKeyboardShown_ = true;
            break;
        case Name::WillHide:
            dispatcher->dispatchKeyboardWillHide(info);
            break;
        case Name::DidHide:
            caretRect_ = Rect::ZERO;
            dispatcher->dispatchKeyboardDidHide(info);
            isKeyboardShown_ = false;
            break;
    }
}

void STEAGLView::doAnimationWhenKeyboardMoveWithDuration(float duration, float distance) {
    (void)duration;  // the window does not animate; the frame changes at once
    // A negative distance counts as 0, so the view never moves below its original place.
    float dis = std::max(distance, 0.0f);
    if (GLView* view = directorView()) dis *= view->getScaleY();
    // The distance goes from the director view's units to pixels and then to points: 100 at a y
    // scale of 2 and a content scale of 2 is 100 points. The frame below starts from
    // originalRect_, so repeated calls do not add up and a distance of 0 puts the view back.
    if (contentScaleFactor_ == 2.0f) dis /= 2.0f;
    // Portrait terms, as for the keyboard frames.
    frame_ = Rect(originalRect_.origin.x, originalRect_.origin.y - dis, originalRect_.size.width,
                  originalRect_.size.height);
}

void STEAGLView::doAnimationWhenAnotherEditBeClicked() {
    // Does nothing until a show notice has been delivered once.
    if (keyboardShowNotification_) postKeyboardNotification(*keyboardShowNotification_);
}

// ---- events ----

namespace {
std::function<void(STEAGLView::LifeCycleNotice)>& lifeCycleObserver() {
    // One observer for all views, built on first use and empty until it is set.
    static std::function<void(STEAGLView::LifeCycleNotice)> observer;
    return observer;
}
}  // namespace

void STEAGLView::setLifeCycleObserver(std::function<void(LifeCycleNotice)> observer) {
    lifeCycleObserver() = std::move(observer);
}

bool STEAGLView::lifeCycleNoticeFor(const void* sdlEvent, LifeCycleNotice& notice) {
    // Translates an SDL event into a life-cycle notice. On false the notice is left unwritten, so
    // callers must check the result before reading it.
    const SDL_Event& event = *static_cast<const SDL_Event*>(sdlEvent);
    switch (event.type) {
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_FOCUS_LOST: notice = LifeCycleNotice::WillResignActive; return true;
                case SDL_WINDOWEVENT_FOCUS_GAINED: notice = LifeCycleNotice::DidBecomeActive; return true;
                case SDL_WINDOWEVENT_MINIMIZED: notice = LifeCycleNotice::DidEnterBackground; return true;
                // Also sent after un-maximising: the receiver keeps track of the background.
                case SDL_WINDOWEVENT_RESTORED: notice = LifeCycleNotice::WillEnterForeground; return true;
                default: return false;
            }
        // Sent when the app is about to leave, yet reported as having entered the background. The
        // event that follows it is not mapped, so one trip to the background gives one notice
        // here.
        case SDL_APP_WILLENTERBACKGROUND: notice = LifeCycleNotice::DidEnterBackground; return true;
        case SDL_APP_DIDENTERFOREGROUND: notice = LifeCycleNotice::WillEnterForeground; return true;
        case SDL_APP_LOWMEMORY: notice = LifeCycleNotice::DidReceiveMemoryWarning; return true;
        case SDL_APP_TERMINATING:
        case SDL_QUIT: notice = LifeCycleNotice::WillTerminate; return true;
        default: return false;
    }
}

bool STEAGLView::pollEvents() {
    // Notifications posted meanwhile are delivered first, in order; handlers may post more.
    while (!pendingNotifications_.empty()) {
        // Copied and erased before it is handled, because a handler may post more, and growing the
        // vector would invalidate a reference into it.
        KeyboardNotification notification = pendingNotifications_.front();
        pendingNotifications_.erase(pendingNotifications_.begin());
        onUIKeyboardNotification(notification);
    }
    if (s_overlayWindows) s_overlayWindows->overlayFrame();
    // A headless view has no SDL events, but its keyboard notices and overlay frame have been
    // served by now.
    if (!layer_ || !layer_->window()) return true;
    followOverlayTextInput();
    bool running = true;
    SDL_Event event;
    while (sdl::api().PollEvent(&event)) {
        // A quit does not cut the loop short: the observer still gets WillTerminate and the
        // remaining events are handled before false is returned.
        if (event.type == SDL_QUIT) running = false;
        LifeCycleNotice notice;
        if (lifeCycleNoticeFor(&event, notice) && lifeCycleObserver()) lifeCycleObserver()(notice);
        handleSDLEvent(&event);
    }
    return running;
}

// Text input runs while the view or an overlay field edits.
void STEAGLView::followOverlayTextInput() {
    const bool wanted = s_overlayWindows && s_overlayWindows->overlayWantsText();
    // SDL is only called when the wish changes, not on every poll.
    if (wanted == overlayTextInput_) return;
    overlayTextInput_ = wanted;
    if (wanted)
        sdl::api().StartTextInput();
    else if (!isFirstResponder_)
        sdl::api().StopTextInput();
}

void STEAGLView::handleSDLEvent(const void* rawEvent) {
    const SDL_Event& event = *static_cast<const SDL_Event*>(rawEvent);
    const Uint32 windowId = sdl::api().GetWindowID(layer_->window());
    switch (event.type) {
        case SDL_MOUSEBUTTONDOWN:
            // Mouse events that SDL makes from touches are skipped, since the finger events
            // already report them. mouseDown_ allows one mouse touch at a time, so each begin gets
            // a single end.
            if (event.button.which == SDL_TOUCH_MOUSEID || event.button.windowID != windowId ||
                event.button.button != SDL_BUTTON_LEFT || mouseDown_)
                break;
            mouseDown_ = true;
            touchesBegan({{kMouseTouchId, static_cast<float>(event.button.x), static_cast<float>(event.button.y)}});
            break;
        case SDL_MOUSEMOTION:
            // Moving without the button held is no touch.
            if (event.motion.which == SDL_TOUCH_MOUSEID || !mouseDown_) break;
            touchesMoved({{kMouseTouchId, static_cast<float>(event.motion.x), static_cast<float>(event.motion.y)}});
            break;
        case SDL_MOUSEBUTTONUP:
            // The window is not compared here, only mouseDown_, so a press that began in the view
            // gets its end.
            if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT || !mouseDown_)
                break;
            mouseDown_ = false;
            touchesEnded({{kMouseTouchId, static_cast<float>(event.button.x), static_cast<float>(event.button.y)}});
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // SDL gives finger positions as fractions from 0 to 1: 0.5 in a frame 480 wide is 240
            // points. Mouse positions are already in window units and are used as they are.
            PlatformTouch touch{static_cast<intptr_t>(event.tfinger.fingerId), event.tfinger.x * frame_.size.width,
                                event.tfinger.y * frame_.size.height};
            if (event.type == SDL_FINGERDOWN)
                touchesBegan({touch});
            else if (event.type == SDL_FINGERMOTION)
                touchesMoved({touch});
            else
                touchesEnded({touch});
            break;
        }
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) layoutSubviews();
            break;
        case SDL_TEXTINPUT:
            // Text that ends a composition is the input method's commit.
            if (overlayTextInput_ && overlayComposing_ && s_overlayWindows &&
                s_overlayWindows->overlayCommitText(event.text.text)) {
                // The overlay has taken the commit, so it must not be typed a second time below.
                overlayComposing_ = false;
                break;
            }
            overlayComposing_ = false;
            // Reached by plain typing and by a commit the overlay did not take. Text that arrives
            // while nothing is editing is dropped.
            if (isFirstResponder_ || overlayTextInput_ || textResponder_) insertText(event.text.text);
            break;
        case SDL_TEXTEDITING:
            // An empty editing text means that no composition is open any more.
            if (overlayTextInput_) overlayComposing_ = event.edit.text[0] != '\0';
            if (!isFirstResponder_ && !textResponder_) break;
            if (event.edit.text[0] != '\0')
                setMarkedText(event.edit.text);
            else
                markedText_.reset();  // composition abandoned: nothing was typed
            break;
        case SDL_KEYDOWN:
            // SDL does not send backspace and return as text input, so they are made from the key
            // events, and only while something is editing.
            if (!isFirstResponder_ && !overlayTextInput_ && !textResponder_) break;
            if (event.key.keysym.sym == SDLK_BACKSPACE)
                deleteBackward();
            else if (event.key.keysym.sym == SDLK_RETURN || event.key.keysym.sym == SDLK_KP_ENTER)
                insertText("\n");
            break;
        default:
            break;
    }
}

}  // namespace stage
