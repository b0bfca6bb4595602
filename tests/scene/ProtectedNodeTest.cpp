/*
 * Checks that a ProtectedNode keeps protected children apart from ordinary ones yet draws them,
 * runs them through the life cycle and cascades colour and opacity to them. Logging nodes write
 * their events to one shared list, lifeLog(), and most tests compare that list with an exact
 * sequence. Setup can log events too, so the list is cleared just before the step under test.
 * Tests that need a running node get one from onStage, which enters a scene first.
 */
#include "stage/scene/Director.h"
#include "stage/scene/ProtectedNode.h"
#include "support/DirectorHarness.h"

#include <gtest/gtest.h>

namespace stage::test {
namespace {

using LoggingNode = Logging<Node>;
using LoggingProtected = Logging<ProtectedNode>;

class ProtectedNodeTest : public ::testing::Test {
protected:
    // A protected node "pn" on a running scene.
    LoggingProtected* onStage() {
        auto* scene = Scene::create();
        auto* node = makeLogging<LoggingProtected>("pn");
        scene->addChild(node);
        DirectorHarness::runAndEnter(scene);
        // Entering the scene logs events of its own; dropping them lets a test compare the log
        // with just what it causes.
        lifeLog().clear();
        return node;
    }

    static void visit(Node* node) { node->visit(nullptr, Mat4::IDENTITY, 0); }

    // A member of the fixture, so it is built before each test body and destroyed after it.
    DirectorHarness harness;
};

// One ordinary and one protected child with their z orders, and the draw order expected for them
// and their parent.
struct PainterCase {
    int ordinaryZ;
    int protectedZ;
    Log order;
};

// Protected children are drawn next to the node on both sides. The sequence is ordinary below
// zero, protected below zero, the node itself, protected from zero up, then ordinary from zero up.
// At equal z the sign therefore decides which kind comes first.
TEST_F(ProtectedNodeTest, PainterOrder) {
    const PainterCase cases[] = {
        {0, 0, {"pn:draw*", "p:draw*", "o:draw*"}},
        {-1, -1, {"o:draw*", "p:draw*", "pn:draw*"}},
        {-1, 0, {"o:draw*", "pn:draw*", "p:draw*"}},
        {0, -1, {"p:draw*", "pn:draw*", "o:draw*"}},
    };
    for (const PainterCase& c : cases) {
        auto* node = makeLogging<LoggingProtected>("pn");
        node->addChild(makeLogging<LoggingNode>("o"), c.ordinaryZ);
        node->addProtectedChild(makeLogging<LoggingNode>("p"), c.protectedZ);
        lifeLog().clear();
        visit(node);
        EXPECT_EQ(lifeLog(), c.order) << c.ordinaryZ << " " << c.protectedZ;
    }
}

TEST_F(ProtectedNodeTest, FullOrderAndStackBalance) {
    auto* node = makeLogging<LoggingProtected>("pn");
    node->addChild(makeLogging<LoggingNode>("o2"), 2);
    node->addChild(makeLogging<LoggingNode>("o-2"), -2);
    node->addProtectedChild(makeLogging<LoggingNode>("p1"), 1);
    node->addProtectedChild(makeLogging<LoggingNode>("p-1"), -1);
    auto* late = makeLogging<LoggingNode>("late");
    node->addProtectedChild(late, 5);
    // Added at 5 and moved to -5, so it must change sides: it is drawn ahead of p-1 and no longer
    // after p1.
    node->reorderProtectedChild(late, -5);
    lifeLog().clear();

    Mat4 top;
    Mat4::createTranslation(3, 0, 0, &top);
    // The top of the stack is a translation, unlike the identity that visit passes in, so a push
    // without its pop, or a pop too many, would show in the comparison below.
    Director::getInstance()->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, top);
    visit(node);
    EXPECT_EQ(lifeLog(), (Log{"o-2:draw*", "late:draw*", "p-1:draw*", "pn:draw*", "p1:draw*", "o2:draw*"}));
    EXPECT_EQ(Director::getInstance()->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW), top);

    // A hidden node draws nothing.
    lifeLog().clear();
    node->setVisible(false);
    visit(node);
    EXPECT_TRUE(lifeLog().empty());
}

