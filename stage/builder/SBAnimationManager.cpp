#include "stage/builder/SBAnimationManager.h"

#include "stage/foundation/Log.h"
#include "stage/scene/Node.h"

#include <cstring>

namespace builder {

SBAnimationManager::~SBAnimationManager() {
    for (auto& entry : _nodes) releaseAll(entry.second);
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

void SBAnimationManager::runAnimationsForSequenceIdTweenDuration(int sequenceId, float /*tweenDuration*/) {
    SBSequence* sequence = getSequence(sequenceId);
    if (!sequence) {
        stage::log("SBAnimationManager: no sequence %d; nothing runs", sequenceId);
        return;
    }
    _runningSequence = sequence;
}

stage::Size SBAnimationManager::getContainerSize(stage::Node* node) const {
    if (node) return node->getContentSize();
    return _rootContainerSize;
}

void SBAnimationManager::addNode(stage::Node* node, const NodeSequences& sequences) {
    NodeAnimations& animations = _nodes[node];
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
    _nodes[node].baseValues[propName] = value;
}

const stage::Value& SBAnimationManager::getBaseValue(stage::Node* node, const std::string& propName) const {
    static const stage::Value none;
    auto it = _nodes.find(node);
    if (it == _nodes.end()) return none;
    auto value = it->second.baseValues.find(propName);
    return value == it->second.baseValues.end() ? none : value->second;
}

void SBAnimationManager::setObject(stage::Ref* object, stage::Node* node, const std::string& propName) {
    if (!object) return;
    object->retain();
    stage::Ref*& slot = _nodes[node].objects[propName];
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
    if (fromNode == toNode) return;
    auto it = _nodes.find(fromNode);
    if (it == _nodes.end()) return;
    NodeAnimations moved = std::move(it->second);
    _nodes.erase(it);
    NodeAnimations& target = _nodes[toNode];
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
