/*
 * Renders one scene into a texture and animates a progress timer that shows it. onEnter fixes the
 * order: setupTransition picks the scene and percentages, the capture is drawn, then
 * progressTimerNodeWithRenderTexture supplies the timer. Most kinds replace only that last step,
 * while the in-out kind also swaps the captured scene and the direction. The timer is a child of
 * the transition and leaves with it in onExit.
 */
#include "stage/actions/TransitionProgress.h"

#include "stage/actions/ProgressTo.h"
#include "stage/actions/Sequence.h"
#include "stage/foundation/Log.h"
#include "stage/scene/Director.h"
#include "stage/scene/ProgressTimer.h"
#include "stage/scene/RenderTexture.h"
#include "stage/scene/Sprite.h"

namespace stage {

namespace {

constexpr int kTimerZ = 2;

// A bar timer with the given midpoint and change rate.
ProgressTimer* barTimer(ProgressTimer* timer, const Vec2& midpoint, const Vec2& rate, float percentage) {
    // Passing null through lets a failure in makeTimer reach onEnter, which then finishes at once.
    if (!timer) return nullptr;
    timer->setType(ProgressTimer::Type::BAR);
    timer->setMidpoint(midpoint);
    timer->setBarChangeRate(rate);
    timer->setPercentage(percentage);
    return timer;
}

ProgressTimer* radialTimer(ProgressTimer* timer, bool reverse) {
    if (!timer) return nullptr;
    timer->setType(ProgressTimer::Type::RADIAL);
    timer->setReverseProgress(reverse);
    timer->setPercentage(100);
    return timer;
}

}  // namespace

void TransitionProgress::sceneOrder() { _inSceneOnTop = false; }
// The outgoing scene is drawn second and hides the live incoming one, which is seen only through
// the growing image.
void TransitionProgressInOut::sceneOrder() { _inSceneOnTop = false; }

void TransitionProgress::setupTransition() {
    _capturedScene = _outScene;
    _toPercentage = 0;
    _fromPercentage = 100;
}

void TransitionProgressInOut::setupTransition() {
    _capturedScene = _inScene;
    _toPercentage = 100;
    _fromPercentage = 0;
}

void TransitionProgress::onEnter() {
    TransitionScene::onEnter();
    // Must precede the capture, which reads _capturedScene. The base onEnter has already entered
    // the incoming scene, so that one can be captured too.
    setupTransition();
    const Size& s = Director::getInstance()->getWinSize();
    RenderTexture* texture = RenderTexture::create(static_cast<int>(s.width), static_cast<int>(s.height));
    ProgressTimer* node = nullptr;
    if (texture) {
        texture->getSprite()->setAnchorPoint(Vec2(0.5f, 0.5f));
        texture->setPosition(Vec2(s.width / 2, s.height / 2));
        texture->setAnchorPoint(Vec2(0.5f, 0.5f));
        // Clears to opaque black, so places where the scene draws nothing are black in the image
        // rather than see-through.
        texture->beginWithClear(0, 0, 0, 1);
        _capturedScene->visit();
        texture->end();
        // Comes after the capture, since a hidden scene would leave the image empty. When the
        // incoming scene was captured, the outgoing one stays visible.
        if (_capturedScene == _outScene) hideOutShowIn();
        node = progressTimerNodeWithRenderTexture(texture);
    }
    if (!node) {
        // Nothing to wipe: end now rather than leave input off with no end in sight.
        log("TransitionProgress: no capture or no timer; the transition ends at once");
        finish();
        return;
    }
    runTracked(node, Sequence::create(ProgressFromTo::create(_duration, _fromPercentage, _toPercentage),
                                      finishAction(), nullptr));
    addChild(node, kTimerZ, kSceneProgressTag);
}

void TransitionProgress::onExit() {
    // Runs before the base stops the tracked action; the reference taken by runTracked keeps the
    // timer valid for that.
    removeChildByTag(kSceneProgressTag, true);
    TransitionScene::onExit();
}

ProgressTimer* TransitionProgress::progressTimerNodeWithRenderTexture(RenderTexture*) { return nullptr; }

ProgressTimer* TransitionProgress::makeTimer(RenderTexture* texture) {
    ProgressTimer* timer = ProgressTimer::create(texture->getSprite());
    if (!timer) return nullptr;
    timer->getSprite()->setFlippedY(true);
    const Size& s = Director::getInstance()->getWinSize();
    timer->setPosition(Vec2(s.width / 2, s.height / 2));
    timer->setAnchorPoint(Vec2(0.5f, 0.5f));
    return timer;
}

ProgressTimer* TransitionProgressRadialCCW::progressTimerNodeWithRenderTexture(RenderTexture* texture) {
    return radialTimer(makeTimer(texture), false);
}
ProgressTimer* TransitionProgressRadialCW::progressTimerNodeWithRenderTexture(RenderTexture* texture) {
    return radialTimer(makeTimer(texture), true);
}
ProgressTimer* TransitionProgressHorizontal::progressTimerNodeWithRenderTexture(RenderTexture* texture) {
    // The rate (1, 0) lets only the width follow the percentage; the vertical kind uses (0, 1) for
    // the height.
    return barTimer(makeTimer(texture), Vec2(1, 0), Vec2(1, 0), 100);
}
ProgressTimer* TransitionProgressVertical::progressTimerNodeWithRenderTexture(RenderTexture* texture) {
    return barTimer(makeTimer(texture), Vec2(0, 0), Vec2(0, 1), 100);
}
ProgressTimer* TransitionProgressInOut::progressTimerNodeWithRenderTexture(RenderTexture* texture) {
    // Starts at 0 to match _fromPercentage; at 100 the whole image could flash up before the first
    // step.
    return barTimer(makeTimer(texture), Vec2(0.5f, 0.5f), Vec2(1, 1), 0);
}
ProgressTimer* TransitionProgressOutIn::progressTimerNodeWithRenderTexture(RenderTexture* texture) {
    return barTimer(makeTimer(texture), Vec2(0.5f, 0.5f), Vec2(1, 1), 100);
}

}  // namespace stage