TEST_F(ProtectedNodeTest, ProtectedChildrenFollowTheLifeCycleAfterOrdinaryOnes) {
    auto* scene = Scene::create();
    auto* node = makeLogging<LoggingProtected>("pn");
    node->addChild(makeLogging<LoggingNode>("o"));
    node->addProtectedChild(makeLogging<LoggingNode>("p"));
    scene->addChild(node);
    lifeLog().clear();

    DirectorHarness::runAndEnter(scene);
    // Keeps the scene alive after the director lets it go, so that leaving the stage and being
    // destroyed can be checked as two separate steps.
    scene->retain();
    Director::getInstance()->replaceScene(Scene::create());
    DirectorHarness::frame();
    // Each phase runs through the node, its ordinary child and its protected child before the next
    // phase begins.
    EXPECT_EQ(lifeLog(), (Log{"pn:exitStart", "o:exitStart", "p:exitStart", "pn:exit", "o:exit", "p:exit",
                              "pn:cleanup", "o:cleanup", "p:cleanup"}));

    // Destroying the node removes its protected children with cleanup.
    lifeLog().clear();
    scene->release();
    // The protected child is cleaned up a second time here, after the cleanup on leaving; the
    // ordinary child logs nothing more.
    EXPECT_EQ(lifeLog(), (Log{"p:cleanup"}));
}

TEST_F(ProtectedNodeTest, EnteringOrder) {
    auto* scene = Scene::create();
    auto* node = makeLogging<LoggingProtected>("pn");
    node->addChild(makeLogging<LoggingNode>("o"));
    node->addProtectedChild(makeLogging<LoggingNode>("p"));
    scene->addChild(node);
    lifeLog().clear();
    Director::getInstance()->runWithScene(scene);
    DirectorHarness::frame();
    DirectorHarness::frame();
    const Log expected{"pn:enter", "o:enter", "p:enter", "pn:enterDone", "o:enterDone", "p:enterDone"};
    // Only the first six entries are compared, since the frames can go on to log draws after the
    // node has entered.
    EXPECT_EQ(Log(lifeLog().begin(), lifeLog().begin() + 6), expected);
}

TEST_F(ProtectedNodeTest, AddingToARunningNodeEntersTheChild) {
    LoggingProtected* node = onStage();
    auto* child = makeLogging<LoggingNode>("p");
    child->setTag(9);
    child->setName("kept");
    child->setLocalZOrder(4);
    // Read before the add, because the child must take exactly this value and move the counter on
    // by one.
    const int arrival = Node::s_globalOrderOfArrival;
    node->addProtectedChild(child);
    // The node is already running, so the child goes through both entering steps inside the call,
    // without waiting for a frame.
    EXPECT_EQ(lifeLog(), (Log{"p:enter", "p:enterDone"}));
    EXPECT_TRUE(child->isRunning());
    // The overload without z order and tag leaves the child's own values as they were.
    EXPECT_EQ(child->getTag(), 9);
    EXPECT_EQ(child->getName(), "kept");
    EXPECT_EQ(child->getLocalZOrder(), 4);
    EXPECT_EQ(child->getParent(), node);
    EXPECT_EQ(child->getOrderOfArrival(), arrival);
    EXPECT_EQ(Node::s_globalOrderOfArrival, arrival + 1);
    EXPECT_EQ(child->getScene(), node->getScene());

    auto* other = makeLogging<LoggingNode>("q");
    // Here the z order and tag given in the call replace the child's own.
    node->addProtectedChild(other, -3, 12);
    EXPECT_EQ(other->getLocalZOrder(), -3);
    EXPECT_EQ(other->getTag(), 12);
    EXPECT_EQ(node->getProtectedChildByTag(12), other);
    EXPECT_EQ(node->getProtectedChildByTag(99), nullptr);
    // Two protected children are present, but the ordinary count does not include them.
    EXPECT_EQ(node->getChildrenCount(), 0);
}

TEST_F(ProtectedNodeTest, AChildWithAParentIsRefused) {
    auto* node = makeLogging<LoggingProtected>("pn");
    auto* child = makeLogging<LoggingNode>("c");
    node->addChild(child);
    // The child already has a parent, which happens to be this same node, so it must stay an
    // ordinary child and not end up in both lists. A null child is ignored as well.
    node->addProtectedChild(child);
    node->addProtectedChild(nullptr);
    EXPECT_TRUE(node->getProtectedChildren().empty());
    EXPECT_EQ(child->getParent(), node);
}

