#include "NodeTestSupport.h"

#include <string>
#include <vector>

namespace stage {
namespace {

using test::Log;
using test::NodeTest;

// Logs each draw as "<name>" or "<name>:<flags>", and keeps the transform it was given.
class DrawLogNode : public Node {
public:
    DrawLogNode(const std::string& name, Log* log, bool withFlags) : _log(log), _withFlags(withFlags) {
        setName(name);
    }
    void draw(Renderer*, const Mat4& transform, uint32_t flags) override {
        _log->push_back(_withFlags ? getName() + ":" + std::to_string(flags) : getName());
        lastTransform = transform;
    }
    Mat4 lastTransform;

private:
    Log* _log;
    bool _withFlags;
};

class NodeVisitTest : public NodeTest {
protected:
    DrawLogNode* node(const std::string& name, Node* parent = nullptr, int z = 0) {
        auto* n = wire(new DrawLogNode(name, &log, withFlags));
        n->autorelease();
        if (parent) parent->addChild(n, z);
        return n;
    }
    Log visit(Node* root, uint32_t flags = 0) {
        log.clear();
        root->visit(nullptr, Mat4::IDENTITY, flags);
        return log;
    }

    Log log;
    bool withFlags = false;
};

TEST_F(NodeVisitTest, NegativeZBehindTheParentOthersInFront) {
    Node* root = node("p");
    node("c3", root, 3);
    node("c0", root, 0);
    node("m1", root, -1);
    node("m2", root, -2);
    EXPECT_EQ(visit(root), (Log{"m2", "m1", "p", "c0", "c3"}));
}

TEST_F(NodeVisitTest, NestedOrderAndTies) {
    Node* root = node("r");
    Node* a = node("a", root, 0);
    node("a1", a, -1);
    node("a2", a, 1);
    node("b", root, 0);
    node("back", root, -1);
    EXPECT_EQ(visit(root), (Log{"back", "r", "a1", "a", "a2", "b"}));
}

TEST_F(NodeVisitTest, HiddenSubtreesAreSkipped) {
    Node* root = node("r");
    Node* a = node("a", root);
    node("a1", a);
    node("b", root);
    a->setVisible(false);
    EXPECT_EQ(visit(root), (Log{"r", "b"}));
    EXPECT_TRUE(a->getChildren().at(0)->isVisible());  // the descendants' own flags stay
    a->setVisible(true);
    EXPECT_EQ(visit(root), (Log{"r", "a", "a1", "b"}));
}

TEST_F(NodeVisitTest, FlagsFollowChangesDownTheTree) {
    withFlags = true;
    Node* root = node("r");
    Node* a = node("a", root);
    node("a1", a);
    node("b", root);

    // First visit: everything is new (transform and content size).
    EXPECT_EQ(visit(root), (Log{"r:3", "a:3", "a1:3", "b:3"}));
    EXPECT_EQ(visit(root), (Log{"r:0", "a:0", "a1:0", "b:0"}));

    a->setPosition(5, 0);
    EXPECT_EQ(visit(root), (Log{"r:0", "a:1", "a1:1", "b:0"}));

    a->setContentSize(Size(10, 10));
    EXPECT_EQ(visit(root), (Log{"r:0", "a:3", "a1:3", "b:0"}));

    // Parent flags reach everything.
    EXPECT_EQ(visit(root, Node::FLAGS_TRANSFORM_DIRTY), (Log{"r:1", "a:1", "a1:1", "b:1"}));

    // A hidden node keeps its change for when it shows again.
    a->setVisible(false);
    a->setPosition(6, 0);
    EXPECT_EQ(visit(root), (Log{"r:0", "b:0"}));
    a->setVisible(true);
    EXPECT_EQ(visit(root), (Log{"r:0", "a:1", "a1:1", "b:0"}));

    // Adding a child marks the parent; the new child is new in size too.
    node("c", root);
    EXPECT_EQ(visit(root), (Log{"r:1", "a:1", "a1:1", "b:1", "c:3"}));
}

TEST_F(NodeVisitTest, ModelViewTransformIsTheParentChain) {
    DrawLogNode* root = node("r");
    root->setPosition(10, 20);
    DrawLogNode* child = node("c", root);
    child->setScale(2);
    child->setPosition(1, 1);
    Mat4 base;
    Mat4::createTranslation(0, 0, -5, &base);
    root->visit(nullptr, base, 0);
    const Mat4 expected = base * root->getNodeToParentTransform() * child->getNodeToParentTransform();
    EXPECT_EQ(child->getModelViewTransform(), expected);
    EXPECT_EQ(child->lastTransform, expected);

    // An unchanged subtree keeps its model-view transform, even against a new parent
    // transform that comes without flags.
    root->visit(nullptr, Mat4::IDENTITY, 0);
    EXPECT_EQ(child->getModelViewTransform(), expected);

    // After setPosition3D that changes only Z, the next visit uses the new Z.
    child->setPosition3D(Vec3(1, 1, 4));
    root->visit(nullptr, base, 0);
    EXPECT_FLOAT_EQ(child->getModelViewTransform().m[14], -5 + 4);
}

TEST_F(NodeVisitTest, NormalizedPositionResolvesWhenTheParentSizeChanges) {
    Node* root = node("r");
    Node* parent = node("p", root);
    Node* child = node("c", parent);
    child->setNormalizedPosition(Vec2(0.5f, 0.5f));
    parent->setContentSize(Size(200, 100));
    visit(root);
    EXPECT_EQ(child->getPosition(), Vec2(100, 50));

    parent->setPosition(7, 7);  // no size change: nothing to re-resolve
    visit(root);
    EXPECT_EQ(child->getPosition(), Vec2(100, 50));

    parent->setContentSize(Size(100, 100));
    visit(root);
    EXPECT_EQ(child->getPosition(), Vec2(50, 50));

    // An explicit position ends the normalized placement.
    child->setPosition(1, 2);
    parent->setContentSize(Size(300, 300));
    visit(root);
    EXPECT_EQ(child->getPosition(), Vec2(1, 2));
}

TEST_F(NodeVisitTest, UpdateTransformReachesEveryNode) {
    // A node type that counts updateTransform calls.
    struct Counting : Node {
        int* count;
        explicit Counting(int* c) : count(c) {}
        void updateTransform() override {
            ++*count;
            Node::updateTransform();
        }
    };
    int count = 0;
    auto* root = new Counting(&count);
    auto* child = new Counting(&count);
    root->addChild(child);
    child->release();
    root->updateTransform();
    EXPECT_EQ(count, 2);
    root->release();
}

}  // namespace
}  // namespace stage
