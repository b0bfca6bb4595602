#pragma once

#include "stage/foundation/EventListener.h"
#include "stage/foundation/Ref.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace stage {

class Event;
class EventCustom;
class EventListenerCustom;
class EventTouch;
class Node;

// Delivers events to the listeners registered for them. Fixed-priority listeners run by
// ascending priority (negative ones before, the others after the scene-graph listeners);
// scene-graph listeners run in the order their nodes are drawn, topmost first.
//
// Listeners may add and remove listeners and dispatch further events from their
// callbacks: additions wait until the outermost dispatch ends, removals only unregister
// until the walk is over, and orders are re-sorted lazily, per listener id.
class EventDispatcher : public Ref {
public:
    enum class DirtyFlag : int32_t {
        NONE = 0,
        FIXED_PRIORITY = 1 << 0,
        SCENE_GRAPH_PRIORITY = 1 << 1,
        ALL = FIXED_PRIORITY | SCENE_GRAPH_PRIORITY,
    };

    // The listeners of one listener id, split by how they are ordered.
    class EventListenerVector {
    public:
        EventListenerVector();
        // Deletes the lists; the listeners in them are not released.
        ~EventListenerVector();

        size_t size() const;
        bool empty() const;
        // Priority 0 goes to the scene-graph list, any other to the fixed list.
        void push_back(EventListener* item);
        void clearSceneGraphListeners();
        void clearFixedListeners();
        void clear();

        std::vector<EventListener*>* getFixedPriorityListeners() const { return _fixedListeners; }
        std::vector<EventListener*>* getSceneGraphPriorityListeners() const { return _sceneGraphListeners; }
        // How many fixed listeners have a negative priority (they lead the sorted list).
        int64_t getGt0Index() const { return _gt0Index; }
        void setGt0Index(int64_t index) { _gt0Index = index; }

    private:
        std::vector<EventListener*>* _fixedListeners = nullptr;
        std::vector<EventListener*>* _sceneGraphListeners = nullptr;
        int64_t _gt0Index = 0;
        // Walks under way over these lists. While there are any, the lists are neither
        // sorted nor shrunk, so an enclosing walk never loses its place.
        int _walkers = 0;

        friend class EventDispatcher;
    };

    EventDispatcher();
    // Removes every listener, internal ones included.
    ~EventDispatcher() override;

    // Registration. Listeners that are not available (checkAvailable), already registered,
    // or given no node or a zero priority are refused; nothing is reported.
    void addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node);
    // `fixedPriority` must not be 0; lower runs first.
    void addEventListenerWithFixedPriority(EventListener* listener, int fixedPriority);
    // A custom listener with fixed priority 1; returned even when it was not registered.
    EventListenerCustom* addCustomEventListener(const std::string& eventName,
                                                const std::function<void(EventCustom*)>& callback);

    void removeEventListener(EventListener* listener);
    // Touch one-by-one, touch all-at-once, keyboard, mouse and acceleration only.
    void removeEventListenersForType(EventListener::Type listenerType);
    void removeEventListenersForTarget(Node* target, bool recursive = false);
    void removeCustomEventListeners(const std::string& customEventName);
    // Leaves the listeners of the internal custom events in place.
    void removeAllEventListeners();

    void pauseEventListenersForTarget(Node* target, bool recursive = false);
    void resumeEventListenersForTarget(Node* target, bool recursive = false);

    // Changes the priority of a registered fixed-priority listener.
    void setPriority(EventListener* listener, int fixedPriority);

    // A disabled dispatcher ignores dispatchEvent.
    void setEnabled(bool isEnabled) { _isEnabled = isEnabled; }
    bool isEnabled() const { return _isEnabled; }

    void dispatchEvent(Event* event);
    void dispatchCustomEvent(const std::string& eventName, void* optionalUserData = nullptr);

    // Called when a node's local or global z order changes: its listeners (and those of
    // its subtree) are re-sorted at their next dispatch.
    void setDirtyForNode(Node* node);

protected:
    // Orders global z values ascending; NaN counts below every number.
    struct GlobalZLess {
        bool operator()(float a, float b) const {
            if (std::isnan(a)) return !std::isnan(b);
            if (std::isnan(b)) return false;
            return a < b;
        }
    };

    void addEventListener(EventListener* listener);
    void forceAddEventListener(EventListener* listener);
    void associateNodeAndEventListener(Node* node, EventListener* listener);
    void dissociateNodeAndEventListener(Node* node, EventListener* listener);
    EventListenerVector* getListeners(const EventListener::ListenerID& listenerID) const;
    void removeEventListenersForListenerID(const EventListener::ListenerID& listenerID);

    void setDirty(const EventListener::ListenerID& listenerID, DirtyFlag flag);
    void updateDirtyFlagForSceneGraph();
    void sortEventListeners(const EventListener::ListenerID& listenerID);
    void sortEventListenersOfFixedPriority(const EventListener::ListenerID& listenerID);
    void sortEventListenersOfSceneGraphPriority(const EventListener::ListenerID& listenerID, Node* rootNode);
    void visitTarget(Node* node, bool isRootNode);

    // Calls `onEvent` for each live listener in order (negative fixed, scene graph, other
    // fixed) until it returns true.
    void dispatchEventToListeners(EventListenerVector* listeners, const std::function<bool(EventListener*)>& onEvent);
    void dispatchTouchEvent(EventTouch* event);
    // Drops the unregistered listeners of the event's ids; at the outermost level also
    // the empty ids, then adds the listeners that waited.
    void updateListeners(Event* event);
    void cleanUpListenerID(const EventListener::ListenerID& listenerID);

    std::unordered_map<EventListener::ListenerID, EventListenerVector*> _listenerMap;
    std::unordered_map<EventListener::ListenerID, DirtyFlag> _priorityDirtyFlagMap;
    std::unordered_map<Node*, std::vector<EventListener*>> _nodeListenersMap;
    std::unordered_map<Node*, int32_t> _nodePriorityMap;
    std::map<float, std::vector<Node*>, GlobalZLess> _globalZOrderNodeMap;
    std::vector<EventListener*> _toAddedListeners;
    std::set<Node*> _dirtyNodes;
    int32_t _inDispatch = 0;
    bool _isEnabled = false;
    int32_t _nodePriorityIndex = 0;
    std::set<std::string> _internalCustomListenerIDs;
};

}  // namespace stage
