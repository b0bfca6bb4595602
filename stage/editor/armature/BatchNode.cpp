/*
 * Draws its children in order and puts each unbroken run of armatures into a render group of its
 * own. Armatures are told of this node when they are added, and told null when they are removed or
 * the node is destroyed. draw walks the children once, opening a group at the first armature of a
 * run and closing it before the next other child. The group commands come from a pool that starts
 * again from its first entry on each draw.
 */
#include "stage/editor/armature/BatchNode.h"

#include "stage/editor/armature/Armature.h"
#include "stage/editor/armature/DrawOwnChildren.h"
#include "stage/renderer/GLProgramState.h"
#include "stage/renderer/Renderer.h"
#include "stage/scene/Director.h"

namespace editor {

BatchNode* BatchNode::create() {
    auto* node = new BatchNode();
    if (!node->init()) {
        delete node;
        return nullptr;
    }
    node->autorelease();
    return node;
}

BatchNode::~BatchNode() {
    // An armature retained elsewhere can outlive this node and must not be left with a batch node
    // that is gone.
    for (stage::Node* child : _children)
        if (auto* armature = dynamic_cast<Armature*>(child)) armature->setBatchNode(nullptr);
}

bool BatchNode::init() {
    const bool ok = Node::init();
    setGLProgramState(stage::GLProgramState::getOrCreateWithGLProgramName("ShaderPositionTextureColor"));
    return ok;
}

void BatchNode::noteArmatureChild(stage::Node* child) {
    if (auto* armature = dynamic_cast<Armature*>(child)) armature->setBatchNode(this);
}

void BatchNode::addChild(stage::Node* child, int zOrder, int tag) {
    Node::addChild(child, zOrder, tag);
    noteArmatureChild(child);
}

void BatchNode::addChild(stage::Node* child, int zOrder, const std::string& name) {
    Node::addChild(child, zOrder, name);
    noteArmatureChild(child);
}

void BatchNode::removeChild(stage::Node* child, bool cleanup) {
    // Done before the removal, which may drop the last reference to the child.
    if (auto* armature = dynamic_cast<Armature*>(child)) armature->setBatchNode(nullptr);
    Node::removeChild(child, cleanup);
}

void BatchNode::visit(stage::Renderer* renderer, const stage::Mat4& parentTransform, uint32_t parentFlags) {
    visitDrawingOwnChildren(this, renderer, parentTransform, parentFlags);
    setOrderOfArrival(0);
}

void BatchNode::openGroup(stage::Renderer* renderer) {
    // The pool grows only when every command is taken. Growth moves the pointers, not the
    // commands, so addresses queued earlier in the frame stay valid.
    if (groupsUsed == groupCommands.size()) groupCommands.push_back(std::make_unique<stage::GroupCommand>());
    stage::GroupCommand* group = groupCommands[groupsUsed++].get();
    group->init(_globalZOrder);
    // Added before the push, so the group command lands in the enclosing queue and not in the one
    // it opens.
    renderer->addCommand(group);
    renderer->pushGroup(group->getRenderQueueID());
}

void BatchNode::draw(stage::Renderer* renderer, const stage::Mat4& transform, uint32_t flags) {
    if (renderer == nullptr) return;
    groupsUsed = 0;
    bool groupOpen = false;
    // For children armature, armature, sprite, armature, two groups are opened: the first is
    // closed before the sprite is visited, the second after the loop.
    for (stage::Node* child : _children) {
        if (dynamic_cast<Armature*>(child) != nullptr) {
            if (!groupOpen) {
                openGroup(renderer);
                groupOpen = true;
            }
        } else if (groupOpen) {
            renderer->popGroup();
            groupOpen = false;
        }
        child->visit(renderer, transform, flags);
    }
    if (groupOpen) renderer->popGroup();
}

}  // namespace editor
