#include "stage/builder/SBAnimationManager.h"

#include "stage/actions/ActionManager.h"
#include "stage/actions/CallFunc.h"
#include "stage/actions/DelayTime.h"
#include "stage/actions/EaseBack.h"
#include "stage/actions/EaseBounce.h"
#include "stage/actions/EaseElastic.h"
#include "stage/actions/EaseRate.h"
#include "stage/actions/Fade.h"
#include "stage/actions/Move.h"
#include "stage/actions/PairFromLeft.h"
#include "stage/actions/Scale.h"
#include "stage/actions/Sequence.h"
#include "stage/actions/Skew.h"
#include "stage/actions/Tint.h"
#include "stage/builder/SBEaseInstant.h"
#include "stage/builder/SBReader.h"
#include "stage/builder/SBRotateTo.h"
#include "stage/builder/SBSelectorResolver.h"
#include "stage/builder/SBSetSpriteFrame.h"
#include "stage/builder/SBSoundEffect.h"
#include "stage/foundation/Log.h"
#include "stage/foundation/Macros.h"
#include "stage/scene/Node.h"
#include "stage/scene/Sprite.h"
#include "stage/scene/SpriteFrame.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace builder {

namespace {

// Element i of a keyframe's list as a float; documents are untrusted, so a value of the
// wrong shape reads as 0 rather than outside the list.
float sbElement(const stage::Value& value, size_t i) {
    const stage::ValueVector& list = value.asValueVector();
    return i < list.size() ? list[i].asFloat() : 0.0f;
}

unsigned char sbChannel(const stage::Value& colour, const char* name) {
    const stage::ValueMap& map = colour.asValueMap();
    auto it = map.find(name);
    return it == map.end() ? 0 : it->second.asByte();
}

// The tags of a running sequence's keyframe actions, by which its completion finds them
// still running: the sound and callback channels on the root, and each animated property of
// a node by its place in the node's table.
constexpr int kSoundChannelTag = 0x53420000;
constexpr int kCallbackChannelTag = kSoundChannelTag + 1;
constexpr int kPropertyTag = kSoundChannelTag + 2;

// Times come from the file: a negative or not-a-number span runs as no time at all.
float sbSpan(float seconds) { return seconds > 0 ? seconds : 0.0f; }

// Timelines of up to this many actions are paired from the left, as Sequence::create pairs
// them: only that pairing plays a timeline alike when time runs backwards (a step back
// restarts a member, and a tween restarted starts from what the members before it leave).
// Longer ones are blocks of this many so paired, joined in halves: they nest at most
// kChainBlock + log2(n / kChainBlock) deep instead of n (each level costs about 1.2 KB of
// stack in an update under the address checker; a million keyframes paired from the left
// overflowed the stack). Forwards they play alike; backwards they differ only while a
// block restarted by a step back plays its first member, which starts from the value at hand.
constexpr ssize_t kChainBlock = 256;

stage::FiniteTimeAction* sbChainFromLeft(const stage::Vector<stage::FiniteTimeAction*>& actions, ssize_t lo,
                                         ssize_t hi) {
    if (hi - lo == 1) return actions.at(lo);
    return stage::pairFromLeft<stage::Sequence>(actions.at(lo), [&] { return ++lo < hi ? actions.at(lo) : nullptr; });
}

stage::FiniteTimeAction* sbChainInHalves(const stage::Vector<stage::FiniteTimeAction*>& blocks, ssize_t lo,
                                         ssize_t hi) {
    if (hi - lo == 1) return blocks.at(lo);
    const ssize_t mid = lo + (hi - lo + 1) / 2;
    return stage::Sequence::createWithTwoActions(sbChainInHalves(blocks, lo, mid), sbChainInHalves(blocks, mid, hi));
}

stage::Sequence* sbChain(const stage::Vector<stage::FiniteTimeAction*>& actions) {
    if (actions.size() <= kChainBlock) return stage::Sequence::create(actions);
    stage::Vector<stage::FiniteTimeAction*> blocks;
    for (ssize_t lo = 0; lo < actions.size(); lo += kChainBlock)
        blocks.pushBack(sbChainFromLeft(actions, lo, std::min(lo + kChainBlock, actions.size())));
    return static_cast<stage::Sequence*>(sbChainInHalves(blocks, 0, blocks.size()));
}

// The time of a timeline's last keyframe (0 for none).
float sbLastTime(SBSequenceProperty* property) {
    float last = 0.0f;
    if (property)
        for (SBKeyframe* keyframe : property->getKeyframes()) last = std::max(last, keyframe->getTime());
    return last;
}

// Delays between the keyframes of a channel, each followed by what the keyframe adds.
template <class AddFn>
stage::Sequence* sbChannelSequence(SBSequenceProperty* channel, AddFn add) {
    if (!channel) return nullptr;
    stage::Vector<stage::FiniteTimeAction*> actions;
    float previous = 0.0f;
    for (SBKeyframe* keyframe : channel->getKeyframes()) {
        float delay = keyframe->getTime() - previous;
        if (delay > 0) actions.pushBack(stage::DelayTime::create(delay));
        previous = keyframe->getTime();
        if (stage::FiniteTimeAction* action = add(keyframe)) actions.pushBack(action);
    }
    return sbChain(actions);
}

}  // namespace

