/*
 * Converts between frame pixels and design points, and turns raw platform touches into engine
 * touch events. The frame size, design size and policy feed updateDesignResolutionSize, which
 * derives both scales and the centred viewport rectangle. The viewport, scissor and touch methods
 * then convert with those stored values, so they are only as current as its last full run. Touches
 * pass through three file-level tables that must change together: begin fills an entry, move looks
 * it up, and end or cancel clears it before telling the listeners.
 */
#include "stage/platform/GLViewProtocol.h"

#include "stage/foundation/EventTouch.h"
#include "stage/foundation/NumericCast.h"
#include "stage/foundation/Touch.h"
#include "stage/platform/PlatformDirectorLink.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace stage {

namespace {

// Touch bookkeeping shared by every view (there is one): platform id -> slot, the five
// slots, and a mask of the slots in use.
constexpr int kTouchSlots = EventTouch::MAX_TOUCHES;
// Between calls the three agree: an id is in this map exactly while its slot in g_touches holds a
// Touch and its bit in g_indexBitsUsed is set. Code that changes one must change the others.
std::map<intptr_t, int> g_touchIdReorderMap;
Touch* g_touches[kTouchSlots] = {};
uint32_t g_indexBitsUsed = 0;

// Claims the lowest free slot and marks it at once: with mask 00101 it returns 1 and leaves 00111.
// The caller must use the slot or give it back with removeUsedIndexBit. Returns -1 when all are
// taken.
int getUnusedIndex() {
    for (int i = 0; i < kTouchSlots; ++i) {
        if (!(g_indexBitsUsed & (1u << i))) {
            g_indexBitsUsed |= (1u << i);
            return i;
        }
    }
    return -1;
}

// The range check keeps the shift count valid. Clearing a bit that is already clear changes
// nothing.
void removeUsedIndexBit(int index) {
    if (index < 0 || index >= kTouchSlots) return;
    g_indexBitsUsed &= ~(1u << index);
}

// The event lives on the stack for the length of the dispatch, so its address must not be kept
// afterwards.
void dispatchTouches(EventTouch::EventCode code, const std::vector<Touch*>& touches) {
    EventTouch event;
    event.setEventCode(code);
    event.setTouches(touches);
    getPlatformDirectorLink().dispatchEvent(&event);
}

}  // namespace

GLViewProtocol::~GLViewProtocol() = default;

void GLViewProtocol::pollInputEvents() {}

const Size& GLViewProtocol::getFrameSize() const {
    return _screenSize;
}

void GLViewProtocol::setFrameSize(float width, float height) {
    _screenSize = Size(width, height);
    _designResolutionSize = _screenSize;
}

// With NO_BORDER part of the design area lies outside the frame, so the visible part is the frame
// divided by the scale. A 1000 x 500 frame with a 500 x 500 design has scale 2 and shows 500 x 250
// points.
Size GLViewProtocol::getVisibleSize() const {
    if (_resolutionPolicy == ResolutionPolicy::NO_BORDER)
        return Size(_screenSize.width / _scaleX, _screenSize.height / _scaleY);
    return _designResolutionSize;
}

// Half of what is cut off lies on each side. In the example above the origin is (0, (500 - 250) /
// 2) = (0, 125).
Vec2 GLViewProtocol::getVisibleOrigin() const {
    if (_resolutionPolicy == ResolutionPolicy::NO_BORDER)
        return Vec2((_designResolutionSize.width - _screenSize.width / _scaleX) / 2,
                    (_designResolutionSize.height - _screenSize.height / _scaleY) / 2);
    return Vec2(0, 0);
}

Rect GLViewProtocol::getVisibleRect() const {
    return Rect(getVisibleOrigin(), getVisibleSize());
}

void GLViewProtocol::setDesignResolutionSize(float width, float height, ResolutionPolicy resolutionPolicy) {
    // Returns before anything is stored, so the earlier size and policy stay in force.
    if (width == 0.0f || height == 0.0f) return;
    _designResolutionSize = Size(width, height);
    _resolutionPolicy = resolutionPolicy;
    updateDesignResolutionSize();
}