TEST_F(ProtectedNodeTest, RemoveAllChildrenLeavesProtectedOnes) {
    LoggingProtected* node = onStage();
    auto* child = makeLogging<LoggingNode>("p");
    node->addProtectedChild(child);
    node->addChild(Node::create());
    node->removeAllChildren();
    EXPECT_EQ(node->getChildrenCount(), 0);
    EXPECT_EQ(node->getProtectedChildren().size(), 1);
    // Still running means the child was not merely kept in the list but was also spared the exit
    // events.
    EXPECT_TRUE(child->isRunning());
}

TEST_F(ProtectedNodeTest, Removal) {
    LoggingProtected* node = onStage();
    auto* a = makeLogging<LoggingNode>("a");
    auto* b = makeLogging<LoggingNode>("b");
    auto* c = makeLogging<LoggingNode>("c");
    node->addProtectedChild(a, 0, 1);
    node->addProtectedChild(b, 0, 2);
    node->addProtectedChild(c, 0, 3);
    // The test still uses this pointer after the removal, so it holds its own reference until the
    // release below.
    a->retain();
    lifeLog().clear();

    node->removeProtectedChild(a, true);
    EXPECT_EQ(lifeLog(), (Log{"a:exitStart", "a:exit", "a:cleanup"}));
    EXPECT_EQ(a->getParent(), nullptr);
    EXPECT_FALSE(a->isRunning());
    EXPECT_EQ(node->getProtectedChildren().size(), 2);
    EXPECT_EQ(node->getProtectedChildren().getIndex(a), -1);

    // Absent children change nothing.
    lifeLog().clear();
    // The first call names a node that is no longer a child, the second a tag that no remaining
    // child has; neither may log an event or touch b and c.
    node->removeProtectedChild(a, true);
    node->removeProtectedChildByTag(1, true);
    EXPECT_TRUE(lifeLog().empty());
    a->release();

    // Without cleanup the child still leaves the stage, so both exit events come but no cleanup
    // event follows.
    node->removeProtectedChildByTag(2, false);
    EXPECT_EQ(lifeLog(), (Log{"b:exitStart", "b:exit"}));
    EXPECT_EQ(node->getProtectedChildren().size(), 1);

    lifeLog().clear();
    node->addProtectedChild(makeLogging<LoggingNode>("d"));
    lifeLog().clear();
    node->removeAllProtectedChildrenWithCleanup(false);
    // Children are taken out one at a time: c finishes both exit steps before d starts. This
    // differs from leaving with the scene, where each step reaches all nodes first.
    EXPECT_EQ(lifeLog(), (Log{"c:exitStart", "c:exit", "d:exitStart", "d:exit"}));
    EXPECT_TRUE(node->getProtectedChildren().empty());
}

TEST_F(ProtectedNodeTest, ColourAndOpacityCascadeToProtectedChildren) {
    auto* node = ProtectedNode::create();
    auto* ordinary = Node::create();
    auto* inner = Node::create();
    node->addChild(ordinary);
    node->addProtectedChild(inner);

    // Cascading has not been switched on by the test, so these checks also fix that it is on by
    // default, for both kinds of children.
    node->setOpacity(128);
    node->setColor(Color3B(100, 200, 50));
    EXPECT_EQ(ordinary->getDisplayedOpacity(), 128);
    EXPECT_EQ(inner->getDisplayedOpacity(), 128);
    EXPECT_EQ(inner->getDisplayedColor(), Color3B(100, 200, 50));

    // A child added later takes the cascaded values at once.
    auto* late = Node::create();
    late->setOpacity(128);
    node->addProtectedChild(late);
    // Its own 128 is scaled by the parent's 128: 128 * 128 / 255 is about 64.
    EXPECT_EQ(late->getDisplayedOpacity(), 64);

    node->setCascadeColorEnabled(false);
    // With the cascade off, children show their own colour again, which was white throughout; the
    // parent's colour had changed only what they displayed. The opacity below returns to 255 in
    // the same way.
    EXPECT_EQ(inner->getDisplayedColor(), Color3B::WHITE);
    EXPECT_EQ(ordinary->getDisplayedColor(), Color3B::WHITE);
    node->setCascadeOpacityEnabled(false);
    EXPECT_EQ(inner->getDisplayedOpacity(), 255);
    EXPECT_EQ(ordinary->getDisplayedOpacity(), 255);
}

}  // namespace
}  // namespace stage::test
