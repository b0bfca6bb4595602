/*
 * Registers event listeners, keeps them in call order and delivers events to them by listener id.
 * Registration files a listener in its id's EventListenerVector and marks that id dirty;
 * dispatchEvent sorts a dirty id, walks its lists and then lets updateListeners tidy up. Callbacks
 * may add, remove or dispatch again, so while _inDispatch is above zero a filed listener that is
 * removed stays in its list with its registered flag cleared, and a new one waits in
 * _toAddedListeners. The reference taken in addEventListener travels with the listener from queue
 * to list and is given back when its entry is dropped.
 */
#include "stage/scene/EventDispatcher.h"

#include "stage/foundation/DirectorHooks.h"
#include "stage/foundation/Event.h"
#include "stage/foundation/EventCustom.h"
#include "stage/foundation/EventListenerAcceleration.h"
#include "stage/foundation/EventListenerController.h"
#include "stage/foundation/EventListenerCustom.h"
#include "stage/foundation/EventListenerFocus.h"
#include "stage/foundation/EventListenerKeyboard.h"
#include "stage/foundation/EventListenerMouse.h"
#include "stage/foundation/EventListenerTouchAllAtOnce.h"
#include "stage/foundation/EventListenerTouchOneByOne.h"
#include "stage/foundation/EventTouch.h"
#include "stage/foundation/Touch.h"
#include "stage/foundation/Vector.h"
#include "stage/scene/Node.h"

#include <algorithm>

namespace stage {

namespace {

// Counts nested dispatches for the duration of one dispatchEvent call.
class DispatchGuard {
public:
    // Bound by reference, so it is the dispatcher's own _inDispatch that rises here and falls in
    // the destructor. That covers the early return for touch events in dispatchEvent as well as
    // the normal end.
    explicit DispatchGuard(int32_t& count) : _count(count) { ++_count; }
    ~DispatchGuard() { --_count; }

private:
    int32_t& _count;
};

const EventListener::ListenerID& listenerIDForEvent(Event* event) {
    // Static, because the function returns a reference that must outlive the call.
    static const EventListener::ListenerID none;
    switch (event->getType()) {
        case Event::Type::KEYBOARD: return EventListenerKeyboard::LISTENER_ID;
        case Event::Type::ACCELERATION: return EventListenerAcceleration::LISTENER_ID;
        case Event::Type::MOUSE: return EventListenerMouse::LISTENER_ID;
        case Event::Type::FOCUS: return EventListenerFocus::LISTENER_ID;
        case Event::Type::GAME_CONTROLLER: return EventListenerController::LISTENER_ID;
        // The id of a custom event is its own name, so this reference points into the event and is
        // usable only as long as the event lives.
        case Event::Type::CUSTOM: return static_cast<EventCustom*>(event)->getEventName();
        // Touch events do not come this way: one touch event serves two listener ids, so
        // dispatchTouchEvent and updateListeners name those ids themselves.
        default: return none;
    }
}

// Whether a listener of this kind can take the event. Custom listeners may carry any
// name, including a built-in id; each kind reads the event as its own class, so a
// listener only ever sees events of its kind.
bool listenerTakes(EventListener::Type listenerType, Event::Type eventType) {
    using L = EventListener::Type;
    switch (eventType) {
        case Event::Type::KEYBOARD: return listenerType == L::KEYBOARD;
        case Event::Type::ACCELERATION: return listenerType == L::ACCELERATION;
        case Event::Type::MOUSE: return listenerType == L::MOUSE;
        case Event::Type::FOCUS: return listenerType == L::FOCUS;
        case Event::Type::CUSTOM: return listenerType == L::CUSTOM;
        case Event::Type::GAME_CONTROLLER:
            // No built-in kind reads controller events.
            return listenerType != L::TOUCH_ONE_BY_ONE && listenerType != L::TOUCH_ALL_AT_ONCE &&
                   listenerType != L::KEYBOARD && listenerType != L::MOUSE && listenerType != L::ACCELERATION &&
                   listenerType != L::FOCUS && listenerType != L::CUSTOM;
        // Touch events end up here too; dispatchTouchEvent checks the listener type in its own
        // callbacks instead.
        default: return false;
    }
}

// Flags combine as bits, so one id can wait for both a fixed-priority sort and a scene-graph sort.
EventDispatcher::DirtyFlag operator|(EventDispatcher::DirtyFlag a, EventDispatcher::DirtyFlag b) {
    return static_cast<EventDispatcher::DirtyFlag>(static_cast<int32_t>(a) | static_cast<int32_t>(b));
}

bool hasFlag(EventDispatcher::DirtyFlag flags, EventDispatcher::DirtyFlag flag) {
    return (static_cast<int32_t>(flags) & static_cast<int32_t>(flag)) != 0;
}

// Gives back one reference per entry and leaves the vector as it was. The pointers may dangle
// afterwards, so the caller has to clear or discard the vector.
void releaseAll(const std::vector<EventListener*>& listeners) {
    for (EventListener* listener : listeners) listener->release();
}

}  // namespace

// ---- EventListenerVector ----

EventDispatcher::EventListenerVector::EventListenerVector() = default;

// Frees the two vectors but not the references their entries hold. Whoever deletes this object
// must have released or moved out the listeners first.
EventDispatcher::EventListenerVector::~EventListenerVector() {
    delete _sceneGraphListeners;
    delete _fixedListeners;
}

size_t EventDispatcher::EventListenerVector::size() const {
    size_t ret = 0;
    if (_sceneGraphListeners) ret += _sceneGraphListeners->size();
    if (_fixedListeners) ret += _fixedListeners->size();
    return ret;
}

// A list that was never created counts as empty, the same as one that exists with no entries.
bool EventDispatcher::EventListenerVector::empty() const {
    return (!_sceneGraphListeners || _sceneGraphListeners->empty()) && (!_fixedListeners || _fixedListeners->empty());
}

void EventDispatcher::EventListenerVector::push_back(EventListener* listener) {
    // The priority alone picks the list, so it must be set on the listener before this call.
    // Binding the member pointer by reference lets the allocation below store the new vector
    // straight into the right member.
    std::vector<EventListener*>*& list = listener->getFixedPriority() == 0 ? _sceneGraphListeners : _fixedListeners;
    if (!list) {
        list = new std::vector<EventListener*>();
        list->reserve(100);
    }
    list->push_back(listener);
}

void EventDispatcher::EventListenerVector::clearSceneGraphListeners() {
    delete _sceneGraphListeners;
    _sceneGraphListeners = nullptr;
}

void EventDispatcher::EventListenerVector::clearFixedListeners() {
    delete _fixedListeners;
    _fixedListeners = nullptr;
    // The index counts entries of the list just deleted; left as it was, it would describe a list
    // that no longer exists.
    _gt0Index = 0;
}

void EventDispatcher::EventListenerVector::clear() {
    clearSceneGraphListeners();
    clearFixedListeners();
}

// ---- EventDispatcher ----

EventDispatcher::EventDispatcher() {
    _toAddedListeners.reserve(50);
    // removeAllEventListeners skips these ids, so their listeners survive a general removal.
    _internalCustomListenerIDs.insert("event_come_to_foreground");
    _internalCustomListenerIDs.insert("event_come_to_background");
    _internalCustomListenerIDs.insert("event_renderer_recreated");
}

EventDispatcher::~EventDispatcher() {
    // With the set empty, removeAllEventListeners no longer spares the internal ids and takes
    // their listeners out too.
    _internalCustomListenerIDs.clear();
    removeAllEventListeners();
    // Only reachable when destroyed from inside its own dispatch.
    for (auto& entry : _listenerMap) {
        for (auto* list : {entry.second->getSceneGraphPriorityListeners(), entry.second->getFixedPriorityListeners()}) {
            // Inside a dispatch the removal above only cleared registered flags, so the entries
            // still hold their references and these are given back here.
            if (list) releaseAll(*list);
        }
        delete entry.second;
    }
    _listenerMap.clear();
    // Queued listeners were retained by addEventListener as well, though they never reached a
    // list.
    releaseAll(_toAddedListeners);
    _toAddedListeners.clear();
}

// ---- registration ----

void EventDispatcher::addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node) {
    // Refusing a listener that is already registered keeps it from being listed, and retained,
    // twice. The flag is set even while the listener is merely queued, so a second attempt in the
    // same dispatch is refused too.
    if (!listener || !node || listener->isRegistered() || !listener->checkAvailable()) return;
    listener->setAssociatedNode(node);
    listener->setFixedPriority(0);
    listener->setRegistered(true);
    addEventListener(listener);
}