SBAnimationManager::SBAnimationManager() { init(); }

SBAnimationManager::~SBAnimationManager() {
    // No action points back at this manager any more (the completion call holds it). The
    // nodes still watched are alive (a root already destroyed was forgotten): they stop
    // telling this manager before it goes, the held root too.
    for (auto& entry : _nodes) entry.first->removeWatcher(this);
    if (_rootNode) _rootNode->removeWatcher(this);
    setDelegate(nullptr);
    forgetDueActions();
    for (auto& entry : _nodes) releaseAll(entry.second);
    STAGE_SAFE_RELEASE(_heldRoot);
}

void SBAnimationManager::setRootNode(stage::Node* node) {
    if (node == _rootNode) return;
    stage::Node* previous = _rootNode;
    _rootNode = node;
    if (node) node->addWatcher(this);
    unwatch(previous);
}

void SBAnimationManager::holdRootNode(stage::Node* node) {
    STAGE_SAFE_RETAIN(node);
    STAGE_SAFE_RELEASE(_heldRoot);
    _heldRoot = node;
    setRootNode(node);
}

SBAnimationManager::NodeAnimations& SBAnimationManager::animationsOf(stage::Node* node) {
    auto entry = _nodes.try_emplace(node);
    if (entry.second) node->addWatcher(this);
    return entry.first->second;
}

void SBAnimationManager::unwatch(stage::Node* node) {
    if (node && node != _rootNode && !_nodes.count(node)) node->removeWatcher(this);
}

void SBAnimationManager::nodeDestroyed(stage::Node* node) {
    if (node == _rootNode) _rootNode = nullptr;
    // A keyframe action of its own is gone with it.
    for (auto it = _dueActions.begin(); it != _dueActions.end();) {
        if (it->node != node) {
            ++it;
            continue;
        }
        it->actions->release();
        it = _dueActions.erase(it);
    }
    auto it = _nodes.find(node);
    if (it == _nodes.end()) return;
    NodeAnimations gone = std::move(it->second);
    _nodes.erase(it);
    releaseAll(gone);
}

void SBAnimationManager::releaseAll(NodeAnimations& animations) {
    for (auto& sequence : animations.sequences)
        for (auto& property : sequence.second) property.second->release();
    for (auto& object : animations.objects) object.second->release();
    animations.sequences.clear();
    animations.objects.clear();
}

SBSequence* SBAnimationManager::getSequence(int sequenceId) const {
    for (SBSequence* sequence : _sequences)
        if (sequence->getSequenceId() == sequenceId) return sequence;
    return nullptr;
}

int SBAnimationManager::getSequenceId(const char* name) const {
    if (!name) return -1;
    for (SBSequence* sequence : _sequences)
        if (std::strcmp(sequence->getName(), name) == 0) return sequence->getSequenceId();
    return -1;
}

