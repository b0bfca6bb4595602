/*
 * Shows both scenes through grid proxies and runs a page turn on the proxy that acts as the page.
 * The backwards flag decides which proxy turns and which is drawn on top, and it has to be set
 * before the base init, which calls sceneOrder. The proxies are not children, so this class
 * enters, exits and draws them itself.
 */
#include "stage/actions/TransitionPageTurn.h"

#include "stage/actions/ActionInstant.h"
#include "stage/actions/PageTurn3D.h"
#include "stage/actions/ReverseTime.h"
#include "stage/actions/Sequence.h"
#include "stage/actions/StopGrid.h"
#include "stage/renderer/Renderer.h"
#include "stage/scene/Director.h"
#include "stage/scene/NodeGrid.h"

#include <GLES2/gl2.h>

namespace stage {

TransitionPageTurn* TransitionPageTurn::create(float duration, Scene* scene, bool backwards) {
    return makeTransition<TransitionPageTurn>(
        [&](TransitionPageTurn* t) { return t->initWithDuration(duration, scene, backwards); });
}

TransitionPageTurn::TransitionPageTurn() : _inSceneProxy(NodeGrid::create()), _outSceneProxy(NodeGrid::create()) {
    // No parent holds the proxies, so these references keep them alive until the destructor.
    _inSceneProxy->retain();
    _outSceneProxy->retain();
}

TransitionPageTurn::~TransitionPageTurn() {
    _inSceneProxy->release();
    _outSceneProxy->release();
}

bool TransitionPageTurn::initWithDuration(float duration, Scene* scene, bool backwards) {
    _backwards = backwards;  // sceneOrder reads it
    return TransitionScene::initWithDuration(duration, scene);
}

void TransitionPageTurn::sceneOrder() { _inSceneOnTop = _backwards; }

Size TransitionPageTurn::pageGridSize(const Size& winSize) {
    // The longer side gets 16 tiles: 1024 x 768 gives 16 x 12 tiles of 64 x 64.
    return winSize.width > winSize.height ? Size(16, 12) : Size(12, 16);
}

ActionInterval* TransitionPageTurn::actionWithSize(const Size& size) {
    ActionInterval* turn = PageTurn3D::create(_duration, size);
    return _backwards ? ReverseTime::create(turn) : turn;
}

void TransitionPageTurn::onEnter() {
    TransitionScene::onEnter();
    _inSceneProxy->setTarget(_inScene);
    _outSceneProxy->setTarget(_outScene);
    _inSceneProxy->onEnter();
    _outSceneProxy->onEnter();
    ActionInterval* a = actionWithSize(pageGridSize(Director::getInstance()->getWinSize()));
    if (!_backwards) {
        // finish() only schedules the hand-over, so the sequence still goes on to StopGrid after
        // it.
        runTracked(_outSceneProxy, Sequence::create(a, finishAction(), StopGrid::create(), nullptr));
    } else {
        // The incoming proxy is on top, so it stays hidden until Show runs; otherwise it could
        // cover the outgoing scene, still flat, before the turn begins.
        _inSceneProxy->setVisible(false);
        runTracked(_inSceneProxy,
                   Sequence::create(Show::create(), a, finishAction(), StopGrid::create(), nullptr));
    }
}

void TransitionPageTurn::onExit() {
    _outSceneProxy->setTarget(nullptr);
    _inSceneProxy->setTarget(nullptr);
    if (_outSceneProxy->isRunning()) _outSceneProxy->onExit();
    if (_inSceneProxy->isRunning()) _inSceneProxy->onExit();
    TransitionScene::onExit();
}

void TransitionPageTurn::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    // Skips TransitionScene::draw, which would visit both scenes directly as well as through their
    // proxies.
    Node::draw(renderer, transform, flags);
    NodeGrid* under = _inSceneOnTop ? _outSceneProxy : _inSceneProxy;
    NodeGrid* page = _inSceneOnTop ? _inSceneProxy : _outSceneProxy;
    under->visit(renderer, transform, flags);
    // The offset is switched by queued commands so that it takes effect around the page's own
    // draws. The renderer receives their addresses, hence members rather than locals.
    _enableOffsetCommand.init(_globalZOrder);
    _enableOffsetCommand.func = [this] { onEnablePolygonOffset(); };
    renderer->addCommand(&_enableOffsetCommand);
    page->visit(renderer, transform, flags);
    _disableOffsetCommand.init(_globalZOrder);
    _disableOffsetCommand.func = [this] { onDisablePolygonOffset(); };
    renderer->addCommand(&_disableOffsetCommand);
}

void TransitionPageTurn::onEnablePolygonOffset() {
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Negative values pull the page's fragments nearer in depth, so it wins over the scene below
    // where they nearly touch.
    glPolygonOffset(-20, -20);
}

void TransitionPageTurn::onDisablePolygonOffset() {
    glDisable(GL_POLYGON_OFFSET_FILL);
    // This is global OpenGL state and would otherwise carry over into later draws.
    glPolygonOffset(0, 0);
}

}  // namespace stage