void EventDispatcher::addEventListenerWithFixedPriority(EventListener* listener, int fixedPriority) {
    // Priority 0 marks scene-graph listeners; a fixed listener must never pass for one.
    if (!listener || fixedPriority == 0 || listener->isRegistered() || !listener->checkAvailable()) return;
    listener->setAssociatedNode(nullptr);
    listener->setFixedPriority(fixedPriority);
    listener->setRegistered(true);
    // A fixed listener has no node whose entering could resume it, so it has to start unpaused.
    listener->setPaused(false);
    addEventListener(listener);
}

EventListenerCustom* EventDispatcher::addCustomEventListener(const std::string& eventName,
                                                             const std::function<void(EventCustom*)>& callback) {
    EventListenerCustom* listener = EventListenerCustom::create(eventName, callback);
    // Priority 1 places the listener after the negative fixed priorities and after the scene-graph
    // listeners. When create yields null, nothing is registered and null is returned.
    if (listener) addEventListenerWithFixedPriority(listener, 1);
    return listener;
}

void EventDispatcher::addEventListener(EventListener* listener) {
    // This is the dispatcher's own reference. It belongs to the queue or the list entry, and
    // moving from one to the other neither retains nor releases.
    listener->retain();
    if (_inDispatch == 0) {
        forceAddEventListener(listener);
    } else {
        // A list may be in the middle of a walk, so the listener waits here until the outermost
        // dispatch reaches updateListeners. It therefore does not receive the event now being
        // delivered.
        _toAddedListeners.push_back(listener);
    }
}

