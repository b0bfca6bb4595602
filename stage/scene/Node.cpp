/*
 * Implements the element of the scene tree: ownership of children, the enter and exit life cycle,
 * transforms and the recursive drawing walk. Transform setters record a value and mark the matrix
 * dirty; it is rebuilt when getNodeToParentTransform() is next asked, and visit() carries change
 * flags down to the children. Callbacks may alter the tree in mid-walk, so the life-cycle walks
 * retain the nodes they visit. Actions, timers and listeners live in separate services that are
 * paused and resumed as the node leaves and enters. Colour and opacity are pushed down at once by
 * cascades, and physics bodies follow the setters.
 */
#include "stage/scene/Node.h"

#include "stage/actions/ActionManager.h"
#include "stage/foundation/Component.h"
#include "stage/foundation/ComponentContainer.h"
#include "stage/foundation/Log.h"
#include "stage/foundation/ScriptEngine.h"
#include "stage/foundation/SmallObjectPool.h"
#include "stage/foundation/StringUtils.h"
#include "stage/foundation/Touch.h"
#include "stage/foundation/math/Float4.h"
#include "stage/physics/PhysicsBody.h"
#include "stage/physics/PhysicsWorld.h"
#include "stage/renderer/GLProgramState.h"
#include "stage/renderer/Renderer.h"
#include "stage/renderer/RendererServices.h"
#include "stage/scene/Director.h"
#include "stage/scene/EventDispatcher.h"
#include "stage/scene/NodeWatcher.h"
#include "stage/scene/Scene.h"

#include <algorithm>
#include <cmath>
#include <regex>

