#include "NodeTestSupport.h"

#include <functional>

namespace stage {
namespace {

using test::NodeTest;

class NodeColorTest : public NodeTest {
protected:
    void SetUp() override {
        NodeTest::SetUp();
        build();
    }
    // A fresh parent, child and grandchild.
    void build() {
        parent = make("parent");
        child = make("child");
        grandchild = make("grandchild");
        parent->addChild(child);
        child->addChild(grandchild);
    }
    Node* parent = nullptr;
    Node* child = nullptr;
    Node* grandchild = nullptr;
};

TEST_F(NodeColorTest, OpacityCascades) {
    struct Case {
        const char* name;
        std::function<void(Node* p, Node* c, Node* g)> change;
        int parent, child, grandchild;  // displayed opacities afterwards
    };
    const Case cases[] = {
        {"parent at 128", [](Node* p, Node*, Node* g) {
             g->setOpacity(128);
             p->setOpacity(128);
         }, 128, 128, 64},
        {"truncating product", [](Node* p, Node* c, Node*) {
             c->setOpacity(100);
             p->setOpacity(200);
         }, 200, 78, 78},
        {"cascade off on the parent resets the child", [](Node* p, Node*, Node*) {
             p->setOpacity(128);
             p->setCascadeOpacityEnabled(false);
         }, 128, 255, 255},
        {"cascade off in the middle", [](Node* p, Node* c, Node*) {
             c->setCascadeOpacityEnabled(false);
             p->setOpacity(100);
         }, 100, 100, 255},
        {"cascade back on", [](Node* p, Node*, Node*) {
             p->setOpacity(128);
             p->setCascadeOpacityEnabled(false);
             p->setCascadeOpacityEnabled(true);
         }, 128, 128, 128},
        {"child set under a tinted parent", [](Node* p, Node* c, Node*) {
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
    watched->release();
    watched->updates = 0;
    parent->setOpacity(10);
    parent->setColor(Color3B::RED);
    EXPECT_EQ(watched->updates, 2);
    EXPECT_FALSE(watched->isOpacityModifyRGB());
}

}  // namespace
}  // namespace stage