// Needs all four sides to be positive; otherwise the scales and the viewport keep their values and
// the director is not told. It may rewrite one side of _designResolutionSize, so the stored size
// can differ from the one asked for.
void GLViewProtocol::updateDesignResolutionSize() {
    if (!(_screenSize.width > 0 && _screenSize.height > 0 && _designResolutionSize.width > 0 &&
          _designResolutionSize.height > 0))
        return;

    _scaleX = _screenSize.width / _designResolutionSize.width;
    _scaleY = _screenSize.height / _designResolutionSize.height;

    switch (_resolutionPolicy) {
        case ResolutionPolicy::NO_BORDER:
            _scaleX = _scaleY = std::max(_scaleX, _scaleY);
            break;
        // For a 1000 x 500 frame and a 500 x 500 design the scale is 1, and the viewport starts at
        // x = 250 with a bar on either side.
        case ResolutionPolicy::SHOW_ALL:
            _scaleX = _scaleY = std::min(_scaleX, _scaleY);
            break;
        case ResolutionPolicy::FIXED_HEIGHT:
            _scaleX = _scaleY;
            // Rounded up so that the design area reaches the frame's edge: a 1000 x 700 frame with
            // design height 300 has scale 2.333, and 428.6 points become 429.
            _designResolutionSize.width = std::ceil(_screenSize.width / _scaleX);
            break;
        case ResolutionPolicy::FIXED_WIDTH:
            _scaleY = _scaleX;
            _designResolutionSize.height = std::ceil(_screenSize.height / _scaleY);
            break;
        default:
            break;
    }

    // The viewport is centred; with NO_BORDER it overflows and starts below 0.
    float viewPortW = _designResolutionSize.width * _scaleX;
    float viewPortH = _designResolutionSize.height * _scaleY;
    _viewPortRect.setRect((_screenSize.width - viewPortW) / 2, (_screenSize.height - viewPortH) / 2,
                          viewPortW, viewPortH);

    // Comes last, so that the director finds the scales, the adjusted design size and the viewport
    // already finished.
    getPlatformDirectorLink().designResolutionChanged(_designResolutionSize);
}

const Size& GLViewProtocol::getDesignResolutionSize() const {
    return _designResolutionSize;
}

void GLViewProtocol::setViewPortInPoints(float x, float y, float width, float height) {
    // The position is scaled and then shifted by the viewport's origin, while the size is only
    // scaled. With scale 2 and a viewport starting at y = -250, design y 125 lands on pixel 0.
    glViewport(clampedCast<GLint>(x * _scaleX + _viewPortRect.origin.x),
               clampedCast<GLint>(y * _scaleY + _viewPortRect.origin.y),
               clampedCast<GLsizei>(width * _scaleX), clampedCast<GLsizei>(height * _scaleY));
}

void GLViewProtocol::setScissorInPoints(float x, float y, float width, float height) {
    glScissor(clampedCast<GLint>(x * _scaleX + _viewPortRect.origin.x),
              clampedCast<GLint>(y * _scaleY + _viewPortRect.origin.y),
              clampedCast<GLsizei>(width * _scaleX), clampedCast<GLsizei>(height * _scaleY));
}

bool GLViewProtocol::isScissorEnabled() {
    return glIsEnabled(GL_SCISSOR_TEST) != GL_FALSE;
}

// The reverse of setScissorInPoints, read back from GL itself. The box was stored in whole pixels,
// so the result can differ by a fraction of a point from what was set.
Rect GLViewProtocol::getScissorRect() {
    GLfloat params[4] = {};
    glGetFloatv(GL_SCISSOR_BOX, params);
    float x = (params[0] - _viewPortRect.origin.x) / _scaleX;
    float y = (params[1] - _viewPortRect.origin.y) / _scaleY;
    float w = params[2] / _scaleX;
    float h = params[3] / _scaleY;
    return Rect(x, y, w, h);
}

void GLViewProtocol::setViewName(const std::string& viewname) {
    _viewName = viewname;
}

