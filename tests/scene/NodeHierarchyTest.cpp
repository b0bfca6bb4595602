/*
 * Pins down the rules of the node tree: how siblings are ordered, how children are found, added
 * and removed, and who keeps whom alive. Order comes from the local z first and the arrival number
 * second, and it takes effect when the children are sorted, not when they are added. Parents
 * retain their children, so several tests hold a reference of their own to look at a node after
 * its removal or after its parent's end. The last tests cover a node's defaults and a creation
 * that fails.
 */
#include "NodeTestSupport.h"

#include <functional>
#include <string>
#include <vector>

namespace stage {
namespace {

using test::NodeTest;

class NodeHierarchyTest : public NodeTest {
protected:
    // The names of the parent's children in their current order.
    static std::string order(const Node* parent) {
        std::string out;
        for (const Node* child : parent->getChildren()) out += (out.empty() ? "" : ",") + child->getName();
        return out;
    }
};

// One row of the sorting table; a null change means that the children are sorted just as they were
// inserted.
struct SortCase {
    const char* name;
    std::vector<int> zOrders;                          // children a, b, c ... in insertion order
    std::function<void(std::vector<Node*>&)> change;  // applied after the insertions
    const char* expected;
};

TEST_F(NodeHierarchyTest, SortsBySiblingOrder) {
    // In the mixed row a, b, c, d have z 3, -2, 0, -1, which sorts to b, d, c, a. In the last row
    // a goes from z 1 to 2 and back to 1; each step gives it a newer arrival number, so it ends up
    // behind b and c although all three tie on z.
    const SortCase cases[] = {
        {"ties keep insertion order", {0, -1, 0}, nullptr, "b,a,c"},
        {"reorder with the same z moves behind", {0, -1, 0},
         [](std::vector<Node*>& n) { n[0]->getParent()->reorderChild(n[0], 0); }, "b,c,a"},
        {"setLocalZOrder reorders through the parent", {0, 0, 0},
         [](std::vector<Node*>& n) { n[2]->setLocalZOrder(-5); }, "c,a,b"},
        {"negative and positive", {3, -2, 0, -1}, nullptr, "b,d,c,a"},
        {"setLocalZOrder back to a tie arrives last", {1, 1, 1},
         [](std::vector<Node*>& n) {
             n[0]->setLocalZOrder(2);
             n[0]->setLocalZOrder(1);
         },
         "b,c,a"},
    };
    for (const SortCase& c : cases) {
        SCOPED_TRACE(c.name);
        Node* parent = make("p");
        std::vector<Node*> kids;
        for (size_t i = 0; i < c.zOrders.size(); ++i) {
            // Index 0 becomes "a", 1 becomes "b" and so on, which is what the expected strings are
            // written in.
            Node* child = make(std::string(1, static_cast<char>('a' + i)));
            parent->addChild(child, c.zOrders[i]);
            kids.push_back(child);
        }
        // A std::function made from nullptr tests false; calling it would throw.
        if (c.change) c.change(kids);
        parent->sortAllChildren();
        EXPECT_EQ(order(parent), c.expected);
    }
}

TEST_F(NodeHierarchyTest, SortingIsLazy) {
    Node* parent = make("p");
    parent->addChild(make("a"), 5);
    parent->addChild(make("b"), 1);
    // Until a sort, children stay in insertion order.
    EXPECT_EQ(order(parent), "a,b");
    parent->sortAllChildren();
    EXPECT_EQ(order(parent), "b,a");
}

TEST_F(NodeHierarchyTest, EqualArrivalNumbersSortStably) {
    Node* parent = make("p");
    for (const char* name : {"a", "b", "c", "d"}) parent->addChild(make(name), 0);
    // With the arrival numbers equal as well, nothing but a stable sort keeps b, c and d in
    // insertion order.
    for (Node* child : parent->getChildren()) child->setOrderOfArrival(7);
    parent->getChildren().at(0)->setLocalZOrder(1);  // a goes last, the others tie
    parent->sortAllChildren();
    EXPECT_EQ(order(parent), "b,c,d,a");
}

TEST_F(NodeHierarchyTest, InsertionTakesTheNextArrivalNumber) {
    Node* parent = make("p");
    Node* a = make("a");
    Node* b = make("b");
    // The counter is static and shared by all nodes, so other tests may have moved it: the checks
    // are relative to its present value.
    const int before = Node::s_globalOrderOfArrival;
    parent->addChild(a);
    parent->addChild(b);
    EXPECT_EQ(a->getOrderOfArrival(), before);
    EXPECT_EQ(b->getOrderOfArrival(), before + 1);
    // The z stays 0, yet the reorder still uses up a number: a and b took before and before + 1,
    // so a now gets before + 2 and the counter stands at before + 3.
    parent->reorderChild(a, 0);
    EXPECT_EQ(a->getOrderOfArrival(), before + 2);
    EXPECT_EQ(Node::s_globalOrderOfArrival, before + 3);
}

TEST_F(NodeHierarchyTest, AddChildVariantsKeepTagOrName) {
    Node* parent = make("p");

    Node* byTag = make("keep");
    byTag->setLocalZOrder(9);
    // The z passed in replaces the 9 set earlier, while the name is left alone.
    parent->addChild(byTag, 5, 7);
    EXPECT_EQ(byTag->getTag(), 7);
    EXPECT_EQ(byTag->getName(), "keep");
    EXPECT_EQ(byTag->getLocalZOrder(), 5);

    Node* byName = make("old");
    byName->setTag(3);
    // The mirror case: the name is replaced and the tag survives.
    parent->addChild(byName, 5, "x");
    EXPECT_EQ(byName->getName(), "x");
    EXPECT_EQ(byName->getTag(), 3);

    Node* plain = make("plain");
    plain->setTag(4);
    plain->setLocalZOrder(-2);
    // With no further arguments the child keeps its own z, tag and name.
    parent->addChild(plain);
    EXPECT_EQ(plain->getTag(), 4);
    EXPECT_EQ(plain->getName(), "plain");
    EXPECT_EQ(plain->getLocalZOrder(), -2);

    Node* withZ = make("z");
    parent->addChild(withZ, 8);
    EXPECT_EQ(withZ->getLocalZOrder(), 8);
    EXPECT_EQ(withZ->getName(), "z");

    EXPECT_EQ(parent->getChildrenCount(), 4);
    for (Node* child : parent->getChildren()) EXPECT_EQ(child->getParent(), parent);
}

TEST_F(NodeHierarchyTest, SetLocalZOrderWithTheSameValueDoesNothing) {
    Node* parent = make("p");
    Node* child = make("a");
    parent->addChild(child, 2);
    parent->sortAllChildren();
    // Each reorder hands out a new arrival number, so an unchanged number shows that none took
    // place.
    const int arrival = child->getOrderOfArrival();
    child->setLocalZOrder(2);
    EXPECT_EQ(child->getOrderOfArrival(), arrival);  // no reorderChild call
    child->setLocalZOrder(3);
    EXPECT_GT(child->getOrderOfArrival(), arrival);
}

TEST_F(NodeHierarchyTest, LookupByTagAndName) {
    Node* parent = make("p");
    Node* a = make("enemy");
    Node* b = make("enemy");
    Node* c = make("hero");
    // Both enemies share tag and name, so a lookup returns whichever comes first. Before the sort
    // that is a, inserted first; after it b, whose z 0 is below a's 1.
    parent->addChild(a, 1, 10);
    parent->addChild(b, 0, 10);
    parent->addChild(c);
    a->setName("enemy");
    b->setName("enemy");

    // The current order of the children, sorted or not.
    EXPECT_EQ(parent->getChildByTag(10), a);
    EXPECT_EQ(parent->getChildByName("enemy"), a);
    parent->sortAllChildren();
    EXPECT_EQ(parent->getChildByTag(10), b);
    EXPECT_EQ(parent->getChildByName("enemy"), b);

    EXPECT_EQ(parent->getChildByName("hero"), c);
    EXPECT_EQ(parent->getChildByName("none"), nullptr);
    EXPECT_EQ(parent->getChildByTag(99), nullptr);
    EXPECT_EQ(parent->getChildByName(""), nullptr);
}

// A node whose stored name hash can be forced, to make two names collide.
class HashForcingNode : public Node {
public:
    // Changes the stored hash alone; the name's text stays as it was.
    void forceNameHash(const std::string& asIf) { _nameHash = std::hash<std::string>()(asIf); }
};

TEST_F(NodeHierarchyTest, NameLookupComparesTextAfterTheHash) {
    Node* parent = make("p");
    auto* decoy = wire(new HashForcingNode());
    decoy->setName("decoy");
    decoy->forceNameHash("target");
    // The decoy goes in first, so a lookup that trusted the hash alone would return it before it
    // reached the real target.
    parent->addChild(decoy);
    // Gives up the reference from new; the parent's own keeps the decoy alive.
    decoy->release();
    Node* target = make("target");
    parent->addChild(target);
    EXPECT_EQ(parent->getChildByName("target"), target);
}

TEST_F(NodeHierarchyTest, RemovalVariants) {
    // Each row removes something in its own way, then lists who must be left. The last three rows
    // match no child and must change nothing.
    struct Case {
        const char* name;
        std::function<void(Node* parent, Node* b)> remove;
        const char* remaining;
    };
    const Case cases[] = {
        {"removeChild", [](Node* p, Node* b) { p->removeChild(b); }, "a,c"},
        {"removeFromParent", [](Node*, Node* b) { b->removeFromParent(); }, "a,c"},
        {"removeChildByTag", [](Node* p, Node*) { p->removeChildByTag(2); }, "a,c"},
        {"removeChildByName", [](Node* p, Node*) { p->removeChildByName("b"); }, "a,c"},
        {"removeAllChildren", [](Node* p, Node*) { p->removeAllChildren(); }, ""},
        {"removeChild of a stranger", [](Node* p, Node*) { p->removeChild(Node::create()); }, "a,b,c"},
        {"removeChildByTag without match", [](Node* p, Node*) { p->removeChildByTag(42); }, "a,b,c"},
        {"removeChildByName without match", [](Node* p, Node*) { p->removeChildByName("zz"); }, "a,b,c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* parent = make("p");
        Node* a = make("a");
        Node* b = make("b");
        Node* keep = make("c");
        // Keeps b alive after its removal, since its parent pointer is read afterwards.
        b->retain();
        parent->addChild(a, 0, 1);
        parent->addChild(b, 0, 2);
        parent->addChild(keep, 0, 3);
        a->setName("a");
        b->setName("b");
        keep->setName("c");
        c.remove(parent, b);
        EXPECT_EQ(order(parent), c.remaining);
        // The detached check applies to rows that took b out: "a,c" and the empty list have no b
        // in them, while in "a,b,c" it must still have its parent.
        if (std::string(c.remaining).find('b') == std::string::npos) {
            EXPECT_EQ(b->getParent(), nullptr);
        }
        b->release();
    }
}

TEST_F(NodeHierarchyTest, RemoveFromParentWithoutParentDoesNothing) {
    Node* lonely = make("x");
    lonely->removeFromParent();
    EXPECT_EQ(lonely->getParent(), nullptr);
}

// A graph with a loop or a node under two parents would hang or corrupt every later
// walk; such children, and null, are refused and the graph stays as it was.
TEST_F(NodeHierarchyTest, RefusesNullSecondParentsAndLoops) {
    Node* root = make("root");
    Node* mid = make("mid");
    Node* leaf = make("leaf");
    root->addChild(mid);
    mid->addChild(leaf);
    Node* other = make("other");
    // In order: null, a node under itself, a parent under its child, a grandparent under its
    // grandchild, and a leaf that already has a parent.
    const std::vector<std::pair<Node*, Node*>> refused = {
        {root, nullptr}, {root, root}, {mid, root}, {leaf, root}, {other, leaf}};
    for (auto [parent, child] : refused) {
        // Every overload must refuse, since each is a separate way into the tree.
        parent->addChild(child);
        parent->addChild(child, 1);
        parent->addChild(child, 1, 5);
        parent->addChild(child, 1, std::string("n"));
    }
    EXPECT_EQ(order(root), "mid");
    EXPECT_EQ(order(mid), "leaf");
    EXPECT_EQ(leaf->getChildrenCount(), 0);
    EXPECT_EQ(other->getChildrenCount(), 0);
    EXPECT_EQ(leaf->getParent(), mid);
    // setParent refuses a parent below the node, or the node itself.
    root->setParent(leaf);
    // After both calls root must still have no parent, or a walk up from leaf would come round to
    // leaf again.
    root->setParent(root);
    EXPECT_EQ(root->getParent(), nullptr);
    root->reorderChild(nullptr, 3);  // ignored
}

TEST_F(NodeHierarchyTest, ChildrenAreRetainedUntilRemoved) {
    Node* parent = make("p");
    Node* child = make("a");
    // The count is read first, so the test needs no knowledge of what else holds the child; the
    // parent must add exactly one and give it back.
    const unsigned int count = child->getReferenceCount();
    parent->addChild(child);
    EXPECT_EQ(child->getReferenceCount(), count + 1);
    parent->removeChild(child);
    EXPECT_EQ(child->getReferenceCount(), count);
}

TEST_F(NodeHierarchyTest, DestroyedParentLeavesSurvivingChildrenDetached) {
    // The test owns this node through new, so the release below destroys it at once instead of
    // when a pool is emptied.
    auto* parent = wire(new Node());
    Node* child = make("a");
    // Makes sure that the child outlives its parent, whose end must clear the child's parent
    // pointer.
    child->retain();
    parent->addChild(child);
    parent->release();
    EXPECT_EQ(child->getParent(), nullptr);
    child->release();
}

TEST_F(NodeHierarchyTest, UserObjectIsRetainedUserDataIsNot) {
    Node* node = make("n");
    Node* object = make("o");
    const unsigned int count = object->getReferenceCount();
    node->setUserObject(object);
    EXPECT_EQ(object->getReferenceCount(), count + 1);
    node->setUserObject(object);  // same object again: no leak, no early free
    EXPECT_EQ(object->getReferenceCount(), count + 1);
    node->setUserObject(nullptr);
    EXPECT_EQ(object->getReferenceCount(), count);

    // User data is a bare address with no reference count: here it points to a local variable, so
    // keeping it valid is up to the caller.
    int payload = 3;
    node->setUserData(&payload);
    EXPECT_EQ(node->getUserData(), &payload);
}

TEST_F(NodeHierarchyTest, DescriptionHasNoClosingBracket) {
    Node* node = make();
    node->setTag(12);
    EXPECT_EQ(node->getDescription(), "<Node | Tag = 12");
    EXPECT_EQ(make()->getDescription(), "<Node | Tag = -1");
}

TEST_F(NodeHierarchyTest, CreateGivesAnAutoreleasedNodeWithDefaults) {
    Node* node = Node::create();
    ASSERT_NE(node, nullptr);
    // This one reference is the autorelease pool's to drop, so whoever wants to keep the node must
    // retain it or add it to a parent.
    EXPECT_EQ(node->getReferenceCount(), 1u);
    EXPECT_EQ(node->getTag(), Node::INVALID_TAG);
    EXPECT_EQ(node->getName(), "");
    EXPECT_FALSE(node->isRunning());
    EXPECT_TRUE(node->isVisible());
    EXPECT_EQ(node->getParent(), nullptr);
    EXPECT_EQ(node->getScene(), nullptr);
    EXPECT_EQ(node->getPhysicsBody(), nullptr);
    EXPECT_EQ(node->getOpacity(), 255);
    EXPECT_EQ(node->getColor(), Color3B::WHITE);
    EXPECT_TRUE(node->isCascadeColorEnabled());
    EXPECT_TRUE(node->isCascadeOpacityEnabled());
}

// A node type whose set-up can fail.
class FailingNode : public Node {
public:
    // The node goes into the autorelease pool after init has succeeded. On failure it is deleted
    // directly, which would be wrong for a node already in the pool, as the pool would release it
    // a second time.
    static FailingNode* create() {
        auto* node = new FailingNode();
        if (node->init()) {
            node->autorelease();
            return node;
        }
        delete node;
        return nullptr;
    }
    bool init() override { return false; }
};

TEST_F(NodeHierarchyTest, CreateReturnsNullWhenInitFails) { EXPECT_EQ(FailingNode::create(), nullptr); }

}  // namespace
}  // namespace stage
