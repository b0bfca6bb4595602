#pragma once

#include "stage/builder/SBAnimationManagerDelegate.h"
#include "stage/builder/SBKeyframe.h"
#include "stage/builder/SBSequence.h"
#include "stage/foundation/Map.h"
#include "stage/foundation/Ref.h"
#include "stage/foundation/Value.h"
#include "stage/foundation/Vector.h"
#include "stage/foundation/math/Geometry.h"
#include "stage/scene/NodeWatcher.h"

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace stage {
class Action;
class ActionInterval;
class ActionManager;
class CallFunc;
class Node;
class Sequence;
}

namespace builder {

// The timelines of one document and what they animate: the document's sequences, the
// per-node animated properties with their base values, and the lists a script-controlled
// document collects. Running a sequence puts every animated property on its first
// keyframe and plays the rest as engine actions on the nodes. The nodes are not held: a node
// destroyed is forgotten (the manager watches every node it refers to).
class SBAnimationManager : public stage::Ref, public stage::NodeWatcher {
public:
    // Sequence id -> (property name -> property), per node.
    using NodeSequences = std::map<int, std::map<std::string, SBSequenceProperty*>>;

    SBAnimationManager();
    ~SBAnimationManager() override;
    virtual bool init() { return true; }

    stage::Vector<SBSequence*>& getSequences() { return _sequences; }
    void setSequences(const stage::Vector<SBSequence*>& sequences) { _sequences = sequences; }
    SBSequence* getSequence(int sequenceId) const;
    // -1 when no sequence has the name.
    int getSequenceId(const char* name) const;
    // 0 when no sequence has the name.
    float getSequenceDuration(const char* name) const;
    int getAutoPlaySequenceId() const { return _autoPlaySequenceId; }
    void setAutoPlaySequenceId(int id) { _autoPlaySequenceId = id; }

    // Runs a sequence: stops what runs on the root node and on every animated node, puts
    // each property the sequence animates on its first keyframe (moving there in
    // tweenDuration seconds when that is above 0), returns the others to their base values
    // and plays the keyframes after the tween. An id (or name) that names no sequence is
    // logged, with the document's name, and changes nothing.
    void runAnimationsForSequenceIdTweenDuration(int sequenceId, float tweenDuration);
    void runAnimationsForSequenceNamed(const char* name);
    void runAnimationsForSequenceNamedTweenDuration(const char* name, float tweenDuration);
    SBSequence* getRunningSequence() const { return _runningSequence; }
    // Null when none runs.
    const char* getRunningSequenceName() const;
    const std::string& getLastCompletedSequenceName() const { return _lastCompletedSequenceName; }

    // Retains the delegate when it is also a Ref.
    void setDelegate(SBAnimationManagerDelegate* delegate);
    SBAnimationManagerDelegate* getDelegate() const { return _delegate; }
    // The function a script-controlled document calls for the callback keyframe "type:name".
    void setCallFunc(stage::CallFunc* func, const std::string& key);

    // The actions of a sequence's callback and sound channels; null when nothing is to run.
    stage::Sequence* actionForCallbackChannel(SBSequenceProperty* channel);
    stage::Sequence* actionForSoundChannel(SBSequenceProperty* channel);

    // The steps of running a sequence, also open to scripts.
    void setFirstFrame(stage::Node* node, SBSequenceProperty* property, float tweenDuration);
    void setAnimatedProperty(const std::string& propName, stage::Node* node, const stage::Value& value,
                             stage::Ref* object, float tweenDuration);
    // The action that takes a property from one keyframe to the next (from may be null:
    // from the current value); null, logged, for a property no action can animate.
    stage::ActionInterval* getAction(SBKeyframe* from, SBKeyframe* to, const std::string& propName,
                                     stage::Node* node);
    stage::ActionInterval* getEaseAction(stage::ActionInterval* action, SBKeyframe::EasingType easingType,
                                         float easingOpt);
    void runAction(stage::Node* node, SBSequenceProperty* property, float tweenDuration);
    // The end of a running sequence: plays out its keyframes due by then that have not acted
    // yet (one at the very end): property values, sounds, then callbacks; chains the next
    // sequence unless a callback ran a sequence itself or stopped the root's actions, then
    // tells the delegate.
    void sequenceCompleted();
    void debug() {}

    // Null once the root is destroyed.
    stage::Node* getRootNode() const { return _rootNode; }
    void setRootNode(stage::Node* node);
    // A root set by a script, held until it is replaced or the manager goes: unlike a
    // document root (which holds its manager), nothing else keeps it alive.
    void holdRootNode(stage::Node* node);
    const stage::Size& getRootContainerSize() const { return _rootContainerSize; }
    void setRootContainerSize(const stage::Size& size) { _rootContainerSize = size; }
    // The parent's content size, or the root container size for a document root.
    stage::Size getContainerSize(stage::Node* node) const;
    stage::Ref* getOwner() const { return _owner; }
    void setOwner(stage::Ref* owner) { _owner = owner; }

    // Takes over the table (the manager retains its properties).
    void addNode(stage::Node* node, const NodeSequences& sequences);
    const NodeSequences* getNodeSequences(stage::Node* node) const;
    void setBaseValue(const stage::Value& value, stage::Node* node, const std::string& propName);
    const stage::Value& getBaseValue(stage::Node* node, const std::string& propName) const;
    void setObject(stage::Ref* object, stage::Node* node, const std::string& propName);
    stage::Ref* getObject(stage::Node* node, const std::string& propName) const;
    // Moves the animations and base values of one node to another (a placeholder that is
    // replaced by the node it stands for).
    void moveAnimationsFromNode(stage::Node* fromNode, stage::Node* toNode);
    // Forgets a node destroyed: its animations and base values, and the root when it is
    // the root.
    void nodeDestroyed(stage::Node* node) override;