float SBAnimationManager::getSequenceDuration(const char* name) const {
    SBSequence* sequence = getSequence(getSequenceId(name));
    return sequence ? sequence->getDuration() : 0.0f;
}

const char* SBAnimationManager::getRunningSequenceName() const {
    return _runningSequence ? _runningSequence->getName() : nullptr;
}

void SBAnimationManager::runAnimationsForSequenceNamed(const char* name) {
    runAnimationsForSequenceNamedTweenDuration(name, 0.0f);
}

void SBAnimationManager::runAnimationsForSequenceNamedTweenDuration(const char* name, float tweenDuration) {
    const int sequenceId = getSequenceId(name);
    if (!getSequence(sequenceId)) {
        logNoSequence(std::string("named \"") + (name ? name : "") + "\"");
        return;
    }
    runAnimationsForSequenceIdTweenDuration(sequenceId, tweenDuration);
}

void SBAnimationManager::logNoSequence(const std::string& asked) const {
    const char* document = _documentName.empty() ? "a document read from memory" : _documentName.c_str();
    stage::log("SBAnimationManager: no sequence %s in %s; nothing runs", asked.c_str(), document);
}

void SBAnimationManager::runAnimationsForSequenceIdTweenDuration(int sequenceId, float tweenDuration) {
    SBSequence* sequence = getSequence(sequenceId);
    if (!sequence) {
        logNoSequence(std::to_string(sequenceId));
        return;
    }
    ++_runs;
    // Stopping the root's actions lets go of the completion call that may hold the last
    // reference to this manager; stopping a node's may let go of the node.
    retain();
    forgetDueActions();
    if (_rootNode) _rootNode->stopAllActions();

    // A node freed meanwhile (actions that held the last reference to it stopped) has left
    // the table by then.
    std::vector<stage::Node*> nodes;
    nodes.reserve(_nodes.size());
    for (auto& entry : _nodes) nodes.push_back(entry.first);
    for (stage::Node* node : nodes) {
        auto entry = _nodes.find(node);
        if (entry == _nodes.end()) continue;
        NodeAnimations& animations = entry->second;
        node->retain();
        node->stopAllActions();
        std::set<std::string> animated;
        auto properties = animations.sequences.find(sequenceId);
        if (properties != animations.sequences.end()) {
            int tag = kPropertyTag;
            for (auto& named : properties->second) {
                animated.insert(named.first);
                setFirstFrame(node, named.second, tweenDuration);
                runDue(node, keyframeActions(node, named.second, tweenDuration), tag++,
                       sbLastTime(named.second) + tweenDuration);
            }
        }
        // Properties that only other sequences animate go back to their base values.
        for (auto& base : animations.baseValues)
            if (!animated.count(base.first)) setAnimatedProperty(base.first, node, base.second, nullptr, tweenDuration);
        for (auto& base : animations.objects)
            if (!animated.count(base.first))
                setAnimatedProperty(base.first, node, stage::Value(), base.second, tweenDuration);
        node->release();
    }

    _runningEnd = sbSpan(sequence->getDuration() + tweenDuration);
    if (_rootNode) {
        // The completion call keeps this manager alive for as long as it may run.
        retain();
        std::shared_ptr<SBAnimationManager> self(this, [](SBAnimationManager* manager) { manager->release(); });
        _rootNode->runAction(stage::Sequence::createWithTwoActions(
            stage::DelayTime::create(_runningEnd), stage::CallFunc::create([self] { self->sequenceCompleted(); })));
        // The channels start at once: the tween does not shift them. Sounds go first, in
        // any frame as at the end: a callback at the same time may stop them.
        SBSequenceProperty* sounds = sequence->getSoundChannel();
        runDue(_rootNode, actionForSoundChannel(sounds), kSoundChannelTag, sbLastTime(sounds));
        SBSequenceProperty* callbacks = sequence->getCallbackChannel();
        runDue(_rootNode, actionForCallbackChannel(callbacks), kCallbackChannelTag, sbLastTime(callbacks));
    }
    _runningSequence = sequence;
    release();
}