// Files a listener at once, on the reference addEventListener has already taken. It runs either
// outside a dispatch or at the end of the outermost one, when the walks are over and the lists may
// grow.
void EventDispatcher::forceAddEventListener(EventListener* listener) {
    const EventListener::ListenerID& listenerID = listener->getListenerID();
    EventListenerVector* listeners = nullptr;
    auto found = _listenerMap.find(listenerID);
    if (found == _listenerMap.end()) {
        listeners = new EventListenerVector();
        _listenerMap.emplace(listenerID, listeners);
    } else {
        listeners = found->second;
        // A listener removed during a dispatch and registered again before its old entry
        // was swept still has that entry: drop it (with the reference it held) so the
        // listener is never listed twice.
        for (auto* list : {listeners->getSceneGraphPriorityListeners(), listeners->getFixedPriorityListeners()}) {
            if (!list) continue;
            auto stale = std::find(list->begin(), list->end(), listener);
            if (stale != list->end()) {
                list->erase(stale);
                // Cannot destroy the listener, because the reference taken for the new
                // registration is still held.
                listener->release();
            }
        }
    }

    listeners->push_back(listener);

    if (listener->getFixedPriority() == 0) {
        // push_back appended the listener without regard to order; the flag makes
        // sortEventListeners put it in place before a later walk of this id.
        setDirty(listenerID, DirtyFlag::SCENE_GRAPH_PRIORITY);
        Node* node = listener->getAssociatedNode();
        associateNodeAndEventListener(node, listener);
        // Listeners of a node off stage stay paused until it enters.
        if (node->isRunning()) resumeEventListenersForTarget(node);
    } else {
        setDirty(listenerID, DirtyFlag::FIXED_PRIORITY);
    }
}

// Records the pointer without retaining it; the reference held through the listener lists keeps
// the listener alive. Removal must therefore undo this link before that reference goes.
void EventDispatcher::associateNodeAndEventListener(Node* node, EventListener* listener) {
    _nodeListenersMap[node].push_back(listener);
}

void EventDispatcher::dissociateNodeAndEventListener(Node* node, EventListener* listener) {
    auto found = _nodeListenersMap.find(node);
    if (found == _nodeListenersMap.end()) return;
    auto& listeners = found->second;
    auto iter = std::find(listeners.begin(), listeners.end(), listener);
    if (iter != listeners.end()) listeners.erase(iter);
    // Dropping an emptied vector keeps the rule that a node found in _nodeListenersMap has
    // listeners. setDirtyForNode and visitTarget test no more than that.
    if (listeners.empty()) _nodeListenersMap.erase(found);
}

// The result is borrowed and null when the id has no entry. updateListeners and the removal
// methods may delete it, so it should not be kept beyond the current operation.
EventDispatcher::EventListenerVector* EventDispatcher::getListeners(const EventListener::ListenerID& listenerID) const {
    auto found = _listenerMap.find(listenerID);
    return found != _listenerMap.end() ? found->second : nullptr;
}

void EventDispatcher::setPriority(EventListener* listener, int fixedPriority) {
    if (!listener) return;
    // Searches the fixed lists only, so a scene-graph listener or one still queued is left
    // unchanged. The list is not reordered here; the dirty flag leaves that to the next sort.
    for (auto& entry : _listenerMap) {
        auto* fixedListeners = entry.second->getFixedPriorityListeners();
        if (!fixedListeners) continue;
        if (std::find(fixedListeners->begin(), fixedListeners->end(), listener) == fixedListeners->end()) continue;
        if (listener->getFixedPriority() != fixedPriority) {
            listener->setFixedPriority(fixedPriority);
            setDirty(listener->getListenerID(), DirtyFlag::FIXED_PRIORITY);
        }
        return;
    }
}

// ---- removal ----

void EventDispatcher::removeEventListener(EventListener* listener) {
    if (!listener) return;

    bool isFound = false;
    auto removeListenerInVector = [&](std::vector<EventListener*>* listeners) {
        if (!listeners) return;
        auto iter = std::find(listeners->begin(), listeners->end(), listener);
        if (iter == listeners->end()) return;
        // Keeps the listener alive past the release of the list's reference, because its id is
        // still needed for setDirty below. The matching release comes just before the return.
        listener->retain();
        listener->setRegistered(false);
        if (Node* node = listener->getAssociatedNode()) {
            dissociateNodeAndEventListener(node, listener);
            listener->setAssociatedNode(nullptr);
        }
        // During a dispatch an erase would shift the entries under a running walk and make it skip
        // one, so the entry and its reference are left for the sweep.
        if (_inDispatch == 0) {
            listeners->erase(iter);
            listener->release();
        }
        isFound = true;
    };

    for (auto iter = _listenerMap.begin(); iter != _listenerMap.end();) {
        EventListenerVector* listeners = iter->second;
        removeListenerInVector(listeners->getSceneGraphPriorityListeners());
        if (isFound) {
            // Set before the emptiness check, so that when the whole entry goes, its dirty flag
            // goes with it instead of being left behind.
            setDirty(listener->getListenerID(), DirtyFlag::SCENE_GRAPH_PRIORITY);
        } else {
            removeListenerInVector(listeners->getFixedPriorityListeners());
            if (isFound) setDirty(listener->getListenerID(), DirtyFlag::FIXED_PRIORITY);
        }

        // A walk in progress holds a pointer to this object, so an entry with walkers is kept even
        // when it is empty.
        if (listeners->empty() && listeners->_walkers == 0) {
            _priorityDirtyFlagMap.erase(iter->first);
            delete listeners;
            iter = _listenerMap.erase(iter);
        } else {
            ++iter;
        }

        if (isFound) {
            listener->release();
            return;
        }
    }

    // Reached when no list holds the listener. A queued listener is not yet in _nodeListenersMap,
    // so there is no link there to undo; erasing it from the queue and giving back its reference
    // is enough.
    auto pending = std::find(_toAddedListeners.begin(), _toAddedListeners.end(), listener);
    if (pending != _toAddedListeners.end()) {
        listener->setRegistered(false);
        _toAddedListeners.erase(pending);
        listener->release();
    }
}