    // The document's file name as the reader looked for it, for log lines (empty for a
    // document read from memory).
    const std::string& getDocumentName() const { return _documentName; }
    void setDocumentName(const std::string& name) { _documentName = name; }

    bool isJSControlled() const { return _jsControlled; }
    void setJSControlled(bool controlled) { _jsControlled = controlled; }
    const std::string& getDocumentControllerName() const { return _documentControllerName; }
    void setDocumentControllerName(const std::string& name) { _documentControllerName = name; }
    const std::string& getSelfName() const { return _selfName; }
    void setSelfName(const std::string& name) { _selfName = name; }
    const std::string& getParentManagerName() const { return _parentManagerName; }
    void setParentManagerName(const std::string& name) { _parentManagerName = name; }
    const std::string& getMemberNameOfParent() const { return _memberNameOfParent; }
    void setMemberNameOfParent(const std::string& name) { _memberNameOfParent = name; }

    void addDocumentCallbackName(const std::string& name) { _documentCallbackNames.emplace_back(name); }
    void addDocumentCallbackNode(stage::Node* node);
    void addDocumentCallbackControlEvents(int events) { _documentCallbackControlEvents.emplace_back(events); }
    void addDocumentOutletName(const std::string& name) { _documentOutletNames.emplace_back(name); }
    void addDocumentOutletNode(stage::Node* node);
    void addKeyframeCallback(const stage::Value& callback) { _keyframeCallbacks.push_back(callback); }
    stage::ValueVector getDocumentCallbackNames() const;
    stage::Vector<stage::Node*>& getDocumentCallbackNodes() { return _documentCallbackNodes; }
    stage::ValueVector& getDocumentCallbackControlEvents() { return _documentCallbackControlEvents; }
    stage::ValueVector getDocumentOutletNames() const;
    stage::Vector<stage::Node*>& getDocumentOutletNodes() { return _documentOutletNodes; }
    stage::ValueVector& getKeyframeCallbacks() { return _keyframeCallbacks; }

private:
    struct NodeAnimations {
        NodeSequences sequences;
        std::unordered_map<std::string, stage::Value> baseValues;
        std::unordered_map<std::string, stage::Ref*> objects;
    };
    static void releaseAll(NodeAnimations& animations);
    // The node's entry, made (and the node watched) when there is none.
    NodeAnimations& animationsOf(stage::Node* node);
    // Stops watching a node that is neither the root nor in the table any more.
    void unwatch(stage::Node* node);
    // The position or scale type stored with a node's base value (0 when there is none).
    int baseValueType(stage::Node* node, const std::string& propName) const;
    stage::Vec2 absolutePosition(stage::Node* node, const stage::Value& value) const;
    void logNoSequence(const std::string& asked) const;
    // The actions of a property's keyframes after the tween; null when nothing is to run.
    stage::Sequence* keyframeActions(stage::Node* node, SBSequenceProperty* property, float tweenDuration);
    // Runs a keyframe action of the running sequence on its node, to be played out at the end.
    void runDue(stage::Node* node, stage::Sequence* action, int tag, float last);
    // Plays out the keyframe actions of the running sequence that are due by its end and
    // still run, in the order they were run: the completion call may come first in the
    // frame, and a chained sequence would stop them short. True when a callback stopped the
    // root's actions.
    bool finishDueActions();
    void forgetDueActions();

    stage::Vector<SBSequence*> _sequences;
    std::unordered_map<stage::Node*, NodeAnimations> _nodes;
    int _autoPlaySequenceId = 0;
    SBSequence* _runningSequence = nullptr;
    // Sequences started so far: tells a completion whether a callback started another.
    unsigned _runs = 0;
    // A keyframe action of the running sequence, found again at the end by its tag on its
    // node. Neither the node nor the action is held (the calls of a callback channel hold
    // their targets, and an owner that holds the root would never be let go): they are only
    // compared with what the node's action manager runs under the tag.
    struct DueAction {
        stage::ActionManager* actions;  // retained
        stage::Node* node;
        int tag;
        stage::Action* action;
        // Its last keyframe's time.
        float last;
    };
    std::vector<DueAction> _dueActions;
    // The running sequence's end: its duration and tween.
    float _runningEnd = 0;
    std::string _documentName;
    SBAnimationManagerDelegate* _delegate = nullptr;
    stage::Map<std::string, stage::CallFunc*> _keyframeCallFuncs;
    std::string _lastCompletedSequenceName;
    stage::Node* _rootNode = nullptr;
    stage::Node* _heldRoot = nullptr;
    stage::Size _rootContainerSize;
    stage::Ref* _owner = nullptr;
    bool _jsControlled = false;
    std::string _documentControllerName;
    std::string _selfName;
    std::string _parentManagerName;
    std::string _memberNameOfParent;
    std::vector<std::string> _documentCallbackNames;
    stage::Vector<stage::Node*> _documentCallbackNodes;
    stage::ValueVector _documentCallbackControlEvents;
    std::vector<std::string> _documentOutletNames;
    stage::Vector<stage::Node*> _documentOutletNodes;
    stage::ValueVector _keyframeCallbacks;
};

// Names as a list of string values, as the script lists hand them out.
stage::ValueVector sbStringValues(const std::vector<std::string>& names);

}  // namespace builder