void SBAnimationManager::runDue(stage::Node* node, stage::Sequence* action, int tag, float last) {
    if (!action) return;
    action->setTag(tag);
    node->runAction(action);
    stage::ActionManager* actions = node->getActionManager();
    if (!actions) return;
    actions->retain();
    _dueActions.push_back({actions, node, tag, action, last});
}

bool SBAnimationManager::finishDueActions() {
    // Callbacks come last: one may stop the document's actions or run another sequence.
    std::vector<DueAction> due;
    due.swap(_dueActions);
    const float end = _runningEnd;
    bool stopped = false;
    for (const DueAction& entry : due) {
        // Only while it still runs on its node (the pointers are compared, not followed,
        // before), is not through, and holds nothing past the end.
        if (entry.actions->getActionByTag(entry.tag, entry.node) != entry.action) continue;
        if (entry.action->isDone() || entry.last > end) continue;
        // A call may stop the root's actions, this one with them.
        entry.action->retain();
        entry.action->update(1.0f);
        if (entry.tag == kCallbackChannelTag && entry.node == _rootNode)
            stopped = entry.actions->getActionByTag(entry.tag, entry.node) != entry.action;
        entry.action->release();
    }
    for (const DueAction& entry : due) entry.actions->release();
    return stopped;
}

void SBAnimationManager::forgetDueActions() {
    std::vector<DueAction> due;
    due.swap(_dueActions);
    for (const DueAction& entry : due) entry.actions->release();
}

void SBAnimationManager::sequenceCompleted() {
    if (!_runningSequence) return;
    std::string name = _runningSequence->getName();
    int chainedId = _runningSequence->getChainedSequenceId();
    _runningSequence = nullptr;
    if (_lastCompletedSequenceName != name) _lastCompletedSequenceName = name;
    const unsigned runs = _runs;
    // A call that stopped the root's actions (running a sequence, taking the root out of
    // the scene) ends the sequence there: a chained one would run on a root taken out of
    // the scene, whose paused actions would hold the document for good.
    const bool stopped = finishDueActions();
    // The chained sequence starts before the delegate hears, so a delegate that starts
    // a sequence itself replaces it; so does a callback that did.
    if (chainedId != -1 && runs == _runs && !stopped) {
        if (getSequence(chainedId)) runAnimationsForSequenceIdTweenDuration(chainedId, 0.0f);
        else logNoSequence(std::to_string(chainedId) + " (chained from \"" + name + "\")");
    }
    if (_delegate) _delegate->animationSequenceCompleted(name.c_str());
}

void SBAnimationManager::setDelegate(SBAnimationManagerDelegate* delegate) {
    if (delegate == _delegate) return;
    if (auto* ref = dynamic_cast<stage::Ref*>(delegate)) ref->retain();
    if (auto* ref = dynamic_cast<stage::Ref*>(_delegate)) ref->release();
    _delegate = delegate;
}

void SBAnimationManager::setCallFunc(stage::CallFunc* func, const std::string& key) {
    if (func) _keyframeCallFuncs.insert(key, func);
    else _keyframeCallFuncs.erase(key);
}

stage::Sequence* SBAnimationManager::actionForCallbackChannel(SBSequenceProperty* channel) {
    return sbChannelSequence(channel, [this](SBKeyframe* keyframe) -> stage::FiniteTimeAction* {
        const stage::ValueVector& entry = keyframe->getValue().asValueVector();
        if (entry.size() < 2) return nullptr;
        std::string name = entry[0].asString();
        int targetType = entry[1].asInt();
        if (_jsControlled) {
            stage::CallFunc* func = _keyframeCallFuncs.at(std::to_string(targetType) + ":" + name);
            return func ? func->clone() : nullptr;
        }
        stage::Ref* target = nullptr;
        if (targetType == static_cast<int>(SBReader::TargetType::DOCUMENT_ROOT)) target = _rootNode;
        else if (targetType == static_cast<int>(SBReader::TargetType::OWNER)) target = _owner;
        auto* resolver = dynamic_cast<SBSelectorResolver*>(target);
        if (!resolver || name.empty()) return nullptr;
        SEL_CallFuncN handler = resolver->resolveCallFuncHandler(target, name.c_str());
        if (!handler) return nullptr;
        // The action keeps its target alive for as long as it may call it.
        target->retain();
        std::shared_ptr<stage::Ref> held(target, [](stage::Ref* ref) { ref->release(); });
        return stage::CallFuncN::create([held, handler](stage::Node* node) { (held.get()->*handler)(node); });
    });
}