void EventDispatcher::removeEventListenersForTarget(Node* target, bool recursive) {
    if (!target) return;

    // Both containers are keyed by the raw node pointer, so the node is forgotten here before it
    // can go away.
    _nodePriorityMap.erase(target);
    _dirtyNodes.erase(target);

    auto found = _nodeListenersMap.find(target);
    if (found != _nodeListenersMap.end()) {
        // Copied because removeEventListener edits this very vector through
        // dissociateNodeAndEventListener, and erases the map entry once the last listener is gone.
        const std::vector<EventListener*> listeners = found->second;
        for (EventListener* listener : listeners) removeEventListener(listener);
    }

    // References are collected and given back after the loop. A release may destroy a listener and
    // whatever its callbacks hold, and that should not happen while an iterator into the queue is
    // in use.
    std::vector<EventListener*> released;
    for (auto iter = _toAddedListeners.begin(); iter != _toAddedListeners.end();) {
        EventListener* listener = *iter;
        if (listener->getAssociatedNode() == target) {
            listener->setAssociatedNode(nullptr);
            listener->setRegistered(false);
            released.push_back(listener);
            iter = _toAddedListeners.erase(iter);
        } else {
            ++iter;
        }
    }
    releaseAll(released);

    if (recursive) {
        // A retaining copy: listeners released here may take nodes with them.
        const Vector<Node*> children = target->getChildren();
        for (Node* child : children) removeEventListenersForTarget(child, true);
    }
}

void EventDispatcher::removeEventListenersForListenerID(const EventListener::ListenerID& listenerID) {
    // Gathers the references of both the filed and the queued listeners, so they are given back
    // after the map and the queue are consistent again.
    std::vector<EventListener*> released;

    auto found = _listenerMap.find(listenerID);
    if (found != _listenerMap.end()) {
        EventListenerVector* listeners = found->second;
        auto removeAllListenersInVector = [&](std::vector<EventListener*>* list) {
            if (!list) return;
            for (auto iter = list->begin(); iter != list->end();) {
                EventListener* listener = *iter;
                listener->setRegistered(false);
                if (Node* node = listener->getAssociatedNode()) {
                    dissociateNodeAndEventListener(node, listener);
                    listener->setAssociatedNode(nullptr);
                }
                // Outside a dispatch the reference moves from the list to released. Inside one the
                // entry stays in place, unregistered, and keeps its reference until the sweep.
                if (_inDispatch == 0) {
                    iter = list->erase(iter);
                    released.push_back(listener);
                } else {
                    ++iter;
                }
            }
        };
        removeAllListenersInVector(listeners->getSceneGraphPriorityListeners());
        removeAllListenersInVector(listeners->getFixedPriorityListeners());

        _priorityDirtyFlagMap.erase(listenerID);

        // With no dispatch running both lists have just been emptied and nobody walks them, so the
        // whole entry can go.
        if (_inDispatch == 0) {
            delete listeners;
            _listenerMap.erase(found);
        }
    }

    // The queue is searched even when the id has no map entry, since the first listeners of a new
    // id may all still be waiting.
    for (auto iter = _toAddedListeners.begin(); iter != _toAddedListeners.end();) {
        EventListener* listener = *iter;
        if (listener->getListenerID() == listenerID) {
            listener->setRegistered(false);
            released.push_back(listener);
            iter = _toAddedListeners.erase(iter);
        } else {
            ++iter;
        }
    }

    releaseAll(released);
}

// Maps a built-in kind to its one listener id. Custom listeners have no common id, so they are
// removed by name through removeCustomEventListeners.
void EventDispatcher::removeEventListenersForType(EventListener::Type listenerType) {
    switch (listenerType) {
        case EventListener::Type::TOUCH_ONE_BY_ONE:
            removeEventListenersForListenerID(EventListenerTouchOneByOne::LISTENER_ID);
            break;
        case EventListener::Type::TOUCH_ALL_AT_ONCE:
            removeEventListenersForListenerID(EventListenerTouchAllAtOnce::LISTENER_ID);
            break;
        case EventListener::Type::KEYBOARD:
            removeEventListenersForListenerID(EventListenerKeyboard::LISTENER_ID);
            break;
        case EventListener::Type::MOUSE:
            removeEventListenersForListenerID(EventListenerMouse::LISTENER_ID);
            break;
        case EventListener::Type::ACCELERATION:
            removeEventListenersForListenerID(EventListenerAcceleration::LISTENER_ID);
            break;
        default:
            break;
    }
}

void EventDispatcher::removeCustomEventListeners(const std::string& customEventName) {
    removeEventListenersForListenerID(customEventName);
}

void EventDispatcher::removeAllEventListeners() {
    bool cleanMap = true;
    // The ids are copied first, because removeEventListenersForListenerID erases map entries and
    // would invalidate both an iterator over the map and a reference to its key.
    std::vector<EventListener::ListenerID> types;
    types.reserve(_listenerMap.size());
    for (const auto& entry : _listenerMap) {
        if (_internalCustomListenerIDs.count(entry.first) != 0) {
            // A spared internal id still owns listeners, so the map as a whole must not be cleared
            // below.
            cleanMap = false;
        } else {
            types.push_back(entry.first);
        }
    }
    for (const auto& type : types) removeEventListenersForListenerID(type);

    if (_inDispatch == 0 && cleanMap) {
        // Every entry was deleted above; only empty shells could remain.
        for (auto& entry : _listenerMap) delete entry.second;
        _listenerMap.clear();
    }
}

