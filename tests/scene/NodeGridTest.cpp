/*
 * Checks how a grid node walks its subtree, apart from the look of the mesh itself: the draw order
 * and dirty flags, the matrices and projection it must leave as it found them, and the references
 * it holds. Most checks visit a node as the root of a frame and read a log or the director's state
 * afterwards. The last one draws real pixels to show how the subtree's commands are grouped.
 */
#include "stage/foundation/EventCustom.h"
#include "stage/renderer/GridBase.h"
#include "stage/renderer/Renderer.h"
#include "stage/scene/Director.h"
#include "stage/scene/EventDispatcher.h"
#include "stage/scene/LayerColor.h"
#include "stage/scene/NodeGrid.h"
#include "support/DirectorHarness.h"
#include "tests/scene/LayerDrawSupport.h"

#include <gtest/gtest.h>

namespace stage::test {
namespace {

using LoggingNode = Logging<Node>;
using LoggingGrid = Logging<NodeGrid>;

// Adds nothing but a public constructor, so that a test can make a bare grid with new and count
// its references.
class TestGrid : public GridBase {
public:
    TestGrid() = default;
};

class NodeGridTest : public ::testing::Test {
protected:
    // Visits `node` as the root of a frame through the director's renderer, then drops the
    // queued commands.
    static void visit(Node* node, uint32_t flags = 0, const Mat4& parent = Mat4::IDENTITY) {
        Renderer* renderer = Director::getInstance()->getRenderer();
        node->visit(renderer, parent, flags);
        renderer->clean();
    }

    DirectorHarness harness;
};

TEST_F(NodeGridTest, WithoutAGridTheSubtreeDrawsNormallyTargetFirst) {
    auto* grid = makeLogging<LoggingGrid>("g");
    auto* target = makeLogging<LoggingNode>("t");
    grid->setTarget(target);
    grid->addChild(makeLogging<LoggingNode>("front"), 1);
    grid->addChild(makeLogging<LoggingNode>("back"), -1);
    // The target is held beside the children, not among them, so it gets no parent.
    EXPECT_EQ(target->getParent(), nullptr);
    EXPECT_EQ(grid->getTarget(), target);
    lifeLog().clear();

    visit(grid);
    // A star marks a draw whose flags carry the transform bit. The first visit has it although 0
    // was passed in, because the nodes are new. After the target come the child at z -1, the node
    // itself and the child at z 1.
    EXPECT_EQ(lifeLog(), (Log{"t:draw*", "back:draw*", "g:draw*", "front:draw*"}));
    EXPECT_EQ(grid->getOrderOfArrival(), 0);

    // Nothing changed since: the subtree gets flags 0.
    lifeLog().clear();
    visit(grid);
    EXPECT_EQ(lifeLog(), (Log{"t:draw", "back:draw", "g:draw", "front:draw"}));

    // Only the transform bit goes down.
    lifeLog().clear();
    visit(grid, Node::FLAGS_CONTENT_SIZE_DIRTY);
    EXPECT_EQ(lifeLog(), (Log{"t:draw", "back:draw", "g:draw", "front:draw"}));
    lifeLog().clear();
    visit(grid, Node::FLAGS_TRANSFORM_DIRTY | Node::FLAGS_CONTENT_SIZE_DIRTY);
    EXPECT_EQ(lifeLog(), (Log{"t:draw*", "back:draw*", "g:draw*", "front:draw*"}));

    lifeLog().clear();
    grid->setVisible(false);
    visit(grid);
    EXPECT_TRUE(lifeLog().empty());
}

TEST_F(NodeGridTest, ModelViewFollowsTheParentTransform) {
    auto* grid = NodeGrid::create();
    grid->setPosition(Vec2(5, 6));
    Mat4 parent;
    Mat4::createTranslation(10, 20, 0, &parent);
    visit(grid, 0, parent);
    // The offsets add up: 10 + 5 = 15 and 20 + 6 = 26. The model-view stack must be back at
    // identity, or the next sibling would inherit this node's offset.
    Mat4 expected;
    Mat4::createTranslation(15, 26, 0, &expected);
    EXPECT_EQ(grid->getModelViewTransform(), expected);
    EXPECT_EQ(Director::getInstance()->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW), Mat4::IDENTITY);
}

TEST_F(NodeGridTest, AnActiveGridRestoresTheProjectionAfterTheSubtree) {
    Director* director = Director::getInstance();
    director->setOpenGLView(FakeGLView::create(480, 320));
    director->setProjection(Director::Projection::_2D);
    int changes = 0;
    director->getEventDispatcher()->addCustomEventListener(Director::EVENT_PROJECTION_CHANGED,
                                                           [&changes](EventCustom*) { changes++; });
    auto* node = NodeGrid::create();
    auto* grid = new TestGrid();
    node->setGrid(grid);
    // One reference comes from new and one from the node.
    EXPECT_EQ(grid->getReferenceCount(), 2u);
    EXPECT_EQ(node->getGrid(), grid);

    visit(node);
    EXPECT_EQ(changes, 0);  // an inactive grid changes nothing
    grid->setActive(true);
    visit(node);
    // Restoring the projection sends the event even though the kind of projection is the same
    // before and after.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(director->getProjection(), Director::Projection::_2D);
    node->onGridBeginDraw();
    node->onGridEndDraw();

    // Setting the same grid again must not add a third reference.
    node->setGrid(grid);
    EXPECT_EQ(grid->getReferenceCount(), 2u);
    node->setGrid(nullptr);
    EXPECT_EQ(grid->getReferenceCount(), 1u);
    // With the grid gone, the hook must simply return.
    node->onGridBeginDraw();
    grid->release();
}

TEST_F(NodeGridTest, TargetIsRetainedAndReplaced) {
    auto* node = NodeGrid::create();
    auto* first = Node::create();
    auto* second = Node::create();
    node->setTarget(first);
    node->setTarget(first);
    // One reference from create and one from the node: the second setTarget with the same node
    // adds none.
    EXPECT_EQ(first->getReferenceCount(), 2u);
    node->setTarget(second);
    EXPECT_EQ(first->getReferenceCount(), 1u);
    EXPECT_EQ(second->getReferenceCount(), 2u);
}

// The subtree's commands draw at the grid node's place among its siblings' commands: a
// child with a higher global z still goes under a later sibling of the grid node.
class NodeGridGroupTest : public LayerDrawTest {};

TEST_F(NodeGridGroupTest, SubtreeDrawsInTheGridNodesOwnGroup) {
    const Pixel kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255};
    struct Case {
        bool grid;
        Pixel seen;
    };
    // In a plain node the red layer's global z 5 beats the sibling's 1, so red is on top. A grid
    // node puts the red layer in its own group, which sorts at the node's z 0, so the sibling at 1
    // covers it. No grid is set here: the grouping does not depend on one.
    for (const Case& c : {Case{true, kGreen}, Case{false, kRed}}) {
        SCOPED_TRACE(c.grid ? "grid node" : "plain node");
        auto* root = Node::create();
        Node* holder = c.grid ? NodeGrid::create() : Node::create();  // global z 0
        auto* inside = LayerColor::create(Color4B(255, 0, 0, 255), kWidth, kHeight);
        inside->setGlobalZOrder(5);
        holder->addChild(inside);
        auto* sibling = LayerColor::create(Color4B(0, 255, 0, 255), kWidth, kHeight);
        sibling->setGlobalZOrder(1);
        root->addChild(holder);
        root->addChild(sibling);

        drawOn(root);
        EXPECT_TRUE(PixelNear(readPixel(8, 8), c.seen));
    }
}

}  // namespace
}  // namespace stage::test