stage::Sequence* SBAnimationManager::actionForSoundChannel(SBSequenceProperty* channel) {
    return sbChannelSequence(channel, [](SBKeyframe* keyframe) -> stage::FiniteTimeAction* {
        const stage::Value& entry = keyframe->getValue();
        const stage::ValueVector& fields = entry.asValueVector();
        std::string file = fields.empty() ? std::string() : fields[0].asString();
        return SBSoundEffect::actionWithSoundFile(file, sbElement(entry, 1), sbElement(entry, 2), sbElement(entry, 3));
    });
}

void SBAnimationManager::setFirstFrame(stage::Node* node, SBSequenceProperty* property, float tweenDuration) {
    const std::string& name = property->getName();
    auto& keyframes = property->getKeyframes();
    if (keyframes.empty()) {
        setAnimatedProperty(name, node, getBaseValue(node, name), getObject(node, name), tweenDuration);
    } else {
        SBKeyframe* first = keyframes.at(0);
        setAnimatedProperty(name, node, first->getValue(), first->getObject(), tweenDuration);
    }
}

int SBAnimationManager::baseValueType(stage::Node* node, const std::string& propName) const {
    // A block that gave no base value leaves the type out: absolute then.
    const stage::ValueVector& base = getBaseValue(node, propName).asValueVector();
    return base.size() > 2 ? base[2].asInt() : 0;
}

stage::Vec2 SBAnimationManager::absolutePosition(stage::Node* node, const stage::Value& value) const {
    stage::Node* parent = node->getParent();
    stage::Size container = parent ? parent->getContentSize() : _rootContainerSize;
    auto type = static_cast<SBReader::PositionType>(baseValueType(node, "position"));
    return getAbsolutePosition({sbElement(value, 0), sbElement(value, 1)}, type, container, "position");
}

void SBAnimationManager::setAnimatedProperty(const std::string& propName, stage::Node* node,
                                             const stage::Value& value, stage::Ref* object, float tweenDuration) {
    if (tweenDuration > 0) {
        auto* keyframe = new SBKeyframe();
        keyframe->autorelease();
        keyframe->setObject(object);
        keyframe->setValue(value);
        keyframe->setTime(tweenDuration);
        keyframe->setEasingType(SBKeyframe::EasingType::LINEAR);
        if (stage::ActionInterval* action = getAction(nullptr, keyframe, propName, node)) node->runAction(action);
        return;
    }
    if (propName == "position") {
        node->setPosition(absolutePosition(node, value));
    } else if (propName == "scale") {
        setRelativeScale(node, sbElement(value, 0), sbElement(value, 1),
                         static_cast<SBReader::ScaleType>(baseValueType(node, propName)), propName);
    } else if (propName == "skew") {
        node->setSkewX(sbElement(value, 0));
        node->setSkewY(sbElement(value, 1));
    } else if (propName == "rotation") {
        node->setRotation(value.asFloat());
    } else if (propName == "rotationX") {
        node->setRotationSkewX(value.asFloat());
    } else if (propName == "rotationY") {
        node->setRotationSkewY(value.asFloat());
    } else if (propName == "opacity") {
        node->setOpacity(value.asByte());
    } else if (propName == "displayFrame") {
        auto* sprite = dynamic_cast<stage::Sprite*>(node);
        auto* frame = dynamic_cast<stage::SpriteFrame*>(object);
        if (sprite && frame) sprite->setSpriteFrame(frame);
    } else if (propName == "color") {
        node->setColor(stage::Color3B(sbChannel(value, "r"), sbChannel(value, "g"), sbChannel(value, "b")));
    } else if (propName == "visible") {
        node->setVisible(value.asBool());
    } else {
        stage::log("unsupported property name is %s", propName.c_str());
    }
}