// ---- pausing ----

void EventDispatcher::pauseEventListenersForTarget(Node* target, bool recursive) {
    if (!target) return;
    auto found = _nodeListenersMap.find(target);
    if (found != _nodeListenersMap.end()) {
        for (EventListener* listener : found->second) listener->setPaused(true);
    }
    // Listeners added during a dispatch are not yet in _nodeListenersMap, so the queue is checked
    // as well; otherwise they would come out of it with the wrong paused state.
    for (EventListener* listener : _toAddedListeners) {
        if (listener->getAssociatedNode() == target) listener->setPaused(true);
    }
    if (recursive) {
        for (Node* child : target->getChildren()) pauseEventListenersForTarget(child, true);
    }
}

void EventDispatcher::resumeEventListenersForTarget(Node* target, bool recursive) {
    if (!target) return;
    auto found = _nodeListenersMap.find(target);
    if (found != _nodeListenersMap.end()) {
        for (EventListener* listener : found->second) listener->setPaused(false);
    }
    for (EventListener* listener : _toAddedListeners) {
        if (listener->getAssociatedNode() == target) listener->setPaused(false);
    }
    // Marks the whole subtree for a new sort even when recursive is false, because setDirtyForNode
    // always descends.
    setDirtyForNode(target);
    if (recursive) {
        for (Node* child : target->getChildren()) resumeEventListenersForTarget(child, true);
    }
}

// ---- ordering ----

void EventDispatcher::setDirtyForNode(Node* node) {
    if (!node) return;
    if (_nodeListenersMap.find(node) != _nodeListenersMap.end()) _dirtyNodes.insert(node);
    for (Node* child : node->getChildren()) setDirtyForNode(child);
}

void EventDispatcher::setDirty(const EventListener::ListenerID& listenerID, DirtyFlag flag) {
    auto found = _priorityDirtyFlagMap.find(listenerID);
    if (found == _priorityDirtyFlagMap.end()) {
        _priorityDirtyFlagMap.emplace(listenerID, flag);
    } else {
        // Adds the bit rather than overwriting, so a fixed-priority sort that is still due is not
        // lost when a scene-graph one is requested.
        found->second = found->second | flag;
    }
}

void EventDispatcher::updateDirtyFlagForSceneGraph() {
    if (_dirtyNodes.empty()) return;
    for (Node* node : _dirtyNodes) {
        auto found = _nodeListenersMap.find(node);
        // The node may have lost its last listener since it was marked.
        if (found == _nodeListenersMap.end()) continue;
        for (EventListener* listener : found->second) {
            setDirty(listener->getListenerID(), DirtyFlag::SCENE_GRAPH_PRIORITY);
        }
    }
    _dirtyNodes.clear();
}

// Sorts one id if it is dirty. Both dispatch paths call it before they walk the lists, so an id
// that nothing has touched costs a single lookup.
void EventDispatcher::sortEventListeners(const EventListener::ListenerID& listenerID) {
    auto flagIter = _priorityDirtyFlagMap.find(listenerID);
    if (flagIter == _priorityDirtyFlagMap.end() || flagIter->second == DirtyFlag::NONE) return;

    // An enclosing dispatch is walking this id: keep its order, sort on a later dispatch.
    EventListenerVector* listeners = getListeners(listenerID);
    // Returning before the flag is cleared is what makes the later sort happen.
    if (listeners && listeners->_walkers > 0) return;

    const DirtyFlag dirtyFlag = flagIter->second;
    // Cleared before the sorting, so that the branch without a scene can set its bit again and
    // have it last.
    flagIter->second = DirtyFlag::NONE;

    if (hasFlag(dirtyFlag, DirtyFlag::FIXED_PRIORITY)) sortEventListenersOfFixedPriority(listenerID);

    if (hasFlag(dirtyFlag, DirtyFlag::SCENE_GRAPH_PRIORITY)) {
        Node* rootNode = DirectorHooks::getRunningScene();
        if (rootNode) {
            sortEventListenersOfSceneGraphPriority(listenerID, rootNode);
        } else {
            // No scene yet: try again on a later dispatch.
            _priorityDirtyFlagMap[listenerID] = DirtyFlag::SCENE_GRAPH_PRIORITY;
        }
    }
}

void EventDispatcher::sortEventListenersOfFixedPriority(const EventListener::ListenerID& listenerID) {
    EventListenerVector* listeners = getListeners(listenerID);
    if (!listeners) return;
    auto* fixedListeners = listeners->getFixedPriorityListeners();
    if (!fixedListeners) return;

    // Ascending, so lower numbers are called first. The stable sort keeps listeners of equal
    // priority in the order they were added.
    std::stable_sort(fixedListeners->begin(), fixedListeners->end(), [](EventListener* l1, EventListener* l2) {
        return l1->getFixedPriority() < l2->getFixedPriority();
    });

    // Counts the negative priorities, which is where the walk breaks off for the scene-graph
    // listeners. Priorities 3, -1, 1, -2 sort to -2, -1, 1, 3 and give index 2.
    int64_t index = 0;
    for (EventListener* listener : *fixedListeners) {
        if (listener->getFixedPriority() >= 0) break;
        ++index;
    }
    listeners->setGt0Index(index);
}