namespace stage {

#if defined(__SANITIZE_ADDRESS__)
// Under AddressSanitizer each node is a heap block of its own, so the tool can notice a use after
// free that a pool reusing its blocks would hide.
void* Node::operator new(size_t size) { return ::operator new(size); }
void* Node::operator new(size_t size, const std::nothrow_t&) noexcept { return ::operator new(size, std::nothrow); }
void Node::operator delete(void* block, size_t) noexcept { ::operator delete(block); }
#else
// The pool needs the block size back, hence the sized delete below. As the destructor is virtual,
// that delete receives the size of the most derived class.
void* Node::operator new(size_t size) { return SmallObjectPool::shared().allocate(size); }
void* Node::operator new(size_t size, const std::nothrow_t&) noexcept {
    // The function is noexcept, so an exception leaving it would end the program; create() tests
    // for null instead.
    try {
        return SmallObjectPool::shared().allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void Node::operator delete(void* block, size_t size) noexcept { SmallObjectPool::shared().deallocate(block, size); }
#endif

// Next arrival number, shared by all nodes. Each add and each reorder takes one, so among equal z
// values the latest sorts last and is visited last.
int32_t Node::s_globalOrderOfArrival = 1;
// Number of nodes that hold a physics body. While it is 0, the setters skip the climb to the scene
// and the walk through the subtree.
int Node::s_physicsBodyCount = 0;

namespace {

// Degrees to radians with the single-precision factor.
constexpr float kDegreesToRadians = 0.01745329238f;

// Mat4::translate on a matrix held as four columns: the same operations in the same order
// in each lane, so the same bits.
void translateColumns(Float4 (&c)[4], float x, float y, float z) {
    // The old columns are copied because c is overwritten below. Identity columns moved by (5, 7,
    // 0) get the last column (5, 7, 0, 1). The products with 0 and 1 matter for signed zeros and
    // non-finite values, so dropping them could change the bits.
    const Float4 c0 = c[0], c1 = c[1], c2 = c[2], c3 = c[3];
    c[0] = c0 * 1.0f + c1 * 0.0f + c2 * 0.0f + c3 * 0.0f;
    c[1] = c0 * 0.0f + c1 * 1.0f + c2 * 0.0f + c3 * 0.0f;
    c[2] = c0 * 0.0f + c1 * 0.0f + c2 * 1.0f + c3 * 0.0f;
    c[3] = c0 * x + c1 * y + c2 * z + c3 * 1.0f;
}

// Asked by the constructor, which keeps the answer in _scriptType for the life-cycle methods.
int currentScriptType() {
    ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine();
    return engine ? engine->getScriptType() : kScriptTypeNone;
}

// The component container lives below the scene library and reaches its owner node
// through these.
void installComponentOwnerHooks() {
    // A function-local static is initialised once, however many nodes come here from
    // addComponent().
    static const bool installed = [] {
        ComponentContainer::OwnerHooks hooks;
        hooks.retain = [](Node* owner) { owner->retain(); };
        hooks.release = [](Node* owner) { owner->release(); };
        hooks.unscheduleUpdate = [](Node* owner) { owner->unscheduleUpdate(); };
        ComponentContainer::setOwnerHooks(hooks);
        return true;
    }();
    (void)installed;
}

// Calls `fn` on each child of `parent`, children appended during the walk included.
// The child is retained for the call; a child removed during the walk is not visited.
template <class Fn>
void forEachChildIncludingAdded(Vector<Node*>& children, Fn fn) {
    // The size is read afresh each round, which is how appended children are reached. If fn
    // removes A from A, B, C, then B slides to index 0 and i stays 0, so B is not skipped.
    for (ssize_t i = 0; i < children.size();) {
        Node* child = children.at(i);
        child->retain();
        fn(child);
        if (i < children.size() && children.at(i) == child) {
            ++i;
        } else {
            // The walk moved under us: carry on after the child, or at its old place
            // when it was removed.
            const ssize_t now = children.getIndex(child);
            if (now >= 0) i = now + 1;
        }
        child->release();
    }
}

// Calls `fn` on the children present when the walk starts that are still children of
// `parent` when their turn comes. Children appended during the walk are left out.
template <class Fn>
void forEachChildPresent(Node* parent, Vector<Node*>& children, Fn fn) {
    if (children.empty()) return;
    const Vector<Node*> present = children;  // retains each child for the walk
    for (Node* child : present) {
        if (child->getParent() == parent) fn(child);
    }
}

}  // namespace

// Drawing order for sortAllChildren(): local z first, then arrival. A node with z 0 and arrival 7
// comes before one with z 0 and arrival 9, and both come before z 1 with arrival 2.
bool nodeComparisonLess(Node* n1, Node* n2) {
    return n1->getLocalZOrder() < n2->getLocalZOrder() ||
           (n1->getLocalZOrder() == n2->getLocalZOrder() && n1->getOrderOfArrival() < n2->getOrderOfArrival());
}

// ---- creation and destruction ----

Node* Node::create() {
    auto* node = new (std::nothrow) Node();
    if (node && node->init()) {
        node->autorelease();
        return node;
    }
    delete node;
    return nullptr;
}

// Takes the director's services of this moment and holds a reference on each, so they stay valid
// for the node even if the director changes to others.
Node::Node() {
    Director* director = Director::getInstance();
    _scheduler = director->getScheduler();
    STAGE_SAFE_RETAIN(_scheduler);
    _actionManager = director->getActionManager();
    STAGE_SAFE_RETAIN(_actionManager);
    _eventDispatcher = director->getEventDispatcher();
    STAGE_SAFE_RETAIN(_eventDispatcher);
    _scriptType = currentScriptType();
}

Node::~Node() {
    // First, while the node still holds its user object (a watcher may be it); one at a
    // time, as a watcher told may stop another from watching.
    while (_watchers && !_watchers->empty()) {
        // Taken off the list before the call, so a removeWatcher() made inside nodeDestroyed()
        // changes a list that no iterator is walking.
        NodeWatcher* watcher = _watchers->back();
        _watchers->pop_back();
        watcher->nodeDestroyed(this);
    }
    // Goes through the setter, so the body leaves its world, loses its pointer to this node and is
    // taken off the count.
    setPhysicsBody(nullptr);
    if (_scriptUpdateHandler) {
        if (ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine())
            engine->removeScriptHandler(_scriptUpdateHandler);
        _scriptUpdateHandler = 0;
    }
    STAGE_SAFE_RELEASE_NULL(_userObject);
    STAGE_SAFE_RELEASE_NULL(_glProgramState);

    // A child retained elsewhere outlives this node, and its parent pointer must not dangle.
    for (Node* child : _children) child->_parent = nullptr;

    // Done before the scheduler is released: the container's owner hook can call
    // unscheduleUpdate(), which uses _scheduler.
    removeAllComponents();
    delete _componentContainer;
    _componentContainer = nullptr;

    STAGE_SAFE_RELEASE_NULL(_actionManager);
    STAGE_SAFE_RELEASE_NULL(_scheduler);
    if (_eventDispatcher) {
        // The dispatcher can outlive the node, so it has to forget the node's listeners before the
        // memory goes.
        _eventDispatcher->removeEventListenersForTarget(this);
        _eventDispatcher->release();
        _eventDispatcher = nullptr;
    }
}

bool Node::init() { return true; }

std::string Node::getDescription() const { return StringUtils::format("<Node | Tag = %d", _tag); }

// ---- z order ----

void Node::setLocalZOrder(int z) {
    if (_localZOrder == z) return;
    _localZOrder = z;
    // The parent also gives the node a new arrival number, so a node moved to a z value already in
    // use sorts after the nodes that had it.
    if (_parent) _parent->reorderChild(this, z);
    if (_eventDispatcher) _eventDispatcher->setDirtyForNode(this);
}

void Node::setGlobalZOrder(float globalZOrder) {
    if (_globalZOrder == globalZOrder) return;
    _globalZOrder = globalZOrder;
    if (_eventDispatcher) _eventDispatcher->setDirtyForNode(this);
}

// ---- identity ----

void Node::setName(const std::string& name) {
    _name = name;
    // Must stay the hash of _name: getChildByName() compares it first and would miss the node if
    // it were stale.
    _nameHash = std::hash<std::string>()(name);
}

void Node::setUserObject(Ref* userObject) {
    // Retained before the old one is released, so setting the same object again cannot destroy it
    // in between.
    STAGE_SAFE_RETAIN(userObject);
    STAGE_SAFE_RELEASE(_userObject);
    _userObject = userObject;
}

void Node::addWatcher(NodeWatcher* watcher) {
    if (!watcher) return;
    if (!_watchers) _watchers = std::make_unique<std::vector<NodeWatcher*>>();
    // A watcher is listed once however often it is added, so one removeWatcher() is enough. The
    // list holds plain pointers and keeps no watcher alive.
    if (std::find(_watchers->begin(), _watchers->end(), watcher) == _watchers->end()) _watchers->push_back(watcher);
}

void Node::removeWatcher(NodeWatcher* watcher) {
    if (_watchers) _watchers->erase(std::remove(_watchers->begin(), _watchers->end(), watcher), _watchers->end());
}

void Node::setGLProgramState(GLProgramState* glProgramState) {
    if (glProgramState == _glProgramState) return;
    STAGE_SAFE_RETAIN(glProgramState);
    STAGE_SAFE_RELEASE(_glProgramState);
    _glProgramState = glProgramState;
}

GLProgram* Node::getGLProgram() const {
    return _glProgramState ? _glProgramState->getGLProgram() : nullptr;
}

void Node::setGLProgram(GLProgram* program) {
    if (_glProgramState && _glProgramState->getGLProgram() == program) return;
    setGLProgramState(program ? GLProgramState::getOrCreateWithGLProgram(program) : nullptr);
}

// ---- hierarchy ----

namespace {

// False, with a log line, for a null child, one that already has a parent, and the parent
// itself or one of its ancestors (which would close a loop): addChild leaves the graph
// unchanged then.
bool canAdopt(const Node* parent, const Node* child) {
    // Climbs from the new parent to the root. With A above B above C, adding A to C visits C, B
    // and A, finds A and refuses.
    bool loop = false;
    for (const Node* node = parent; node && child && !loop; node = node->getParent()) loop = node == child;
    if (child && !child->getParent() && !loop) return true;
    log("Node: refused to add a null child, one that has a parent, or this node or one of its parents");
    return false;
}

}  // namespace

void Node::addChild(Node* child) {
    // Tested here as well as in addChildHelper(), because the child's z order and name are read
    // before the helper runs.
    if (canAdopt(this, child)) addChild(child, child->getLocalZOrder(), child->_name);
}

void Node::addChild(Node* child, int localZOrder) {
    if (canAdopt(this, child)) addChild(child, localZOrder, child->_name);
}

void Node::addChild(Node* child, int localZOrder, int tag) {
    // This form sets the tag and leaves the child's name alone; the form with a name does the
    // reverse.
    addChildHelper(child, localZOrder, tag, "", true);
}

void Node::addChild(Node* child, int localZOrder, const std::string& name) {
    addChildHelper(child, localZOrder, INVALID_TAG, name, false);
}

void Node::addChildHelper(Node* child, int localZOrder, int tag, const std::string& name, bool setTag) {
    if (!canAdopt(this, child)) return;
    if (_children.empty()) _children.reserve(4);

    _transformUpdated = true;
    _reorderChildDirty = true;
    // The list's reference keeps the child alive from here on, so the caller may drop its own.
    _children.pushBack(child);
    child->_setLocalZOrder(localZOrder);

    if (setTag) child->setTag(tag);
    else child->setName(name);

    // The parent link has to be in place before the steps below: getScene() climbs through it, and
    // the child's onEnter() may ask for its parent.
    child->setParent(this);
    child->setOrderOfArrival(s_globalOrderOfArrival++);

    // Bodies of the new subtree join the world of the physics scene it enters (a scene
    // does this itself).
    if (s_physicsBodyCount) {
        Scene* scene = getScene();
        if (scene && scene != this && scene->getPhysicsWorld()) scene->addChildToPhysicsWorld(child);
    }

    // While this node is not running the child just waits in the list, and this node's onEnter()
    // will enter it.
    if (_running) {
        child->onEnter();
        // A child added from inside onEnter gets its transition-finished call from this
        // node's own pass instead.
        if (_transitionFinished) child->onEnterTransitionDidFinish();
    }

    cascadeToAddedChild(child);
}

// Looks at direct children only; with duplicate tags the first in the current child order is
// returned.
Node* Node::getChildByTag(int tag) const {
    for (Node* child : _children) {
        if (child && child->_tag == tag) return child;
    }
    return nullptr;
}

Node* Node::getChildByName(const std::string& name) const {
    // The hash rejects other names with one integer comparison. The string comparison still
    // decides, as two names can share a hash.
    const size_t hash = std::hash<std::string>()(name);
    for (Node* child : _children) {
        if (child && child->_nameHash == hash && child->_name == name) return child;
    }
    return nullptr;
}

void Node::setParent(Node* parent) {
    // A parent below this node (or the node itself) would close a loop in the graph.
    for (const Node* node = parent; node; node = node->_parent)
        if (node == this) return;
    // Taken out of the tree while the frame renders (by a draw function): its commands
    // may still wait in the renderer's queues, so it lives until they have rendered.
    if (parent == nullptr && _parent != nullptr) {
        Renderer* renderer = currentRenderer();
        if (renderer != nullptr && renderer->isRendering()) renderer->retainUntilRendered(this);
    }
    _parent = parent;
    markTransformDirty();
    // A tint handed down by the old parent stays until the new one re-runs a cascade.
    if (_displayedColor != _realColor) _cascadeColorUnsettled = true;
    if (_displayedOpacity != _realOpacity) _cascadeOpacityUnsettled = true;
}

// Climbs the parent chain. A root that is a plain Node ends it with null, so a detached subtree
// has no scene.
Scene* Node::getScene() const { return _parent ? _parent->getScene() : nullptr; }

void Node::removeFromParent() { removeFromParentAndCleanup(true); }

void Node::removeFromParentAndCleanup(bool cleanup) {
    // The parent's reference may be the last one, so the node must not be used after this call
    // unless the caller holds it.
    if (_parent) _parent->removeChild(this, cleanup);
}

void Node::removeChild(Node* child, bool cleanup) {
    if (_children.empty()) return;
    // A node that is not a direct child gives -1 and is left as it is.
    const ssize_t index = _children.getIndex(child);
    if (index != -1) detachChild(child, index, cleanup);
}

void Node::removeChildByTag(int tag, bool cleanup) {
    if (Node* child = getChildByTag(tag)) removeChild(child, cleanup);
}

void Node::removeChildByName(const std::string& name, bool cleanup) {
    if (Node* child = getChildByName(name)) removeChild(child, cleanup);
}

void Node::removeAllChildren() { removeAllChildrenWithCleanup(true); }

void Node::removeAllChildrenWithCleanup(bool cleanup) {
    // The callbacks below may add or remove children: walk a retained copy and then
    // erase exactly the children that were walked.
    const Vector<Node*> walked = _children;
    for (Node* child : walked) {
        // A callback of an earlier child may have removed this one already or moved it to another
        // parent.
        if (child->_parent != this) continue;
        if (_running) {
            child->onExitTransitionDidStart();
            child->onExit();
        }
        if (child->_physicsBody) child->_physicsBody->removeFromWorld();
        if (cleanup) child->cleanup();
        // The null parent also marks the child as handled: the loop at the end erases by it and so
        // spares a child that a callback has added again.
        child->setParent(nullptr);
    }
    // When the callbacks left the list alone it is cleared in one go. Otherwise the children are
    // erased one by one, which keeps those added meanwhile.
    if (walked.size() == _children.size() &&
        std::equal(walked.begin(), walked.end(), _children.begin())) {
        _children.clear();
        return;
    }
    for (Node* child : walked) {
        const ssize_t index = _children.getIndex(child);
        if (index != -1 && child->_parent == nullptr) _children.erase(index);
    }
}

// The order is exit, leaving the physics world, cleanup and then the parent link, so the callbacks
// can still reach the parent and the scene.
void Node::detachChild(Node* child, ssize_t childIndex, bool doCleanup) {
    // Keep the child alive through its callbacks, and find it again afterwards: they may
    // change this node's children.
    child->retain();
    if (_running) {
        child->onExitTransitionDidStart();
        child->onExit();
    }
    if (child->_physicsBody) child->_physicsBody->removeFromWorld();
    if (doCleanup) child->cleanup();
    child->setParent(nullptr);
    // The index still fits if the callbacks left the list alone; if not, the child is looked up
    // again, and it may be gone by now.
    if (childIndex < _children.size() && _children.at(childIndex) == child) {
        _children.erase(childIndex);
    } else {
        const ssize_t now = _children.getIndex(child);
        if (now != -1) _children.erase(now);
    }
    child->release();
}

void Node::reorderChild(Node* child, int localZOrder) {
    if (!child) return;
    // Just marks the list. The sort waits for sortAllChildren() in visit(), so many reorders
    // between two frames cost one sort.
    _reorderChildDirty = true;
    child->setOrderOfArrival(s_globalOrderOfArrival++);
    child->_setLocalZOrder(localZOrder);
}

void Node::sortAllChildren() {
    if (!_reorderChildDirty) return;
    // Appending keeps the order more often than not: check before sorting, which
    // would allocate and move every child for nothing.
    if (!std::is_sorted(_children.begin(), _children.end(), nodeComparisonLess))
        std::stable_sort(_children.begin(), _children.end(), nodeComparisonLess);
    _reorderChildDirty = false;
}

// ---- name search ----

void Node::enumerateChildren(const std::string& name, std::function<bool(Node*)> callback) const {
    // Two leading slashes make the search cover the whole subtree, and a trailing /.. puts a
    // segment in front that matches an alphanumeric name. For door/.. the length is 7; cutting 3
    // leaves door, which becomes [[:alnum:]]+/door and so finds grandchildren named door.
    const size_t length = name.length();
    size_t subStrStartPos = 0;
    size_t subStrLength = length;

    bool searchRecursively = false;
    bool searchFromParent = false;
    if (length > 2) {
        if (name[0] == '/' && name[1] == '/') {
            searchRecursively = true;
            subStrStartPos = 2;
            subStrLength -= 2;
        }
        if (length > 3 && name.compare(length - 3, 3, "/..") == 0) {
            searchFromParent = true;
            subStrLength -= 3;
        }
    }

    std::string newName = name.substr(subStrStartPos, subStrLength);
    if (searchFromParent) newName.insert(0, "[[:alnum:]]+/");

    if (searchRecursively) doEnumerateRecursive(this, newName, callback);
    else doEnumerate(newName, callback);
}

bool Node::doEnumerateRecursive(const Node* node, const std::string& name,
                                std::function<bool(Node*)> callback) const {
    // The node's own children are tried before its deeper levels. A callback that returns true
    // ends the whole search, since the result is passed up through every level.
    if (node->doEnumerate(name, callback)) return true;
    for (const Node* child : node->getChildren()) {
        if (doEnumerateRecursive(child, name, callback)) return true;
    }
    return false;
}

bool Node::doEnumerate(std::string name, std::function<bool(Node*)> callback) const {
    // One segment is used per level: room/door[0-9] picks the children named room here and hands
    // door[0-9] on to each of them.
    const size_t pos = name.find('/');
    std::string searchName = name;
    bool needRecursive = false;
    if (pos != std::string::npos) {
        searchName = name.substr(0, pos);
        name.erase(0, pos + 1);
        needRecursive = true;
    }

    // A malformed pattern matches nothing.
    std::regex pattern;
    try {
        pattern = std::regex(searchName);
    } catch (const std::regex_error&) {
        return false;
    }

    // The callback may change the children: walk a retained copy.
    const Vector<Node*> children = _children;
    for (Node* child : children) {
        // regex_match wants the whole name to fit, so the pattern door does not find door1.
        if (!std::regex_match(child->_name, pattern)) continue;
        if (needRecursive) {
            if (child->doEnumerate(name, callback)) return true;
        } else if (callback(child)) {
            return true;
        }
    }
    return false;
}

// ---- life cycle ----

void Node::onEnter() {
    if (_onEnterCallback) _onEnterCallback();
    // A JavaScript handler that returns true replaces the steps below: the children are not
    // entered from here and _running is not set.
    if (_scriptType == kScriptTypeJavascript && ScriptEngineManager::sendNodeEventToJS(this, kNodeOnEnter))
        return;

    // Cleared on each entry, so that addChild() does not send the finished call while a transition
    // is still going on.
    _transitionFinished = false;
    // Children added meanwhile have not entered yet: they enter from this walk.
    forEachChildIncludingAdded(_children, [](Node* child) { child->onEnter(); });
    // Starts what was registered paused while the node was not running. _running is set after the
    // walk, so a child added from a child's onEnter() is entered by the walk alone and not by
    // addChild() as well.
    resume();
    _running = true;

    if (_scriptType == kScriptTypeLua) ScriptEngineManager::sendNodeEventToLua(this, kNodeOnEnter);
}

void Node::onEnterTransitionDidFinish() {
    if (_onEnterTransitionDidFinishCallback) _onEnterTransitionDidFinishCallback();
    if (_scriptType == kScriptTypeJavascript &&
        ScriptEngineManager::sendNodeEventToJS(this, kNodeOnEnterTransitionDidFinish))
        return;

    // Has to be set before the walk, because addChild() tests it to decide who makes the call for
    // a new child.
    _transitionFinished = true;
    // Children added meanwhile got the call from addChild already.
    forEachChildPresent(this, _children, [](Node* child) { child->onEnterTransitionDidFinish(); });

    if (_scriptType == kScriptTypeLua)
        ScriptEngineManager::sendNodeEventToLua(this, kNodeOnEnterTransitionDidFinish);
}

// Announces the exit to the subtree while everything still runs; pausing and clearing _running are
// left to onExit().
void Node::onExitTransitionDidStart() {
    if (_onExitTransitionDidStartCallback) _onExitTransitionDidStartCallback();
    if (_scriptType == kScriptTypeJavascript &&
        ScriptEngineManager::sendNodeEventToJS(this, kNodeOnExitTransitionDidStart))
        return;

    forEachChildIncludingAdded(_children, [](Node* child) { child->onExitTransitionDidStart(); });

    if (_scriptType == kScriptTypeLua)
        ScriptEngineManager::sendNodeEventToLua(this, kNodeOnExitTransitionDidStart);
}

void Node::onExit() {
    if (_onExitCallback) _onExitCallback();
    if (_scriptType == kScriptTypeJavascript && ScriptEngineManager::sendNodeEventToJS(this, kNodeOnExit))
        return;

    // Paused, not removed: timers, actions and listeners go on after the next onEnter(). Dropping
    // actions and timers is the task of cleanup().
    pause();
    _running = false;
    // Children added meanwhile never entered (this node no longer runs): they do not exit.
    forEachChildPresent(this, _children, [](Node* child) { child->onExit(); });

    if (_scriptType == kScriptTypeLua) ScriptEngineManager::sendNodeEventToLua(this, kNodeOnExit);
}

// Drops the actions and timers of the whole subtree for good. removeFromParent() leads here, so a
// node that is to be shown again with its actions is taken off with cleanup false, as
// MenuItemToggle does.
void Node::cleanup() {
    stopAllActions();
    unscheduleAllSelectors();
    if (_scriptType != kScriptTypeNone) {
        if (ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine()) {
            int action = kNodeOnCleanup;
            BasicScriptData data(this, &action);
            ScriptEvent event(kNodeEvent, &data);
            engine->sendEvent(&event);
        }
    }
    forEachChildIncludingAdded(_children, [](Node* child) { child->cleanup(); });
}

// ---- services ----

void Node::setEventDispatcher(EventDispatcher* dispatcher) {
    if (dispatcher == _eventDispatcher) return;
    // Listeners are not carried over to the new dispatcher, so they have to be registered again.
    // The new object is retained before the old one is released.
    if (_eventDispatcher) _eventDispatcher->removeEventListenersForTarget(this, false);
    STAGE_SAFE_RETAIN(dispatcher);
    STAGE_SAFE_RELEASE(_eventDispatcher);
    _eventDispatcher = dispatcher;
}

void Node::setActionManager(ActionManager* actionManager) {
    if (actionManager == _actionManager) return;
    // Actions started under the old manager end here and are not moved to the new one.
    if (_actionManager) _actionManager->removeAllActionsFromTarget(this);
    STAGE_SAFE_RETAIN(actionManager);
    STAGE_SAFE_RELEASE(_actionManager);
    _actionManager = actionManager;
}

void Node::setScheduler(Scheduler* scheduler) {
    if (scheduler == _scheduler) return;
    // Timers and the update call stay behind as well, so they have to be scheduled again after the
    // change.
    if (_scheduler) _scheduler->unscheduleAllForTarget(this);
    STAGE_SAFE_RETAIN(scheduler);
    STAGE_SAFE_RELEASE(_scheduler);
    _scheduler = scheduler;
}

// ---- actions ----

Action* Node::runAction(Action* action) {
    // On a node that is not running the action is added paused, and the resume() in onEnter() sets
    // it going. The scheduling methods below pass the same flag.
    if (_actionManager) _actionManager->addAction(action, this, !_running);
    return action;
}

void Node::stopAllActions() {
    if (_actionManager) _actionManager->removeAllActionsFromTarget(this);
}

void Node::stopAction(Action* action) {
    if (_actionManager) _actionManager->removeAction(action);
}

void Node::stopActionByTag(int tag) {
    if (_actionManager) _actionManager->removeActionByTag(tag, this);
}

Action* Node::getActionByTag(int tag) {
    return _actionManager ? _actionManager->getActionByTag(tag, this) : nullptr;
}

ssize_t Node::getNumberOfRunningActions() const {
    return _actionManager ? _actionManager->getNumberOfRunningActionsInTarget(this) : 0;
}

// ---- scheduling ----

void Node::scheduleUpdate() { scheduleUpdateWithPriority(0); }

void Node::scheduleUpdateWithPriority(int priority) {
    if (_scheduler) _scheduler->scheduleUpdate(this, priority, !_running);
}

void Node::scheduleUpdateWithPriorityLua(int handler, int priority) {
    // Has to come first: it removes the former handler from the script engine and sets
    // _scriptUpdateHandler to 0, which would drop the new handler if done later.
    unscheduleUpdate();
    _scriptUpdateHandler = handler;
    if (_scheduler) _scheduler->scheduleUpdate(this, priority, !_running);
}

void Node::unscheduleUpdate() {
    if (_scheduler) _scheduler->unscheduleUpdate(this);
    if (_scriptUpdateHandler) {
        if (ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine())
            engine->removeScriptHandler(_scriptUpdateHandler);
        _scriptUpdateHandler = 0;
    }
}

void Node::schedule(SEL_SCHEDULE selector) { schedule(selector, 0.0f, kRepeatForever, 0.0f); }

void Node::schedule(SEL_SCHEDULE selector, float interval) { schedule(selector, interval, kRepeatForever, 0.0f); }

void Node::schedule(SEL_SCHEDULE selector, float interval, unsigned int repeat, float delay) {
    if (_scheduler) _scheduler->schedule(selector, this, interval, repeat, delay, !_running);
}

void Node::unschedule(SEL_SCHEDULE selector) {
    if (selector == nullptr || !_scheduler) return;
    _scheduler->unschedule(selector, this);
}

void Node::unscheduleAllSelectors() {
    if (_scheduler) _scheduler->unscheduleAllForTarget(this);
}

// Each of the three services tracks this node as a target on its own, so all three must be told;
// resume() mirrors this.
void Node::pause() {
    if (_scheduler) _scheduler->pauseTarget(this);
    if (_actionManager) _actionManager->pauseTarget(this);
    if (_eventDispatcher) _eventDispatcher->pauseEventListenersForTarget(this);
}

void Node::resume() {
    if (_scheduler) _scheduler->resumeTarget(this);
    if (_actionManager) _actionManager->resumeTarget(this);
    if (_eventDispatcher) _eventDispatcher->resumeEventListenersForTarget(this);
}

// Serves the script handler first and then the components with the same delta. An override that
// does not call this version leaves both without their updates.
void Node::update(float delta) {
    if (_scriptUpdateHandler) {
        if (ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine()) {
            SchedulerScriptData data(_scriptUpdateHandler, delta);
            ScriptEvent event(kScheduleEvent, &data);
            engine->sendEvent(&event);
        }
    }
    if (_componentContainer && !_componentContainer->isEmpty()) _componentContainer->visit(delta);
}

// ---- components ----

Component* Node::getComponent(const std::string& name) {
    return _componentContainer ? _componentContainer->get(name) : nullptr;
}

bool Node::addComponent(Component* component) {
    // The container is made on first use. Until then the other component methods answer as for an
    // empty one.
    if (!_componentContainer) {
        installComponentOwnerHooks();
        _componentContainer = new ComponentContainer(this);
    }
    return _componentContainer->add(component);
}

bool Node::removeComponent(const std::string& name) {
    return _componentContainer ? _componentContainer->remove(name) : false;
}

void Node::removeAllComponents() {
    if (_componentContainer) _componentContainer->removeAll();
}

// ---- physics hooks ----

namespace {

// The scene whose world the node's body lives in, or null.
Scene* physicsSceneOf(Scene* scene) { return scene && scene->getPhysicsWorld() ? scene : nullptr; }

}  // namespace

void Node::setPhysicsBody(PhysicsBody* body) {
    if (body == _physicsBody) return;
    if (body) {
        // Retained before the former owner lets go below, as that release could be the last one.
        body->retain();
        // A body belongs to one node: take it from the one it had.
        if (Node* owner = body->getNode()) owner->setPhysicsBody(nullptr);
        body->_node = this;
        // Body and node share one position, so the anchor has to be the middle; setAnchorPoint()
        // refuses other points while a body is held.
        if (!_anchorPoint.equals(Vec2::ANCHOR_MIDDLE)) setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    }
    PhysicsWorld* previousWorld = nullptr;
    if (_physicsBody) {
        // Read before the old body leaves its world, so the new body can join the same one.
        previousWorld = _physicsBody->getWorld();
        _physicsBody->removeFromWorld();
        _physicsBody->_node = nullptr;
        _physicsBody->release();
        --s_physicsBodyCount;
    }
    _physicsBody = body;
    if (!body) return;
    ++s_physicsBodyCount;
    if (previousWorld) previousWorld->addBody(body);
    // The node's scale at this moment counts as 1 for the body; syncPhysicsBodyScale() divides by
    // it.
    _physicsBaseScaleX = _scaleX;
    _physicsBaseScaleY = _scaleY;
    Scene* scene = physicsSceneOf(getScene());
    if (scene) scene->getPhysicsWorld()->addBody(body);
    updatePhysicsBodyScale(scene);
    updatePhysicsBodyPosition(scene);
    updatePhysicsBodyRotation(scene);
}

void Node::syncPhysicsBodyPosition(Scene* scene) {
    if (!_physicsBody) return;
    // Bodies work in the scene's space, so the position goes from the parent's space to the world
    // and from there into the scene. Directly below the scene the two spaces are the same and the
    // position is used as it is.
    if (physicsSceneOf(scene) && _parent && _parent != scene)
        _physicsBody->setPosition(scene->convertToNodeSpace(_parent->convertToWorldSpace(_position)));
    else
        _physicsBody->setPosition(_position);
}

void Node::syncPhysicsBodyRotation(Scene* scene) {
    if (!_physicsBody) return;
    float rotation = _rotationSkewX;
    if (physicsSceneOf(scene)) {
        // Angles add up along the chain: 30 degrees here and 45 on the parent give 75. The scene's
        // own rotation is left out, as the body lives inside it.
        for (Node* ancestor = _parent; ancestor && ancestor != scene; ancestor = ancestor->_parent)
            rotation += ancestor->getRotation();
    }
    _physicsBody->setRotation(rotation);
}

void Node::syncPhysicsBodyScale(Scene* scene) {
    if (!_physicsBody) return;
    // Relative to the scale when the body was attached: attached at 2 and now at 3 gives 1.5. A
    // base of 0 cannot divide, so the scale itself is used then.
    float scaleX = _physicsBaseScaleX != 0 ? _scaleX / _physicsBaseScaleX : _scaleX;
    float scaleY = _physicsBaseScaleY != 0 ? _scaleY / _physicsBaseScaleY : _scaleY;
    if (physicsSceneOf(scene)) {
        for (Node* ancestor = _parent; ancestor && ancestor != scene; ancestor = ancestor->_parent) {
            scaleX *= ancestor->getScaleX();
            scaleY *= ancestor->getScaleY();
        }
    }
    _physicsBody->setScale(scaleX, scaleY);
}

void Node::updatePhysicsBodyPosition(Scene* scene) {
    syncPhysicsBodyPosition(scene);
    // Goes through children without a body too, since a node further down may have one.
    for (Node* child : _children) child->updatePhysicsBodyPosition(scene);
}

void Node::updatePhysicsBodyRotation(Scene* scene) {
    syncPhysicsBodyRotation(scene);
    for (Node* child : _children) {
        child->updatePhysicsBodyRotation(scene);
        // Turning a node carries its descendants round it, so their positions change along with
        // their angles.
        child->updatePhysicsBodyPosition(scene);
    }
}

void Node::updatePhysicsBodyScale(Scene* scene) {
    syncPhysicsBodyScale(scene);
    for (Node* child : _children) child->updatePhysicsBodyScale(scene);
}

// ---- transform setters ----

void Node::setPosition(const Vec2& position) {
    if (_position.equals(position)) return;
    _position = position;
    markTransformDirty();
    // An explicit position ends the use of the normalized one, which would otherwise overwrite it
    // in processParentFlags().
    _normalizedPositionInUse = false;
    // Runs even when this node has no body, since a descendant may have one. While the body
    // reports that it is resetting the position itself, nothing is pushed back to it.
    if (s_physicsBodyCount && !(_physicsBody && _physicsBody->isPositionResetting()))
        updatePhysicsBodyPosition(getScene());
}

void Node::setPosition(float x, float y) { setPosition(Vec2(x, y)); }

void Node::getPosition(float* x, float* y) const {
    *x = _position.x;
    *y = _position.y;
}

void Node::setPositionX(float x) { setPosition(Vec2(x, _position.y)); }

void Node::setPositionY(float y) { setPosition(Vec2(_position.x, y)); }

void Node::setPositionZ(float positionZ) {
    if (positionZ == _positionZ) return;
    markTransformDirty();
    _positionZ = positionZ;
    // The z position is also taken as the global z order; setPosition3D() changes the z position
    // alone.
    setGlobalZOrder(positionZ);
}

void Node::setPosition3D(const Vec3& position) {
    if (_positionZ != position.z) {
        _positionZ = position.z;
        markTransformDirty();
    }
    setPosition(Vec2(position.x, position.y));
}

Vec3 Node::getPosition3D() const { return Vec3(_position.x, _position.y, _positionZ); }

void Node::setNormalizedPosition(const Vec2& position) {
    if (_normalizedPosition.equals(position)) return;
    _normalizedPosition = position;
    _normalizedPositionInUse = true;
    markTransformDirty();
}

void Node::setScaleX(float scaleX) {
    if (_scaleX == scaleX) return;
    _scaleX = scaleX;
    markTransformDirty();
    updatePhysicsBodiesAfterScale();
}

void Node::setScaleY(float scaleY) {
    if (_scaleY == scaleY) return;
    _scaleY = scaleY;
    markTransformDirty();
    updatePhysicsBodiesAfterScale();
}

void Node::setScaleZ(float scaleZ) {
    if (_scaleZ == scaleZ) return;
    _scaleZ = scaleZ;
    markTransformDirty();
}

void Node::setScale(float scale) {
    if (_scaleX == scale && _scaleY == scale && _scaleZ == scale) return;
    _scaleX = _scaleY = _scaleZ = scale;
    markTransformDirty();
    updatePhysicsBodiesAfterScale();
}

void Node::setScale(float scaleX, float scaleY) {
    if (_scaleX == scaleX && _scaleY == scaleY) return;
    _scaleX = scaleX;
    _scaleY = scaleY;
    markTransformDirty();
    updatePhysicsBodiesAfterScale();
}

// Scaling a node also shifts its descendants within the scene, so positions and rotations are
// refreshed after the scales.
void Node::updatePhysicsBodiesAfterScale() {
    if (!s_physicsBodyCount) return;
    Scene* scene = getScene();
    updatePhysicsBodyScale(scene);
    updatePhysicsBodyPosition(scene);
    updatePhysicsBodyRotation(scene);
}

void Node::setRotation(float rotation) {
    if (_rotationSkewX == rotation) return;
    // Equal angles on both axes make a plain rotation; setting them apart with the two skew
    // setters shears the node.
    _rotationSkewX = _rotationSkewY = rotation;
    markTransformDirty();
    if (s_physicsBodyCount && !(_physicsBody && _physicsBody->isRotationResetting()))
        updatePhysicsBodyRotation(getScene());
}

void Node::setRotationSkewX(float rotationX) {
    if (_rotationSkewX == rotationX) return;
    _rotationSkewX = rotationX;
    markTransformDirty();
}

void Node::setRotationSkewY(float rotationY) {
    if (_rotationSkewY == rotationY) return;
    _rotationSkewY = rotationY;
    markTransformDirty();
}

void Node::setRotation3D(const Vec3& rotation) {
    if (_rotationX == rotation.x && _rotationY == rotation.y && _rotationSkewX == rotation.z) return;
    markTransformDirty();
    _rotationX = rotation.x;
    _rotationY = rotation.y;
    _rotationSkewX = _rotationSkewY = rotation.z;
}

Vec3 Node::getRotation3D() const { return Vec3(_rotationX, _rotationY, _rotationSkewX); }

void Node::setSkewX(float skewX) {
    if (_skewX == skewX) return;
    _skewX = skewX;
    markTransformDirty();
}

void Node::setSkewY(float skewY) {
    if (_skewY == skewY) return;
    _skewY = skewY;
    markTransformDirty();
}

void Node::setAnchorPoint(const Vec2& point) {
    // While a body is held another anchor is ignored, not stored for later.
    if (_physicsBody && !point.equals(Vec2::ANCHOR_MIDDLE)) return;
    if (point.equals(_anchorPoint)) return;
    _anchorPoint = point;
    // The anchor in points: size 100 x 40 with anchor (0.5, 0.5) gives (50, 20). It depends on
    // both values, so setContentSize() computes it again.
    _anchorPointInPoints = Vec2(_contentSize.width * _anchorPoint.x, _contentSize.height * _anchorPoint.y);
    markTransformDirty();
}

void Node::setContentSize(const Size& size) {
    if (size.equals(_contentSize)) return;
    _contentSize = size;
    _anchorPointInPoints = Vec2(_contentSize.width * _anchorPoint.x, _contentSize.height * _anchorPoint.y);
    // The next visit turns this into FLAGS_CONTENT_SIZE_DIRTY for the subtree, which makes
    // children with a normalized position follow the new size.
    _contentSizeDirty = true;
    markTransformDirty();
}

void Node::setVisible(bool visible) {
    if (visible == _visible) return;
    _visible = visible;
    // A hidden node is not visited, so it misses the flags of an ancestor that moved meanwhile;
    // marking it here brings its matrix up to date.
    if (_visible) markTransformDirty();
}

void Node::ignoreAnchorPointForPosition(bool ignore) {
    if (ignore == _ignoreAnchorPointForPosition) return;
    _ignoreAnchorPointForPosition = ignore;
    markTransformDirty();
}

void Node::setAdditionalTransform(const AffineTransform& additionalTransform) {
    CGAffineToGL(additionalTransform, _additionalTransform.m);
    _hasAdditionalTransform = true;
    markTransformDirty();
}

void Node::setAdditionalTransform(Mat4* additionalTransform) {
    if (additionalTransform) {
        _additionalTransform = *additionalTransform;
        _hasAdditionalTransform = true;
    } else {
        // Null switches the extra matrix off; the stored one stays but is no longer read.
        _hasAdditionalTransform = false;
    }
    markTransformDirty();
}

void Node::setNodeToParentTransform(const Mat4& transform) {
    _transform = transform;
    // Marked clean, so queries return this matrix as given. The next setter that marks the
    // transform dirty has it rebuilt from the fields, and this one is lost.
    _transformDirty = false;
    _transformUpdated = true;
    _inverseDirty = true;
}

// ---- transform queries ----

const Mat4& Node::getNodeToParentTransform() const {
    // The matrix is a cache that this const method fills; a setter that forgets to mark it dirty
    // would leave the old one in use.
    if (!_transformDirty) return _transform;

    float x = _position.x;
    float y = _position.y;
    const float z = _positionZ;
    if (_ignoreAnchorPointForPosition) {
        // Makes up for the anchor offset taken off below. Position (200, 100) with an anchor of
        // (50, 20) at scale 1 becomes (250, 120) and then (200, 100) again, so the lower-left
        // corner sits at the position.
        x += _anchorPointInPoints.x;
        y += _anchorPointInPoints.y;
    }

    float cx = 1, sx = 0, cy = 1, sy = 0;
    if (_rotationSkewX != 0 || _rotationSkewY != 0) {
        // Negated, so a positive angle turns clockwise when y points up. The X angle shapes the
        // second column of the matrix and the Y angle the first.
        const float radiansX = -_rotationSkewX * kDegreesToRadians;
        const float radiansY = -_rotationSkewY * kDegreesToRadians;
        cx = std::cos(radiansX);
        sx = std::sin(radiansX);
        cy = std::cos(radiansY);
        sy = std::sin(radiansY);
    }

    const bool needsSkewMatrix = (_skewX != 0 || _skewY != 0);

    const Vec2 anchorPoint(_anchorPointInPoints.x * _scaleX, _anchorPointInPoints.y * _scaleY);

    // The anchor offset folds into the translation, rotated.
    const bool hasAnchor = _anchorPointInPoints.x != 0 || _anchorPointInPoints.y != 0;
    // Position (200, 100), size 100 x 40, middle anchor, scale 2 and no rotation: the scaled
    // anchor is (100, 40), which gives x = 100 and y = 60, so the 200 x 80 area is centred on the
    // position. With a skew the offset has to pass through the skew as well and is applied further
    // down.
    if (!needsSkewMatrix && hasAnchor) {
        x += cy * -anchorPoint.x + -sx * -anchorPoint.y;
        y += sy * -anchorPoint.x + cx * -anchorPoint.y;
    }

    Mat4 t;
    float* m = t.m;
    // 3D rotations turn about the scaled anchor point. The move there and back runs also
    // without one: in floats it is not always a no-op, and the matrix must not depend on
    // whether a rotation is set.
    if (!_ignoreAnchorPointForPosition && !_rotationX && !_rotationY) {
        // The 2D case: built and moved by columns in registers, each column stored once.
        Float4 columns[4] = {{cy * _scaleX, sy * _scaleX, 0, 0},
                             {-sx * _scaleY, cx * _scaleY, 0, 0},
                             {0, 0, _scaleZ, 0},
                             {x, y, z, 1}};
        translateColumns(columns, anchorPoint.x, anchorPoint.y, 0);
        translateColumns(columns, -anchorPoint.x, -anchorPoint.y, 0);
        for (int i = 0; i < 4; ++i) storeFloat4(m + 4 * i, columns[i]);
    } else {
        m[0] = cy * _scaleX, m[1] = sy * _scaleX, m[2] = 0, m[3] = 0;
        m[4] = -sx * _scaleY, m[5] = cx * _scaleY, m[6] = 0, m[7] = 0;
        m[8] = 0, m[9] = 0, m[10] = _scaleZ, m[11] = 0;
        m[12] = x, m[13] = y, m[14] = z, m[15] = 1;
        if (!_ignoreAnchorPointForPosition) t.translate(anchorPoint.x, anchorPoint.y, 0);
        // Both factors are multiplied on the right, so a point is turned about X first and then
        // about Y; swapping the blocks gives another orientation.
        if (_rotationY) {
            Mat4 rotY;
            Mat4::createRotationY(_rotationY * kDegreesToRadians, &rotY);
            t.multiply(rotY);
        }
        if (_rotationX) {
            Mat4 rotX;
            Mat4::createRotationX(_rotationX * kDegreesToRadians, &rotX);
            t.multiply(rotX);
        }
        if (!_ignoreAnchorPointForPosition) t.translate(-anchorPoint.x, -anchorPoint.y, 0);
    }

    if (needsSkewMatrix) {
        // Column-major: m[1] is tan(skew X), m[4] is tan(skew Y).
        const float skewMatArray[] = {1, std::tan(_skewX * kDegreesToRadians), 0, 0,  //
                                      std::tan(_skewY * kDegreesToRadians), 1, 0, 0,  //
                                      0, 0, 1, 0,                                     //
                                      0, 0, 0, 1};
        t.multiply(Mat4(skewMatArray));

        if (hasAnchor) {
            // m already holds scale, rotation and skew here, so the unscaled anchor is used; the
            // scaled one would count the scale twice.
            m[12] += m[0] * -_anchorPointInPoints.x + m[4] * -_anchorPointInPoints.y;
            m[13] += m[1] * -_anchorPointInPoints.x + m[5] * -_anchorPointInPoints.y;
        }
    }

    // On the left, so the extra matrix acts after the node's own transform, in the parent's space.
    if (_hasAdditionalTransform) Mat4::multiply(_additionalTransform, t, &_transform);
    else _transform = t;

    _transformDirty = false;
    return _transform;
}

AffineTransform Node::getNodeToParentAffineTransform() const {
    AffineTransform result;
    GLToCGAffine(getNodeToParentTransform().m, &result);
    return result;
}

const Mat4& Node::getParentToNodeTransform() const {
    // The inverse has a flag of its own, so drawing, which needs just the forward matrix, does not
    // pay for an inversion.
    if (_inverseDirty) {
        _inverse = getNodeToParentTransform().getInversed();
        _inverseDirty = false;
    }
    return _inverse;
}

AffineTransform Node::getParentToNodeAffineTransform() const {
    AffineTransform result;
    GLToCGAffine(getParentToNodeTransform().m, &result);
    return result;
}

Mat4 Node::getNodeToWorldTransform() const {
    Mat4 t = getNodeToParentTransform();
    // Each ancestor multiplies from the left, so a point passes through the nearest parent first
    // and the root last. The product is not cached, and its cost grows with the depth.
    for (const Node* p = getParent(); p != nullptr; p = p->getParent()) t = p->getNodeToParentTransform() * t;
    return t;
}

AffineTransform Node::getNodeToWorldAffineTransform() const {
    AffineTransform t = getNodeToParentAffineTransform();
    for (const Node* p = getParent(); p != nullptr; p = p->getParent())
        t = AffineTransformConcat(t, p->getNodeToParentAffineTransform());
    return t;
}

Mat4 Node::getWorldToNodeTransform() const { return getNodeToWorldTransform().getInversed(); }

AffineTransform Node::getWorldToNodeAffineTransform() const {
    return AffineTransformInvert(getNodeToWorldAffineTransform());
}

// ---- coordinate conversions ----

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const {
    // The point is taken at z = 0 and the z of the result is dropped. Each call climbs to the root
    // and inverts the product, so a loop over many points does better to fetch the matrix once.
    const Mat4 tmp = getWorldToNodeTransform();
    Vec3 vec3(worldPoint.x, worldPoint.y, 0);
    Vec3 ret;
    tmp.transformPoint(vec3, &ret);
    return Vec2(ret.x, ret.y);
}

Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const {
    const Mat4 tmp = getNodeToWorldTransform();
    Vec3 vec3(nodePoint.x, nodePoint.y, 0);
    Vec3 ret;
    tmp.transformPoint(vec3, &ret);
    return Vec2(ret.x, ret.y);
}

Vec2 Node::convertToNodeSpaceAR(const Vec2& worldPoint) const {
    // Measured from the anchor: with the anchor at (50, 20), the node point (60, 25) becomes (10,
    // 5).
    return convertToNodeSpace(worldPoint) - _anchorPointInPoints;
}

Vec2 Node::convertToWorldSpaceAR(const Vec2& nodePoint) const {
    // The reverse of convertToNodeSpaceAR(): the anchor is added before the point leaves the
    // node's space.
    return convertToWorldSpace(nodePoint + _anchorPointInPoints);
}

Vec2 Node::convertTouchToNodeSpace(Touch* touch) const { return convertToNodeSpace(touch->getLocation()); }

Vec2 Node::convertTouchToNodeSpaceAR(Touch* touch) const { return convertToNodeSpaceAR(touch->getLocation()); }

Rect Node::getBoundingBox() const {
    // The upright box round the transformed content, in the parent's space: a size of 100 x 40
    // turned by 90 degrees gives 40 x 100. Children do not count towards it.
    const Rect rect(0, 0, _contentSize.width, _contentSize.height);
    return RectApplyAffineTransform(rect, getNodeToParentAffineTransform());
}

// ---- visiting ----

Mat4 Node::transform(const Mat4& parentTransform) { return parentTransform * getNodeToParentTransform(); }

uint32_t Node::processParentFlags(const Mat4& parentTransform, uint32_t parentFlags) {
    // The parent's bits are kept and this node's own added, so a change high in the tree makes
    // every visited node below compute its matrix again.
    uint32_t flags = parentFlags;
    flags |= (_transformUpdated ? FLAGS_TRANSFORM_DIRTY : 0);
    flags |= (_contentSizeDirty ? FLAGS_CONTENT_SIZE_DIRTY : 0);

    if (_normalizedPositionInUse && (flags & FLAGS_CONTENT_SIZE_DIRTY) && _parent) {
        // (0.5, 0.25) in a parent of 200 x 80 gives (100, 20). This has to precede the
        // multiplication below, which uses the position. _position is written directly, as
        // setPosition() would switch the normalized position off.
        const Size& s = _parent->getContentSize();
        _position.x = _normalizedPosition.x * s.width;
        _position.y = _normalizedPosition.y * s.height;
        markTransformDirty();
    }

    // transform(parentTransform), written into place.
    if (flags & FLAGS_DIRTY_MASK) Mat4::multiply(parentTransform, getNodeToParentTransform(), &_modelViewTransform);

    // Used up here; the children learn of the change from the returned flags.
    _transformUpdated = false;
    _contentSizeDirty = false;
    return flags;
}

void Node::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    // A hidden node keeps its change flags for when it shows again.
    if (!_visible) return;
    // Drawn into a render texture, it stays until its commands have rendered.
    holdWhileRecording(renderer, this);

    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    // The director's model-view stack, kept for drawing code that still reads it.
    Director* director = Director::getInstance();
    // Pushed for the whole subtree and popped at the end. A return added in between would leave
    // the stack one matrix too deep.
    director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, _modelViewTransform);

    if (!_children.empty()) {
        // Puts the children with negative z first, which the first loop relies on when it stops at
        // the first child with z 0 or more.
        sortAllChildren();
        ssize_t i = 0;
        // Children with negative local z go behind this node.
        for (; i < _children.size(); i++) {
            Node* node = _children.at(i);
            if (node && node->_localZOrder < 0) {
                prefetchChildAhead(_children, i);
                node->visit(renderer, _modelViewTransform, flags);
            } else {
                break;
            }
        }
        this->draw(renderer, _modelViewTransform, flags);
        // Goes on where the first loop stopped, so these children are drawn over this node.
        for (; i < _children.size(); i++) {
            prefetchChildAhead(_children, i);
            if (Node* node = _children.at(i)) node->visit(renderer, _modelViewTransform, flags);
        }
    } else {
        this->draw(renderer, _modelViewTransform, flags);
    }

    director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

void Node::draw(Renderer*, const Mat4&, uint32_t) {}

void Node::visit() {
    Director* director = Director::getInstance();
    // There is no parent call to hand flags down, so the dirty flag makes sure that the model-view
    // matrix is computed.
    visit(director->getRenderer(), director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW),
          FLAGS_TRANSFORM_DIRTY);
}

void Node::draw() {
    Renderer* renderer = Director::getInstance()->getRenderer();
    holdWhileRecording(renderer, this);
    // Uses the model-view matrix left by the last visit and draws this node without its children.
    draw(renderer, _modelViewTransform, FLAGS_TRANSFORM_DIRTY);
}

void Node::updateTransform() {
    for (Node* child : _children) child->updateTransform();
}

// ---- opacity ----

void Node::setOpacity(uint8_t opacity) {
    // Both are set to the new value first; the cascade below then cuts the displayed one by what
    // the parent hands down.
    _displayedOpacity = _realOpacity = opacity;
    updateCascadeOpacity();
}

void Node::updateDisplayedOpacity(uint8_t parentOpacity) {
    noteCascadedOpacity(parentOpacity);
    // Own 128 under a parent's 128 gives 128 * 128 / 255.0 = 64.25, stored as 64. _realOpacity is
    // untouched, so the node gets its own value back once the parent returns to 255.
    _displayedOpacity = static_cast<uint8_t>(_realOpacity * parentOpacity / 255.0);
    updateColor();
    if (_cascadeOpacityEnabled) {
        for (Node* child : _children) child->updateDisplayedOpacity(_displayedOpacity);
    }
}

void Node::setCascadeOpacityEnabled(bool cascadeOpacityEnabled) {
    if (_cascadeOpacityEnabled == cascadeOpacityEnabled) return;
    _cascadeOpacityEnabled = cascadeOpacityEnabled;
    if (cascadeOpacityEnabled) updateCascadeOpacity();
    else disableCascadeOpacity();
}

void Node::updateCascadeOpacity() {
    uint8_t parentOpacity = 255;
    // A parent that does not cascade counts as 255, which leaves the node its own opacity.
    if (_parent != nullptr && _parent->isCascadeOpacityEnabled()) parentOpacity = _parent->getDisplayedOpacity();
    updateDisplayedOpacity(parentOpacity);
}

void Node::disableCascadeOpacity() {
    // The node returns to its own opacity, and each child is computed again as if its parent were
    // fully opaque.
    _displayedOpacity = _realOpacity;
    settleAfterDisablingOpacity();
    for (Node* child : _children) child->updateDisplayedOpacity(255);
}

// ---- colour ----

void Node::setColor(const Color3B& color) {
    _displayedColor = _realColor = color;
    updateCascadeColor();
}

void Node::updateDisplayedColor(const Color3B& parentColor) {
    noteCascadedColor(parentColor);
    // Computed for each channel as for opacity: 200 under 128 gives 100.39, stored as 100.
    _displayedColor.r = static_cast<uint8_t>(_realColor.r * parentColor.r / 255.0);
    _displayedColor.g = static_cast<uint8_t>(_realColor.g * parentColor.g / 255.0);
    _displayedColor.b = static_cast<uint8_t>(_realColor.b * parentColor.b / 255.0);
    updateColor();
    if (_cascadeColorEnabled) {
        for (Node* child : _children) child->updateDisplayedColor(_displayedColor);
    }
}

void Node::setCascadeColorEnabled(bool cascadeColorEnabled) {
    if (_cascadeColorEnabled == cascadeColorEnabled) return;
    _cascadeColorEnabled = cascadeColorEnabled;
    if (_cascadeColorEnabled) updateCascadeColor();
    else disableCascadeColor();
}

void Node::updateCascadeColor() {
    Color3B parentColor = Color3B::WHITE;
    if (_parent && _parent->isCascadeColorEnabled()) parentColor = _parent->getDisplayedColor();
    updateDisplayedColor(parentColor);
}

void Node::disableCascadeColor() {
    // White hands each child its own colour, since c * 255 / 255.0 is c. The displayed colour of
    // this node is not touched.
    for (Node* child : _children) child->updateDisplayedColor(Color3B::WHITE);
}

// ---- settled cascades ----
// Re-running a parent's cascades on every add recolours all its children: quadratic when
// a scene is built. While nothing has left a displayed value apart from what its parent
// hands down, the re-run would give every present node the value it has, so only the
// new child needs computing.

void Node::cascadeToAddedChild(Node* child) {
    // For a settled node, adding 1000 children costs 1000 child updates in all; re-running the
    // cascade on each add would take 1 + 2 + ... + 1000 = 500500.
    if (_cascadeColorEnabled) {
        if (_cascadeColorUnsettled) updateCascadeColor();
        else child->updateDisplayedColor(_displayedColor);
    }
    if (_cascadeOpacityEnabled) {
        if (_cascadeOpacityUnsettled) updateCascadeOpacity();
        else child->updateDisplayedOpacity(_displayedOpacity);
    }
}

void Node::noteCascadedColor(const Color3B& parentColor) {
    const bool handedDown = _parent != nullptr && _parent->isCascadeColorEnabled();
    // Settled means that a re-run from the parent would hand down this same colour. If a caller
    // passes red directly while the parent hands down white, the node shows a tint that a re-run
    // would undo, so it is marked.
    if (parentColor == (handedDown ? _parent->getDisplayedColor() : Color3B::WHITE)) _cascadeColorUnsettled = false;
    else unsettleCascadeColor();
}

void Node::noteCascadedOpacity(uint8_t parentOpacity) {
    const bool handedDown = _parent != nullptr && _parent->isCascadeOpacityEnabled();
    // The same test for opacity, with 255 standing for a parent that hands nothing down.
    if (parentOpacity == (handedDown ? _parent->getDisplayedOpacity() : 255)) _cascadeOpacityUnsettled = false;
    else unsettleCascadeOpacity();
}

void Node::settleAfterDisablingOpacity() {
    // The node's own opacity no longer takes the parent's: a re-run of the cascade above
    // would give it another value when the parent hands down less than 255.
    const bool handedDown = _parent != nullptr && _parent->isCascadeOpacityEnabled();
    const uint8_t parentOpacity = handedDown ? _parent->getDisplayedOpacity() : 255;
    // With a real opacity of 200 and a parent handing down 128, a re-run would give 100 while the
    // node now shows 200, so it is unsettled.
    if (static_cast<uint8_t>(_realOpacity * parentOpacity / 255.0) != _displayedOpacity) unsettleCascadeOpacity();
}

void Node::unsettleCascadeColor() {
    // Marks every ancestor too, as a re-run started at any of them could reach this node. With the
    // node alone marked, adding a child higher up would skip the re-run.
    for (Node* node = this; node != nullptr; node = node->_parent) node->_cascadeColorUnsettled = true;
}

void Node::unsettleCascadeOpacity() {
    for (Node* node = this; node != nullptr; node = node->_parent) node->_cascadeOpacityUnsettled = true;
}

}  // namespace stage
