#pragma once

#include "stage/scene/Node.h"

namespace stage {

// A node with a second, private list of children. Composite nodes keep their inner parts
// there, so code that adds, removes or walks the ordinary children never disturbs them.
// Protected children follow the node's life cycle, visiting and colour and opacity
// cascading like ordinary ones, each pass after the ordinary children's.
class ProtectedNode : public Node {
public:
    static ProtectedNode* create();

    ProtectedNode() = default;
    ~ProtectedNode() override;

    // Keeps the child's own z order and tag; the name is never touched.
    virtual void addProtectedChild(Node* child);
    virtual void addProtectedChild(Node* child, int localZOrder);
    virtual void addProtectedChild(Node* child, int localZOrder, int tag);
    // The first protected child with that tag, or null.
    virtual Node* getProtectedChildByTag(int tag);
    // Nothing when `child` is not a protected child.
    virtual void removeProtectedChild(Node* child, bool cleanup = true);
    virtual void removeProtectedChildByTag(int tag, bool cleanup = true);
    virtual void removeAllProtectedChildren();
    virtual void removeAllProtectedChildrenWithCleanup(bool cleanup);
    // Gives the child a new z order and order of arrival; sorted before the next visit.
    virtual void reorderProtectedChild(Node* child, int localZOrder);
    virtual void sortAllProtectedChildren();

    Vector<Node*>& getProtectedChildren() { return _protectedChildren; }
    const Vector<Node*>& getProtectedChildren() const { return _protectedChildren; }

    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;
    void onExitTransitionDidStart() override;
    void cleanup() override;

    // Painter's order: negative ordinary children, negative protected children, this
    // node, the other protected children, the other ordinary children.
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

    void updateDisplayedOpacity(uint8_t parentOpacity) override;
    void updateDisplayedColor(const Color3B& parentColor) override;
    void disableCascadeColor() override;
    // Resets the protected children as well as the ordinary ones.
    void disableCascadeOpacity() override;

protected:
    // The painter's order of visit() with this node's current model-view transform and
    // `flags`, for subclasses that bracket it with commands of their own.
    void visitChildrenAndSelf(Renderer* renderer, uint32_t flags);
    // Exit, physics and cleanup steps of removing one protected child (the list is left).
    void detachProtectedChild(Node* child, bool cleanup);

    Vector<Node*> _protectedChildren;  // retained
    bool _reorderProtectedChildDirty = false;
};

}  // namespace stage