void EventDispatcher::sortEventListenersOfSceneGraphPriority(const EventListener::ListenerID& listenerID,
                                                             Node* rootNode) {
    EventListenerVector* listeners = getListeners(listenerID);
    if (!listeners) return;
    auto* sceneGraphListeners = listeners->getSceneGraphPriorityListeners();
    if (!sceneGraphListeners) return;

    // Ranks are rebuilt from the running scene for each such sort, starting at 1, so no rank from
    // an earlier tree is reused.
    _nodePriorityIndex = 0;
    _nodePriorityMap.clear();
    visitTarget(rootNode, true);

    // Look each rank up once, then sort by it.
    std::vector<std::pair<int32_t, EventListener*>> ranked;
    ranked.reserve(sceneGraphListeners->size());
    for (EventListener* listener : *sceneGraphListeners) {
        auto found = _nodePriorityMap.find(listener->getAssociatedNode());
        // A listener whose node was not reached from the running scene gets rank 0. Real ranks
        // start at 1, so it sorts behind all listeners whose nodes are in the tree.
        ranked.emplace_back(found != _nodePriorityMap.end() ? found->second : 0, listener);
    }
    // Descending, so the node drawn last, on top, is asked first: nodes drawn as first, second,
    // third have ranks 1, 2, 3 and are called third, second, first. Listeners of the same node
    // share a rank and keep their relative order.
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& l1, const auto& l2) { return l1.first > l2.first; });
    for (size_t i = 0; i < ranked.size(); ++i) (*sceneGraphListeners)[i] = ranked[i].second;
}

// In-order walk of the tree as it is drawn: children with negative local z, the node,
// then the other children. Nodes with listeners are grouped by global z; at the root the
// groups are ranked by ascending global z, so later-drawn nodes rank higher.
void EventDispatcher::visitTarget(Node* node, bool isRootNode) {
    const auto& children = node->getChildren();
    auto iter = children.begin();
    const auto end = children.end();
    const bool hasListeners = _nodeListenersMap.find(node) != _nodeListenersMap.end();

    if (iter != end) {
        for (; iter != end; ++iter) {
            Node* child = *iter;
            if (child && child->getLocalZOrder() < 0) {
                visitTarget(child, false);
            } else {
                // Stops at the first child that is not negative, which relies on the children
                // already being ordered by local z. A negative child further back would be visited
                // after its parent. A null child also ends this loop, and the next one skips it.
                break;
            }
        }
        if (hasListeners) _globalZOrderNodeMap[node->getGlobalZOrder()].push_back(node);
        for (; iter != end; ++iter) {
            if (Node* child = *iter) visitTarget(child, false);
        }
    } else if (hasListeners) {
        _globalZOrderNodeMap[node->getGlobalZOrder()].push_back(node);
    }

    // The recursion fills one shared _globalZOrderNodeMap; ranks are given out once the whole tree
    // has been seen. If nodes n1, n2, n3 are met in that order with global z 0, -1, 0, the ranks
    // are n2 = 1, n1 = 2, n3 = 3.
    if (isRootNode) {
        for (const auto& entry : _globalZOrderNodeMap) {
            for (Node* each : entry.second) _nodePriorityMap[each] = ++_nodePriorityIndex;
        }
        _globalZOrderNodeMap.clear();
    }
}

// ---- dispatching ----

void EventDispatcher::dispatchEventToListeners(EventListenerVector* listeners,
                                               const std::function<bool(EventListener*)>& onEvent) {
    // Marks the lists as being walked. It is a count and not a flag because a callback may
    // dispatch the same id again. While it is above zero, sortEventListeners and cleanUpListenerID
    // leave these lists alone, which keeps the indexes below meaningful.
    struct WalkGuard {
        explicit WalkGuard(EventListenerVector* l) : listeners(l) { ++listeners->_walkers; }
        ~WalkGuard() { --listeners->_walkers; }
        EventListenerVector* listeners;
    } walkGuard(listeners);

    // Asked right before each call, so a listener that an earlier callback removed, paused or
    // disabled is skipped within the same dispatch.
    auto isLive = [](EventListener* l) { return l->isEnabled() && !l->isPaused() && l->isRegistered(); };

    bool shouldStopPropagation = false;
    auto* fixedPriorityListeners = listeners->getFixedPriorityListeners();
    auto* sceneGraphPriorityListeners = listeners->getSceneGraphPriorityListeners();

    // Shared by the first and third loops: the first ends at the border between negative and
    // positive priorities, and the third goes on from there.
    size_t i = 0;
    if (fixedPriorityListeners && !fixedPriorityListeners->empty()) {
        // With sorted priorities -2, -1, 1, 3 the index is 2, so -2 and -1 run here, then the
        // scene-graph listeners, then 1 and 3. A true result from onEvent ends the whole sequence,
        // not just the current group.
        const size_t gt0 = static_cast<size_t>(std::max<int64_t>(0, listeners->getGt0Index()));
        for (; i < gt0 && i < fixedPriorityListeners->size(); ++i) {
            EventListener* l = (*fixedPriorityListeners)[i];
            if (isLive(l) && onEvent(l)) {
                shouldStopPropagation = true;
                break;
            }
        }
    }

    if (!shouldStopPropagation && sceneGraphPriorityListeners) {
        for (size_t j = 0; j < sceneGraphPriorityListeners->size(); ++j) {
            EventListener* l = (*sceneGraphPriorityListeners)[j];
            if (isLive(l) && onEvent(l)) {
                shouldStopPropagation = true;
                break;
            }
        }
    }

    if (!shouldStopPropagation && fixedPriorityListeners) {
        for (; i < fixedPriorityListeners->size(); ++i) {
            EventListener* l = (*fixedPriorityListeners)[i];
            if (isLive(l) && onEvent(l)) break;
        }
    }
}

