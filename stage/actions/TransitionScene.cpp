/*
 * Carries a change of screens from start to hand-over. initWithDuration takes hold of both scenes,
 * onEnter turns input off and enters the incoming one, and the kinds animate through runTracked.
 * finish() then schedules setNewScene, which has the director replace the transition. onExit reads
 * _handedOver to tell a completed change from an early removal.
 */
#include "stage/actions/TransitionScene.h"

#include "stage/actions/Action.h"
#include "stage/actions/CallFunc.h"
#include "stage/foundation/Log.h"
#include "stage/foundation/Scheduler.h"
#include "stage/scene/Director.h"
#include "stage/scene/EventDispatcher.h"

#include <cmath>

namespace stage {

namespace {

// Back to the resting pose the next screen expects.
void resetScene(Scene* scene, bool visible) {
    if (!scene) return;
    scene->setVisible(visible);
    scene->setPosition(Vec2::ZERO);
    scene->setScale(1.0f);
    scene->setRotation(0.0f);
    scene->setAdditionalTransform(nullptr);
}

}  // namespace

TransitionScene* TransitionScene::create(float duration, Scene* scene) {
    return makeTransition<TransitionScene>([&](TransitionScene* t) { return t->initWithDuration(duration, scene); });
}

TransitionScene::~TransitionScene() {
    for (auto& [target, action] : _tracked) {
        action->release();
        target->release();
    }
    // Both are still null when initWithDuration refused, as makeTransition deletes such an object.
    if (_inScene) _inScene->release();
    if (_outScene) _outScene->release();
}

bool TransitionScene::initWithDuration(float duration, Scene* scene) {
    // The refusals come before any retain, so a failed init has nothing to undo.
    if (!scene) {
        log("TransitionScene: the incoming scene is null");
        return false;
    }
    Director* director = Director::getInstance();
    Scene* running = director->getRunningScene();
    if (scene == running) {
        log("TransitionScene: the incoming scene is already running");
        return false;
    }
    if (!Scene::init()) return false;
    if (!(duration >= 0.0f)) {  // negative or NaN
        log("TransitionScene: duration %f runs as 0", static_cast<double>(duration));
        duration = 0.0f;
    }
    _duration = duration;
    scene->retain();
    _inScene = scene;
    // With no running scene an empty one takes its place, so _outScene is set after every
    // successful init.
    _outScene = running ? running : Scene::create();
    _outScene->retain();
    // Called last, so an override finds both scenes and the duration in place.
    sceneOrder();
    return true;
}

void TransitionScene::sceneOrder() { _inSceneOnTop = true; }

void TransitionScene::onEnter() {
    Scene::onEnter();
    if (_eventDispatcher) _eventDispatcher->setEnabled(false);
    // The outgoing scene is only told that the change began; it is still drawn, and its onExit
    // waits for ours.
    if (_outScene) _outScene->onExitTransitionDidStart();
    if (_inScene) _inScene->onEnter();
}

void TransitionScene::onExit() {
    Scene::onExit();
    if (_eventDispatcher) _eventDispatcher->setEnabled(true);
    // Stopping comes before the resets below, so no action can move a scene out of its resting
    // pose again.
    stopTrackedActions();
    if (_outScene && _outScene->isRunning()) _outScene->onExit();
    if (!_inScene) return;
    if (_handedOver) {
        _inScene->onEnterTransitionDidFinish();
    } else {
        // Removed before the hand-over: the incoming scene is not the one shown next, so it
        // leaves with us (the director enters it anew if it is the replacement after all),
        // and both scenes are put back at rest wherever the kind's actions had taken them.
        resetScene(_inScene, true);
        resetScene(_outScene, true);
        if (_inScene->isRunning()) _inScene->onExit();
    }
}

void TransitionScene::cleanup() {
    Scene::cleanup();
    // The flag is set in setNewScene, so after an early removal it is false and the outgoing scene
    // is not cleaned up.
    if (_sendCleanupToScene && _outScene) _outScene->cleanup();
}

void TransitionScene::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    Scene::draw(renderer, transform, flags);
    Scene* first = _inSceneOnTop ? _outScene : _inScene;
    Scene* second = _inSceneOnTop ? _inScene : _outScene;
    if (first) first->visit(renderer, transform, flags);
    if (second) second->visit(renderer, transform, flags);
}

void TransitionScene::finish() {
    resetScene(_inScene, true);
    resetScene(_outScene, false);
    // The call often comes from inside a tracked sequence; scheduling lets that step return before
    // setNewScene stops and releases the sequence.
    schedule(STAGE_SCHEDULE_SELECTOR(TransitionScene::setNewScene), 0.0f);
}

void TransitionScene::hideOutShowIn() {
    if (_inScene) _inScene->setVisible(true);
    if (_outScene) _outScene->setVisible(false);
}

void TransitionScene::setNewScene(float) {
    // An interval of 0 repeats on each tick, so this makes the hand-over happen once.
    unschedule(STAGE_SCHEDULE_SELECTOR(TransitionScene::setNewScene));
    Director* director = Director::getInstance();
    _sendCleanupToScene = director->isSendCleanupToScene();
    _handedOver = true;
    // With a zero duration an action may still step after finish in the same frame: stop
    // what we started and put the scenes at rest again.
    stopTrackedActions();
    resetScene(_inScene, true);
    // finish() hid the outgoing scene; it is made visible again in case it is shown later.
    resetScene(_outScene, true);
    director->replaceScene(_inScene);
}

void TransitionScene::runTracked(Node* target, Action* action) {
    // A null target or action is dropped silently, along with any finish step it carried.
    if (!target || !action) return;
    target->retain();
    action->retain();
    _tracked.emplace_back(target, action);
    target->runAction(action);
}

FiniteTimeAction* TransitionScene::finishAction() {
    // Captures a bare this, so the step belongs in a tracked sequence, which onExit stops.
    return CallFunc::create([this] { finish(); });
}

void TransitionScene::stopTrackedActions() {
    for (auto& [target, action] : _tracked) {
        // Our references keep both objects valid during the stop. Clearing the list afterwards
        // makes a second call, from onExit after setNewScene, do nothing.
        target->stopAction(action);
        action->release();
        target->release();
    }
    _tracked.clear();
}

TransitionSceneOriented* TransitionSceneOriented::create(float duration, Scene* scene, Orientation orientation) {
    return makeTransition<TransitionSceneOriented>([&](TransitionSceneOriented* t) {
        if (!t->initWithDuration(duration, scene)) return false;
        // Set after init, so sceneOrder has already run and would still see FIRST.
        t->_orientation = orientation;
        return true;
    });
}

}  // namespace stage
