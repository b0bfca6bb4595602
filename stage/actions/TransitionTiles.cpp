/*
 * Runs scene changes in which a NodeGrid proxy draws a scene through a tiled grid effect. Entering
 * starts the base transition, points the proxy at the outgoing scene and runs a sequence on it:
 * the effect, the finish action, then StopGrid. Leaving detaches the proxy before the base
 * transition exits. One family draws the proxy over the live incoming scene, so the effect
 * uncovers it; the split family draws the proxy alone and changes its target halfway.
 */
#include "stage/actions/TransitionTiles.h"

#include "stage/actions/CallFunc.h"
#include "stage/actions/EaseRate.h"
#include "stage/actions/FadeOutTiles.h"
#include "stage/actions/Sequence.h"
#include "stage/actions/SplitCols.h"
#include "stage/actions/SplitRows.h"
#include "stage/actions/StopGrid.h"
#include "stage/actions/TurnOffTiles.h"
#include "stage/scene/Director.h"
#include "stage/scene/NodeGrid.h"

namespace stage {

namespace {

// The retain here pairs with the release in each transition's destructor, so the proxy lasts as
// long as its transition.
NodeGrid* makeProxy() {
    NodeGrid* proxy = NodeGrid::create();
    proxy->retain();
    return proxy;
}

// The proxy shows `target` and runs its actions until endProxyRun.
void startProxyRun(NodeGrid* proxy, Scene* target) {
    proxy->setTarget(target);
    // The proxy has no parent to enter it, so it is entered by hand.
    proxy->onEnter();
}

void endProxyRun(NodeGrid* proxy) {
    proxy->setTarget(nullptr);
    // The check keeps onExit paired with onEnter when the proxy is not running.
    if (proxy->isRunning()) proxy->onExit();
}

// The second-drawn node covers the first.
void drawInOrder(bool inOnTop, Node* proxy, Scene* in, Renderer* renderer, const Mat4& transform, uint32_t flags) {
    Node* first = inOnTop ? proxy : in;
    Node* second = inOnTop ? in : proxy;
    first->visit(renderer, transform, flags);
    second->visit(renderer, transform, flags);
}

}  // namespace

Size TransitionOutSceneTiles::tileGridSize(const Size& winSize) {
    // Truncation gives whole columns: 960 x 640 has aspect 1.5 and gives 18 x 12 tiles. A height
    // of 0 counts as aspect 1, giving 12 x 12.
    const float aspect = winSize.height > 0 ? winSize.width / winSize.height : 1.0f;
    return Size(static_cast<float>(static_cast<int>(12.0f * aspect)), 12.0f);
}

TransitionOutSceneTiles::TransitionOutSceneTiles() : _outSceneProxy(makeProxy()) {}
TransitionOutSceneTiles::~TransitionOutSceneTiles() { _outSceneProxy->release(); }

// With false, drawInOrder visits the incoming scene first and the proxy last, so it shows wherever
// a tile is gone.
void TransitionOutSceneTiles::sceneOrder() { _inSceneOnTop = false; }

void TransitionOutSceneTiles::onEnter() {
    TransitionScene::onEnter();
    startProxyRun(_outSceneProxy, _outScene);
    const Size grid = tileGridSize(Director::getInstance()->getWinSize());
    ActionInterval* a = easeActionWithAction(tileEffect(grid));
    runTracked(_outSceneProxy, Sequence::create(a, finishAction(), StopGrid::create(), nullptr));
}

void TransitionOutSceneTiles::onExit() {
    endProxyRun(_outSceneProxy);
    TransitionScene::onExit();
}

void TransitionOutSceneTiles::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    Node::draw(renderer, transform, flags);
    drawInOrder(_inSceneOnTop, _outSceneProxy, _inScene, renderer, transform, flags);
}

ActionInterval* TransitionOutSceneTiles::easeActionWithAction(ActionInterval* action) { return action; }

ActionInterval* TransitionTurnOffTiles::tileEffect(const Size& size) { return TurnOffTiles::create(_duration, size); }

TransitionSplitCols::TransitionSplitCols() : _gridProxy(makeProxy()) {}
TransitionSplitCols::~TransitionSplitCols() { _gridProxy->release(); }

void TransitionSplitCols::onEnter() {
    TransitionScene::onEnter();
    startProxyRun(_gridProxy, _outScene);
    ActionInterval* split = action();
    // A duration of 1 s gives 0.5 s of splitting, the swap, then 0.5 s of the reverse. The lambda
    // holds a bare this, so the transition must outlive the sequence.
    ActionInterval* seq = Sequence::create(split, CallFunc::create([this] { switchTargetToInscene(); }),
                                           split->reverse(), nullptr);
    // The ease wraps both halves together, so the motion is fastest around the swap.
    runTracked(_gridProxy,
               Sequence::create(easeActionWithAction(seq), finishAction(), StopGrid::create(), nullptr));
}

void TransitionSplitCols::onExit() {
    endProxyRun(_gridProxy);
    TransitionScene::onExit();
}

void TransitionSplitCols::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    Node::draw(renderer, transform, flags);
    _gridProxy->visit(renderer, transform, flags);
}

ActionInterval* TransitionSplitCols::action() { return SplitCols::create(_duration / 2, 3); }
ActionInterval* TransitionSplitRows::action() { return SplitRows::create(_duration / 2, 3); }

ActionInterval* TransitionSplitCols::easeActionWithAction(ActionInterval* action) {
    return EaseInOut::create(action, 3.0f);
}

// As draw visits only the proxy, this call alone replaces the picture on screen.
void TransitionSplitCols::switchTargetToInscene() { _gridProxy->setTarget(_inScene); }

// The inherited tileEffect calls this virtual, so a direction needs only its own override.
ActionInterval* TransitionFadeTR::actionWithSize(const Size& size) { return FadeOutTRTiles::create(_duration, size); }
ActionInterval* TransitionFadeBL::actionWithSize(const Size& size) { return FadeOutBLTiles::create(_duration, size); }
ActionInterval* TransitionFadeUp::actionWithSize(const Size& size) { return FadeOutUpTiles::create(_duration, size); }
ActionInterval* TransitionFadeDown::actionWithSize(const Size& size) {
    return FadeOutDownTiles::create(_duration, size);
}

}  // namespace stage