void EventDispatcher::dispatchEvent(Event* event) {
    if (!_isEnabled || !event) return;

    // Has to come before the sorting, since it turns nodes marked dirty into dirty flags on the
    // ids of their listeners.
    updateDirtyFlagForSceneGraph();

    // Lives until the function returns, so updateListeners still runs under it and sees a count of
    // 1 in the outermost dispatch.
    DispatchGuard guard(_inDispatch);

    if (event->getType() == Event::Type::TOUCH) {
        dispatchTouchEvent(static_cast<EventTouch*>(event));
        return;
    }

    // A reference: a custom event's name is often longer than a string holds in place, and
    // the director posts three of them every frame.
    const EventListener::ListenerID& listenerID = listenerIDForEvent(event);
    sortEventListeners(listenerID);

    if (EventListenerVector* listeners = getListeners(listenerID)) {
        const Event::Type eventType = event->getType();
        auto onEvent = [event, eventType](EventListener* listener) -> bool {
            // Returning false passes the event on to the next listener; the walk ends only when
            // the event has been stopped.
            if (!listenerTakes(listener->getType(), eventType) || !listener->_onEvent) return false;
            event->setCurrentTarget(listener->getAssociatedNode());
            listener->_onEvent(event);
            return event->isStopped();
        };
        dispatchEventToListeners(listeners, onEvent);
    }

    updateListeners(event);
}

void EventDispatcher::dispatchCustomEvent(const std::string& eventName, void* optionalUserData) {
    EventCustom event(eventName);
    event.setUserData(optionalUserData);
    dispatchEvent(&event);
}

// Offers the touches one at a time to the one-by-one listeners, then hands those that nobody
// swallowed to the all-at-once listeners as a group. Stopping the event ends both phases, but the
// clean-up still runs.
void EventDispatcher::dispatchTouchEvent(EventTouch* event) {
    sortEventListeners(EventListenerTouchOneByOne::LISTENER_ID);
    sortEventListeners(EventListenerTouchAllAtOnce::LISTENER_ID);

    EventListenerVector* oneByOneListeners = getListeners(EventListenerTouchOneByOne::LISTENER_ID);
    EventListenerVector* allAtOnceListeners = getListeners(EventListenerTouchAllAtOnce::LISTENER_ID);
    if (!oneByOneListeners && !allAtOnceListeners) return;

    // Swallowed touches have to be taken out only when both kinds of listener exist; with one kind
    // there is no second phase to hide them from.
    const bool isNeedsMutableSet = oneByOneListeners && allAtOnceListeners;
    // Copied: a callback may replace the event's own list.
    const std::vector<Touch*> originalTouches = event->getTouches();
    std::vector<Touch*> mutableTouches(originalTouches);
    // Position in mutableTouches of the touch now being offered. It advances only when that touch
    // was not erased. With touches t0, t1, t2 and t1 swallowed it goes 0, 1, 1, 2, because t2 has
    // moved into slot 1, and t0 and t2 remain.
    size_t mutableTouchesIndex = 0;
    const EventTouch::EventCode eventCode = event->getEventCode();

    if (oneByOneListeners) {
        for (Touch* touch : originalTouches) {
            bool isSwallowed = false;

            auto onTouchEvent = [&](EventListener* l) -> bool {
                if (l->getType() != EventListener::Type::TOUCH_ONE_BY_ONE) return false;
                auto* listener = static_cast<EventListenerTouchOneByOne*>(l);
                if (!listener->isRegistered()) return false;

                event->setCurrentTarget(listener->getAssociatedNode());

                bool isClaimed = false;
                auto& claimed = listener->_claimedTouches;
                if (eventCode == EventTouch::EventCode::BEGAN) {
                    if (listener->onTouchBegan) {
                        isClaimed = listener->onTouchBegan(touch, event);
                        // A callback may remove its own listener. A claim is then not recorded, as
                        // no later phase of the touch would be delivered to it.
                        if (isClaimed && listener->isRegistered()) claimed.push_back(touch);
                    }
                } else if (std::find(claimed.begin(), claimed.end(), touch) != claimed.end()) {
                    // Moved, ended and cancelled reach only a listener that claimed this touch
                    // when it began, so a listener that declined it hears nothing more about it.
                    isClaimed = true;
                    switch (eventCode) {
                        case EventTouch::EventCode::MOVED:
                            if (listener->onTouchMoved) listener->onTouchMoved(touch, event);
                            break;
                        case EventTouch::EventCode::ENDED:
                            if (listener->onTouchEnded) listener->onTouchEnded(touch, event);
                            break;
                        case EventTouch::EventCode::CANCELLED:
                            if (listener->onTouchCancelled) listener->onTouchCancelled(touch, event);
                            break;
                        default:
                            break;
                    }
                    if ((eventCode == EventTouch::EventCode::ENDED || eventCode == EventTouch::EventCode::CANCELLED) &&
                        listener->isRegistered()) {
                        // Looked up again: the callback may have changed the list.
                        auto iter = std::find(claimed.begin(), claimed.end(), touch);
                        if (iter != claimed.end()) claimed.erase(iter);
                    }
                }

                // Ends the walk for this touch; the same check after the walk then drops the
                // remaining touches and the all-at-once phase.
                if (event->isStopped()) return true;

                if (isClaimed && listener->isRegistered() && listener->_needSwallow) {
                    if (isNeedsMutableSet && mutableTouchesIndex < mutableTouches.size()) {
                        mutableTouches.erase(mutableTouches.begin() + static_cast<std::ptrdiff_t>(mutableTouchesIndex));
                        isSwallowed = true;
                    }
                    // Swallowing ends the walk for this touch alone, even when there is no second
                    // list to remove it from. The next touch starts again from the first listener.
                    return true;
                }
                return false;
            };

            dispatchEventToListeners(oneByOneListeners, onTouchEvent);
            if (event->isStopped()) {
                updateListeners(event);
                return;
            }
            if (!isSwallowed) ++mutableTouchesIndex;
        }
    }

    // When every touch was swallowed there is nothing left to report, so the all-at-once listeners
    // are not called at all.
    if (allAtOnceListeners && !mutableTouches.empty()) {
        auto onTouchesEvent = [&](EventListener* l) -> bool {
            if (l->getType() != EventListener::Type::TOUCH_ALL_AT_ONCE) return false;
            auto* listener = static_cast<EventListenerTouchAllAtOnce*>(l);
            if (!listener->isRegistered()) return false;

            event->setCurrentTarget(listener->getAssociatedNode());

            switch (eventCode) {
                case EventTouch::EventCode::BEGAN:
                    // These listeners share one vector holding the unswallowed touches, and unlike
                    // one-by-one listeners they get each phase without having claimed anything.
                    if (listener->onTouchesBegan) listener->onTouchesBegan(mutableTouches, event);
                    break;
                case EventTouch::EventCode::MOVED:
                    if (listener->onTouchesMoved) listener->onTouchesMoved(mutableTouches, event);
                    break;
                case EventTouch::EventCode::ENDED:
                    if (listener->onTouchesEnded) listener->onTouchesEnded(mutableTouches, event);
                    break;
                case EventTouch::EventCode::CANCELLED:
                    if (listener->onTouchesCancelled) listener->onTouchesCancelled(mutableTouches, event);
                    break;
                default:
                    break;
            }
            return event->isStopped();
        };

        dispatchEventToListeners(allAtOnceListeners, onTouchesEvent);
        if (event->isStopped()) {
            updateListeners(event);
            return;
        }
    }

    updateListeners(event);
}

