/*
 * Checks how a node's colour and opacity combine with those of its parent into the displayed
 * values, and how these travel down the tree. The table tests build a parent, child and grandchild
 * per row, apply a change and compare all three with fixed numbers. The later tests use
 * CascadeTwins instead: two equal sets of nodes take the same steps, one of them with a forced
 * recolouring after each add, and must show the same values. There the second set is the
 * reference, so no expected numbers are written down.
 */
#include "NodeTestSupport.h"

#include "stage/scene/ProtectedNode.h"

#include <functional>
#include <random>
#include <string>
#include <vector>

namespace stage {
namespace {

using test::NodeTest;

// Nodes from make start with both cascades on, which the tables rely on: their rows only ever
// switch a cascade off, or back on after that.
class NodeColorTest : public NodeTest {
protected:
    void SetUp() override {
        NodeTest::SetUp();
        build();
    }
    // A fresh parent, child and grandchild.
    void build() {
        // Only the pointers are overwritten, so this may run again for each table row and gives it
        // nodes without the changes of the row before.
        parent = make("parent");
        child = make("child");
        grandchild = make("grandchild");
        parent->addChild(child);
        child->addChild(grandchild);
    }
    // Wired nodes for CascadeTwins.
    std::function<Node*(bool)> maker() {
        // The returned function captures the fixture, so it must not outlive the test.
        return [this](bool asProtected) -> Node* { return asProtected ? wire(ProtectedNode::create()) : make(); };
    }
    Node* parent = nullptr;
    Node* child = nullptr;
    Node* grandchild = nullptr;
};

// A displayed opacity is the node's own times the parent's displayed one, divided by 255 and
// truncated. The cascade flag governs what a node hands down, not what it takes from above.
TEST_F(NodeColorTest, OpacityCascades) {
    struct Case {
        const char* name;
        std::function<void(Node* p, Node* c, Node* g)> change;
        int parent, child, grandchild;  // displayed opacities afterwards
    };
    const Case cases[] = {
        {"parent at 128", [](Node* p, Node*, Node* g) {
             // The grandchild's own 128 is kept and multiplied again when the parent changes: 128
             // * 128 / 255 is 64.25, shown as 64.
             g->setOpacity(128);
             p->setOpacity(128);
         }, 128, 128, 64},
        {"truncating product", [](Node* p, Node* c, Node*) {
             // 100 * 200 / 255 is 78.4, shown as 78. The grandchild's own 255 passes that on
             // unchanged.
             c->setOpacity(100);
             p->setOpacity(200);
         }, 200, 78, 78},
        {"cascade off on the parent resets the child", [](Node* p, Node*, Node*) {
             p->setOpacity(128);
             p->setCascadeOpacityEnabled(false);
         }, 128, 255, 255},
        {"cascade off in the middle", [](Node* p, Node* c, Node*) {
             // The child still takes 100 from its parent, but the grandchild no longer hears of it
             // and stays at 255.
             c->setCascadeOpacityEnabled(false);
             p->setOpacity(100);
         }, 100, 100, 255},
        {"cascade back on", [](Node* p, Node*, Node*) {
             p->setOpacity(128);
             p->setCascadeOpacityEnabled(false);
             p->setCascadeOpacityEnabled(true);
         }, 128, 128, 128},
        {"child set under a tinted parent", [](Node* p, Node* c, Node*) {
             // The parent comes first this time, so the child's own setter has to take the
             // parent's displayed value into account to reach 64.
             p->setOpacity(128);
             c->setOpacity(128);
         }, 128, 64, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        build();
        c.change(parent, child, grandchild);
        EXPECT_EQ(parent->getDisplayedOpacity(), c.parent);
        EXPECT_EQ(child->getDisplayedOpacity(), c.child);
        EXPECT_EQ(grandchild->getDisplayedOpacity(), c.grandchild);
    }
}

// Colours follow the same rule as opacities, channel by channel.
TEST_F(NodeColorTest, ColorCascades) {
    struct Case {
        const char* name;
        std::function<void(Node* p, Node* c, Node* g)> change;
        Color3B parent, child, grandchild;  // displayed colours afterwards
    };
    const Case cases[] = {
        {"parent tint reaches all", [](Node* p, Node*, Node*) { p->setColor(Color3B(255, 128, 0)); },
         Color3B(255, 128, 0), Color3B(255, 128, 0), Color3B(255, 128, 0)},
        {"channels multiply", [](Node* p, Node* c, Node*) {
             // Red is 128 * 128 / 255 = 64; green and blue each meet a 255 on one side and keep
             // the other's value, 128 and 100.
             c->setColor(Color3B(128, 128, 255));
             p->setColor(Color3B(128, 255, 100));
         }, Color3B(128, 255, 100), Color3B(64, 128, 100), Color3B(64, 128, 100)},
        {"cascade off keeps the node's own displayed colour", [](Node* p, Node* c, Node*) {
             p->setColor(Color3B(100, 100, 100));
             c->setCascadeColorEnabled(false);
         }, Color3B(100, 100, 100), Color3B(100, 100, 100), Color3B::WHITE},
        {"cascade off on the parent frees the children", [](Node* p, Node*, Node*) {
             p->setColor(Color3B(10, 20, 30));
             p->setCascadeColorEnabled(false);
         }, Color3B(10, 20, 30), Color3B::WHITE, Color3B::WHITE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        build();
        c.change(parent, child, grandchild);
        EXPECT_EQ(parent->getDisplayedColor(), c.parent);
        EXPECT_EQ(child->getDisplayedColor(), c.child);
        EXPECT_EQ(grandchild->getDisplayedColor(), c.grandchild);
    }
}

TEST_F(NodeColorTest, AddedChildTakesTheTintAtOnce) {
    parent->setColor(Color3B(0, 255, 0));
    parent->setOpacity(51);
    Node* late = make("late");
    // The subtree is put together before it is attached, so the tint has to reach the grandchild
    // through the one addChild below. The own colour and opacity of `late` must stay untouched.
    late->addChild(make("below"));
    parent->addChild(late);
    EXPECT_EQ(late->getDisplayedColor(), Color3B(0, 255, 0));
    EXPECT_EQ(late->getDisplayedOpacity(), 51);
    EXPECT_EQ(late->getChildren().at(0)->getDisplayedOpacity(), 51);
    EXPECT_EQ(late->getColor(), Color3B::WHITE);
    EXPECT_EQ(late->getOpacity(), 255);
}

TEST_F(NodeColorTest, UpdateColorRunsOnEveryRecomputation) {
    struct Counting : Node {
        int updates = 0;
        void updateColor() override { ++updates; }
    };
    auto* watched = new Counting();
    child->addChild(watched);
    // new left one reference and addChild took another; dropping the first makes `child` the only
    // owner.
    watched->release();
    // Attaching the node may already have run updateColor, so the count starts after it. The two
    // changes are made two levels up and must each arrive exactly once.
    watched->updates = 0;
    parent->setOpacity(10);
    parent->setColor(Color3B::RED);
    EXPECT_EQ(watched->updates, 2);
    EXPECT_FALSE(watched->isOpacityModifyRGB());
}

// Two copies of one set of nodes that go through the same changes. In `fast` each add
// takes the engine's own way; in `full` every add is followed by re-running the new
// parent's cascades, which recolours all its children (what adding a child is defined
// to do). The displayed colours and opacities must agree after every step.
class CascadeTwins {
public:
    // `make` gives a fresh node, a protected node when asked; every fifth node is one.
    CascadeTwins(const std::function<Node*(bool asProtected)>& make, int count) {
        // Index i names the matching node in both copies, and every method below depends on that.
        // Nodes 4, 9, 14 and so on are the protected ones.
        for (int i = 0; i < count; ++i) {
            for (std::vector<Node*>* nodes : {&_fast, &_full}) {
                Node* node = make(i % 5 == 4);
                // This reference keeps a node alive while it has no parent, since the steps detach
                // nodes and add them again later.
                node->retain();
                nodes->push_back(node);
            }
        }
    }
    ~CascadeTwins() {
        for (std::vector<Node*>* nodes : {&_fast, &_full}) {
            // The references are dropped in a second loop, so no node visited by this one can have
            // been freed already.
            for (Node* node : *nodes) node->removeFromParentAndCleanup(false);
            for (Node* node : *nodes) node->release();
        }
    }
    int size() const { return static_cast<int>(_fast.size()); }
    // Both copies always have the same tree shape, so questions about parents can be put to this
    // one alone.
    Node* fast(int i) const { return _fast[static_cast<size_t>(i)]; }

    // Runs `change` on the node with index i of both copies.
    void both(int i, const std::function<void(Node*)>& change) {
        // The change runs twice. Anything random must be picked before the call and captured as a
        // value, or the copies would receive different changes.
        change(_fast[static_cast<size_t>(i)]);
        change(_full[static_cast<size_t>(i)]);
    }

    // Adds child to parent (as a protected child when asked and the parent is one).
    void add(int parent, int child, bool asProtected) {
        for (std::vector<Node*>* nodes : {&_fast, &_full}) {
            Node* p = (*nodes)[static_cast<size_t>(parent)];
            Node* c = (*nodes)[static_cast<size_t>(child)];
            // Null for an ordinary parent, in which case asProtected is ignored and the child is
            // added the normal way.
            auto* protectedParent = dynamic_cast<ProtectedNode*>(p);
            if (asProtected && protectedParent != nullptr) protectedParent->addProtectedChild(c);
            else p->addChild(c);
            if (nodes == &_full) {
                // The flags are checked first because a parent that does not cascade must leave
                // its children's displayed values alone.
                if (p->isCascadeColorEnabled()) p->updateCascadeColor();
                if (p->isCascadeOpacityEnabled()) p->updateCascadeOpacity();
            }
        }
    }

    void remove(int child) {
        for (std::vector<Node*>* nodes : {&_fast, &_full}) {
            Node* c = (*nodes)[static_cast<size_t>(child)];
            // A protected parent keeps two lists of children, so being one is not enough: the
            // child must be in the protected list to be removed from it.
            if (auto* protectedParent = dynamic_cast<ProtectedNode*>(c->getParent());
                protectedParent != nullptr && protectedParent->getProtectedChildren().contains(c)) {
                protectedParent->removeProtectedChild(c);
            } else {
                c->removeFromParent();
            }
        }
    }

    // True when `node` is `ancestor` or below it.
    bool within(int node, int ancestor) const {
        // A node counts as within itself. The random test uses this to refuse an add that would
        // close a loop in the tree.
        for (const Node* n = fast(node); n != nullptr; n = n->getParent()) {
            if (n == fast(ancestor)) return true;
        }
        return false;
    }

    // ASSERT_EQ only leaves this function, so a caller that goes on afterwards has to check
    // HasFatalFailure itself.
    void expectSame(const std::string& step) const {
        for (size_t i = 0; i < _fast.size(); ++i) {
            const Node* f = _fast[i];
            const Node* r = _full[i];
            ASSERT_EQ(f->getDisplayedColor(), r->getDisplayedColor()) << step << ", node " << i;
            ASSERT_EQ(f->getDisplayedOpacity(), r->getDisplayedOpacity()) << step << ", node " << i;
        }
    }

private:
    std::vector<Node*> _fast;
    std::vector<Node*> _full;
};

TEST_F(NodeColorTest, AddingGivesWhatRecolouringEveryChildGives) {
    struct Case {
        const char* name;
        std::function<void(CascadeTwins&)> steps;
    };
    const Color3B tint(200, 120, 40);
    const Case cases[] = {
        {"children of a tinted parent",
         [&](CascadeTwins& t) {
             t.both(0, [&](Node* n) { n->setColor(tint); n->setOpacity(90); });
             for (int i = 1; i < 6; ++i) t.add(0, i, false);
         }},
        {"a sibling with its own opacity cascade off",
         [&](CascadeTwins& t) {
             // Here it is not enough to recolour the new child: node 1 has drifted from what its
             // parent's cascade gives, and adding node 2 must pull it back.
             t.both(0, [](Node* n) { n->setOpacity(90); });
             t.add(0, 1, false);
             t.both(1, [](Node* n) { n->setCascadeOpacityEnabled(false); });  // back to its own 255
             t.add(0, 2, false);  // recolouring brings it back to 90
         }},
        {"a parent taken out of a tinted tree",
         [&](CascadeTwins& t) {
             t.both(0, [&](Node* n) { n->setColor(tint); n->setOpacity(90); });
             t.add(0, 1, false);
             t.add(1, 2, false);
             t.remove(1);         // keeps the tint for now
             t.add(1, 3, false);  // its own cascade is re-run: the tint goes
         }},
        {"a tinted subtree moved under a parent that does not cascade",
         [&](CascadeTwins& t) {
             t.both(0, [&](Node* n) { n->setColor(tint); n->setOpacity(90); });
             // With both cascades off on node 5, add skips the re-run for `full`, so nodes 1 and 2
             // arrive with the tint they already had. The adds under node 1 and then node 2 re-run
             // the cascade from inside the moved subtree.
             t.both(5, [](Node* n) { n->setCascadeColorEnabled(false); n->setCascadeOpacityEnabled(false); });
             t.add(0, 1, false);
             t.add(1, 2, false);
             t.remove(1);
             t.add(5, 1, false);
             t.add(1, 3, false);
             t.add(2, 6, false);
         }},
        {"a displayed value set from outside a cascade",
         [&](CascadeTwins& t) {
             // Node 2 ends up two levels below node 0, so the forced value sits under a child
             // whose own displayed values are still right.
             t.add(0, 1, false);
             t.add(1, 2, false);
             t.both(2, [](Node* n) { n->updateDisplayedColor(Color3B(1, 2, 3)); n->updateDisplayedOpacity(7); });
             t.add(0, 3, false);  // the re-run reaches node 2 again
         }},
        {"protected children",
         [&](CascadeTwins& t) {
             // Node 4 is a protected node (4 % 5 == 4), so it can hold nodes 1 and 3 as protected
             // children beside the ordinary node 2.
             t.both(4, [&](Node* n) { n->setColor(tint); n->setOpacity(90); });
             t.add(4, 1, true);
             t.add(4, 2, false);
             t.both(1, [](Node* n) { n->setCascadeOpacityEnabled(false); });
             t.add(4, 3, true);
             // Node 1 now cascades colour but not opacity, so only the colour half is re-run in
             // `full`.
             t.add(1, 6, false);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Index 9 is the last one available to the steps. Each case gets new twins and is compared
        // once, after its final step.
        CascadeTwins twins(maker(), 10);
        c.steps(twins);
        twins.expectSame(c.name);
    }
}

TEST_F(NodeColorTest, AnyRunOfChangesGivesWhatRecolouringEveryChildGives) {
    CascadeTwins twins(maker(), 24);
    // The fixed seed repeats the same steps on every run, so the step number in a failure message
    // can be reached again.
    std::mt19937 random(7);
    // Gives 0 to n - 1; n must be positive.
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    auto anyColor = [&] {
        // Mostly white and a few shades, so that equal values meet often.
        static const Color3B kColors[] = {Color3B::WHITE, Color3B(255, 128, 0), Color3B(10, 200, 255),
                                          Color3B(128, 128, 128)};
        // The bound has to match the number of entries in kColors.
        return kColors[pick(4)];
    };
    // One time in three fully opaque, otherwise 40 to 239, which fits in a byte.
    auto anyOpacity = [&] { return static_cast<uint8_t>(pick(3) == 0 ? 255 : 40 + pick(200)); };
    for (int step = 0; step < 4000; ++step) {
        const int a = pick(twins.size());
        const int b = pick(twins.size());
        std::string what;
        // Three of the ten values mean add, so that trees grow faster than case 3 takes them
        // apart. A `continue` in here goes on with the next step of the loop and skips the
        // comparison, as nothing has changed.
        switch (pick(10)) {
            case 0:
            case 1:
            case 2:
                // `a` becomes the child and `b` the parent. The child must be free, and the parent
                // must not be `a` itself or lie below it.
                if (twins.fast(a)->getParent() != nullptr || twins.within(b, a)) continue;
                what = "add";
                twins.add(b, a, pick(2) == 0);
                break;
            case 3:
                if (twins.fast(a)->getParent() == nullptr) continue;
                what = "remove";
                twins.remove(a);
                break;
            case 4:
                if (twins.fast(a)->getParent() == nullptr) continue;
                what = "reorder";
                // The capture picks z once, from -2 to 2, before `both` runs the change on the two
                // copies. A new order among siblings must not alter any displayed value.
                twins.both(a, [z = pick(5) - 2](Node* n) { n->setLocalZOrder(z); });
                break;
            case 5:
                what = "colour";
                twins.both(a, [c = anyColor()](Node* n) { n->setColor(c); });
                break;
            case 6:
                what = "opacity";
                twins.both(a, [o = anyOpacity()](Node* n) { n->setOpacity(o); });
                break;
            case 7:
                what = "colour cascade";
                // On two times out of three, so that most nodes keep passing their colour down.
                twins.both(a, [on = pick(3) != 0](Node* n) { n->setCascadeColorEnabled(on); });
                break;
            case 8:
                what = "opacity cascade";
                twins.both(a, [on = pick(3) != 0](Node* n) { n->setCascadeOpacityEnabled(on); });
                break;
            default:
                // Reached for one value in ten and kept one time in four, about one step in forty.
                if (pick(4) != 0) continue;  // rare: a displayed value forced from outside
                what = "forced";
                twins.both(a, [c = anyColor(), o = anyOpacity()](Node* n) {
                    n->updateDisplayedColor(c);
                    n->updateDisplayedOpacity(o);
                });
                break;
        }
        twins.expectSame("step " + std::to_string(step) + " (" + what + ")");
        // Stops at the first difference; once the copies disagree, later steps would only repeat
        // the failure.
        if (HasFatalFailure()) return;
    }
}

}  // namespace
}  // namespace stage