stage::ActionInterval* SBAnimationManager::getAction(SBKeyframe* from, SBKeyframe* to, const std::string& propName,
                                                     stage::Node* node) {
    float duration = sbSpan(to->getTime() - (from ? from->getTime() : 0.0f));
    const stage::Value& value = to->getValue();
    if (propName == "rotationX") return SBRotateXTo::create(duration, value.asFloat());
    if (propName == "rotationY") return SBRotateYTo::create(duration, value.asFloat());
    if (propName == "rotation") return SBRotateTo::create(duration, value.asFloat());
    if (propName == "opacity") return stage::FadeTo::create(duration, value.asByte());
    if (propName == "color")
        return stage::TintTo::create(duration, sbChannel(value, "r"), sbChannel(value, "g"), sbChannel(value, "b"));
    if (propName == "visible") {
        stage::FiniteTimeAction* change = value.asBool() ? static_cast<stage::FiniteTimeAction*>(stage::Show::create())
                                                         : stage::Hide::create();
        return stage::Sequence::createWithTwoActions(stage::DelayTime::create(duration), change);
    }
    if (propName == "displayFrame") {
        auto* frame = dynamic_cast<stage::SpriteFrame*>(to->getObject());
        return stage::Sequence::createWithTwoActions(stage::DelayTime::create(duration),
                                                     SBSetSpriteFrame::create(frame));
    }
    if (propName == "position") return stage::MoveTo::create(duration, absolutePosition(node, value));
    if (propName == "scale") {
        float x = sbElement(value, 0);
        float y = sbElement(value, 1);
        if (baseValueType(node, propName) == static_cast<int>(SBReader::ScaleType::MULTIPLY_RESOLUTION)) {
            x *= SBReader::getResolutionScale();
            y *= SBReader::getResolutionScale();
        }
        return stage::ScaleTo::create(duration, x, y);
    }
    if (propName == "skew") return stage::SkewTo::create(duration, sbElement(value, 0), sbElement(value, 1));
    stage::log("SBReader: Failed to create animation for property: %s", propName.c_str());
    return nullptr;
}

stage::ActionInterval* SBAnimationManager::getEaseAction(stage::ActionInterval* action,
                                                         SBKeyframe::EasingType easingType, float easingOpt) {
    // Steps (visibility, sprite frames) happen at their keyframe: never eased.
    if (!action || dynamic_cast<stage::Sequence*>(action)) return action;
    using E = SBKeyframe::EasingType;
    switch (easingType) {
        case E::INSTANT: return SBEaseInstant::create(action);
        case E::LINEAR: return action;
        case E::CUBIC_IN: return stage::EaseIn::create(action, easingOpt);
        case E::CUBIC_OUT: return stage::EaseOut::create(action, easingOpt);
        case E::CUBIC_INOUT: return stage::EaseInOut::create(action, easingOpt);
        case E::ELASTIC_IN: return stage::EaseElasticIn::create(action, easingOpt);
        case E::ELASTIC_OUT: return stage::EaseElasticOut::create(action, easingOpt);
        case E::ELASTIC_INOUT: return stage::EaseElasticInOut::create(action, easingOpt);
        case E::BOUNCE_IN: return stage::EaseBounceIn::create(action);
        case E::BOUNCE_OUT: return stage::EaseBounceOut::create(action);
        case E::BOUNCE_INOUT: return stage::EaseBounceInOut::create(action);
        case E::BACK_IN: return stage::EaseBackIn::create(action);
        case E::BACK_OUT: return stage::EaseBackOut::create(action);
        case E::BACK_INOUT: return stage::EaseBackInOut::create(action);
    }
    stage::log("SBReader: Unkown easing type %d", static_cast<int>(easingType));
    return action;
}

void SBAnimationManager::runAction(stage::Node* node, SBSequenceProperty* property, float tweenDuration) {
    if (stage::Sequence* action = keyframeActions(node, property, tweenDuration)) node->runAction(action);
}