// Takes out the entries that were unregistered during a dispatch and gives back the references
// they kept.
void EventDispatcher::cleanUpListenerID(const EventListener::ListenerID& listenerID) {
    EventListenerVector* listeners = getListeners(listenerID);
    // An enclosing dispatch is still walking these lists; its own clean-up sweeps them.
    if (!listeners || listeners->_walkers > 0) return;

    std::vector<EventListener*> released;
    auto sweep = [&released](std::vector<EventListener*>* list) {
        if (!list) return;
        // A partition keeps the removed pointers intact behind the kept ones, so they can be
        // copied to released; std::remove_if would leave unspecified values there. Being stable,
        // it also preserves the call order of the listeners that stay.
        auto keep = std::stable_partition(list->begin(), list->end(), [](EventListener* l) { return l->isRegistered(); });
        released.insert(released.end(), keep, list->end());
        list->erase(keep, list->end());
    };

    auto* sceneGraphPriorityListeners = listeners->getSceneGraphPriorityListeners();
    sweep(sceneGraphPriorityListeners);
    // The emptied list is deleted, so an id without listeners reports empty and updateListeners
    // can drop its entry.
    if (sceneGraphPriorityListeners && sceneGraphPriorityListeners->empty()) listeners->clearSceneGraphListeners();

    auto* fixedPriorityListeners = listeners->getFixedPriorityListeners();
    sweep(fixedPriorityListeners);
    if (fixedPriorityListeners && fixedPriorityListeners->empty()) listeners->clearFixedListeners();

    // Released last, when neither list is in use, since destroying a listener may run code that
    // comes back to the dispatcher.
    releaseAll(released);
}

void EventDispatcher::updateListeners(Event* event) {
    if (event->getType() == Event::Type::TOUCH) {
        cleanUpListenerID(EventListenerTouchOneByOne::LISTENER_ID);
        cleanUpListenerID(EventListenerTouchAllAtOnce::LISTENER_ID);
    } else {
        cleanUpListenerID(listenerIDForEvent(event));
    }

    // The guard in dispatchEvent is still active, so 1 means the outermost dispatch. A nested one
    // stops here, because an enclosing walk may hold pointers to entries that would be deleted
    // below, and listeners added now would join a list being walked.
    if (_inDispatch > 1) return;

    for (auto iter = _listenerMap.begin(); iter != _listenerMap.end();) {
        if (iter->second->empty()) {
            // Erased first, because the key is read from the map entry that is about to go.
            _priorityDirtyFlagMap.erase(iter->first);
            delete iter->second;
            iter = _listenerMap.erase(iter);
        } else {
            ++iter;
        }
    }

    if (!_toAddedListeners.empty()) {
        std::vector<EventListener*> toAdd;
        // The swap empties the queue before any listener is filed, and the references pass to the
        // lists with their pointers. The new listeners take part from the next dispatch on.
        toAdd.swap(_toAddedListeners);
        _toAddedListeners.reserve(50);
        for (EventListener* listener : toAdd) forceAddEventListener(listener);
    }
}

}  // namespace stage