const std::string& GLViewProtocol::getViewName() const {
    return _viewName;
}

const Rect& GLViewProtocol::getViewPortRect() const {
    return _viewPortRect;
}

float GLViewProtocol::getScaleX() const {
    return _scaleX;
}

float GLViewProtocol::getScaleY() const {
    return _scaleY;
}

void GLViewProtocol::handleTouchesBegin(int num, intptr_t ids[], float xs[], float ys[]) {
    std::vector<Touch*> touches;
    for (int i = 0; i < num; ++i) {
        intptr_t id = ids[i];
        // A begin for an id that is still live is dropped; otherwise it would take a second slot
        // that the map, which keeps its first entry, could not lead back to.
        if (g_touchIdReorderMap.count(id)) continue;
        int slot = getUnusedIndex();
        if (slot == -1) continue;  // all slots taken: this finger is ignored for its life

        // The reference made here is held by the slot table until the touch ends or is cancelled.
        Touch* touch = g_touches[slot] = new Touch();
        touch->setTouchInfo(slot, (xs[i] - _viewPortRect.origin.x) / _scaleX,
                            (ys[i] - _viewPortRect.origin.y) / _scaleY);
        g_touchIdReorderMap.emplace(id, slot);
        touches.push_back(touch);
    }
    if (touches.empty()) return;
    dispatchTouches(EventTouch::EventCode::BEGAN, touches);
}

void GLViewProtocol::handleTouchesMove(int num, intptr_t ids[], float xs[], float ys[]) {
    std::vector<Touch*> touches;
    for (int i = 0; i < num; ++i) {
        auto it = g_touchIdReorderMap.find(ids[i]);
        // Ids without an entry belong to fingers that found no free slot or have already ended.
        // The rest go out together in one event.
        if (it == g_touchIdReorderMap.end()) continue;
        Touch* touch = g_touches[it->second];
        if (!touch) return;
        touch->setTouchInfo(it->second, (xs[i] - _viewPortRect.origin.x) / _scaleX,
                            (ys[i] - _viewPortRect.origin.y) / _scaleY);
        touches.push_back(touch);
    }
    if (touches.empty()) return;
    dispatchTouches(EventTouch::EventCode::MOVED, touches);
}

// Shared by end and cancel, which differ only in the event code. The table entries are cleared
// before the dispatch, so a touch that begins inside a listener can already take a freed slot.
void GLViewProtocol::handleTouchesOfEndOrCancel(int eventCode, int num, intptr_t ids[], float xs[],
                                                float ys[]) {
    std::vector<Touch*> touches;
    for (int i = 0; i < num; ++i) {
        auto it = g_touchIdReorderMap.find(ids[i]);
        if (it == g_touchIdReorderMap.end()) continue;
        // Copied out because erasing the map entry below makes the iterator invalid.
        int slot = it->second;
        Touch* touch = g_touches[slot];
        if (!touch) return;
        touch->setTouchInfo(slot, (xs[i] - _viewPortRect.origin.x) / _scaleX,
                            (ys[i] - _viewPortRect.origin.y) / _scaleY);
        touches.push_back(touch);
        g_touches[slot] = nullptr;
        removeUsedIndexBit(slot);
        g_touchIdReorderMap.erase(it);
    }
    if (touches.empty()) return;
    dispatchTouches(static_cast<EventTouch::EventCode>(eventCode), touches);
    // Released only after the dispatch, since the listeners still read these touches although the
    // tables no longer hold them.
    for (Touch* touch : touches) touch->release();
}

void GLViewProtocol::handleTouchesEnd(int num, intptr_t ids[], float xs[], float ys[]) {
    handleTouchesOfEndOrCancel(static_cast<int>(EventTouch::EventCode::ENDED), num, ids, xs, ys);
}

void GLViewProtocol::handleTouchesCancel(int num, intptr_t ids[], float xs[], float ys[]) {
    handleTouchesOfEndOrCancel(static_cast<int>(EventTouch::EventCode::CANCELLED), num, ids, xs, ys);
}

}  // namespace stage