stage::Sequence* SBAnimationManager::keyframeActions(stage::Node* node, SBSequenceProperty* property,
                                                     float tweenDuration) {
    auto& keyframes = property->getKeyframes();
    if (keyframes.size() < 2) return nullptr;
    stage::Vector<stage::FiniteTimeAction*> actions;
    float delay = keyframes.at(0)->getTime() + tweenDuration;
    if (delay > 0) actions.pushBack(stage::DelayTime::create(delay));
    for (ssize_t i = 0; i + 1 < keyframes.size(); ++i) {
        SBKeyframe* from = keyframes.at(i);
        stage::ActionInterval* action = getAction(from, keyframes.at(i + 1), property->getName(), node);
        if (!action) continue;
        if (stage::ActionInterval* eased = getEaseAction(action, from->getEasingType(), from->getEasingOpt()))
            actions.pushBack(eased);
    }
    return actions.empty() ? nullptr : sbChain(actions);
}

stage::Size SBAnimationManager::getContainerSize(stage::Node* node) const {
    if (node) return node->getContentSize();
    return _rootContainerSize;
}

void SBAnimationManager::addNode(stage::Node* node, const NodeSequences& sequences) {
    if (!node) return;
    NodeAnimations& animations = animationsOf(node);
    for (const auto& sequence : sequences) {
        auto& properties = animations.sequences[sequence.first];
        for (const auto& property : sequence.second) {
            property.second->retain();
            auto it = properties.find(property.first);
            if (it != properties.end()) it->second->release();
            properties[property.first] = property.second;
        }
    }
}

const SBAnimationManager::NodeSequences* SBAnimationManager::getNodeSequences(stage::Node* node) const {
    auto it = _nodes.find(node);
    if (it == _nodes.end() || it->second.sequences.empty()) return nullptr;
    return &it->second.sequences;
}

void SBAnimationManager::setBaseValue(const stage::Value& value, stage::Node* node,
                                      const std::string& propName) {
    // Running a sequence visits every node that has base values.
    if (!node) return;
    animationsOf(node).baseValues[propName] = value;
}

const stage::Value& SBAnimationManager::getBaseValue(stage::Node* node, const std::string& propName) const {
    static const stage::Value none;
    auto it = _nodes.find(node);
    if (it == _nodes.end()) return none;
    auto value = it->second.baseValues.find(propName);
    return value == it->second.baseValues.end() ? none : value->second;
}

void SBAnimationManager::setObject(stage::Ref* object, stage::Node* node, const std::string& propName) {
    if (!object || !node) return;
    object->retain();
    stage::Ref*& slot = animationsOf(node).objects[propName];
    if (slot) slot->release();
    slot = object;
}

stage::Ref* SBAnimationManager::getObject(stage::Node* node, const std::string& propName) const {
    auto it = _nodes.find(node);
    if (it == _nodes.end()) return nullptr;
    auto object = it->second.objects.find(propName);
    return object == it->second.objects.end() ? nullptr : object->second;
}

void SBAnimationManager::moveAnimationsFromNode(stage::Node* fromNode, stage::Node* toNode) {
    if (fromNode == toNode || !toNode) return;
    auto it = _nodes.find(fromNode);
    if (it == _nodes.end()) return;
    NodeAnimations moved = std::move(it->second);
    _nodes.erase(it);
    unwatch(fromNode);
    NodeAnimations& target = animationsOf(toNode);
    releaseAll(target);
    target = std::move(moved);
}

void SBAnimationManager::addDocumentCallbackNode(stage::Node* node) {
    if (node) _documentCallbackNodes.pushBack(node);
}

void SBAnimationManager::addDocumentOutletNode(stage::Node* node) {
    if (node) _documentOutletNodes.pushBack(node);
}

stage::ValueVector sbStringValues(const std::vector<std::string>& names) {
    stage::ValueVector values;
    for (const std::string& name : names) values.emplace_back(name);
    return values;
}

stage::ValueVector SBAnimationManager::getDocumentCallbackNames() const {
    return sbStringValues(_documentCallbackNames);
}

stage::ValueVector SBAnimationManager::getDocumentOutletNames() const {
    return sbStringValues(_documentOutletNames);
}

}  // namespace builder
