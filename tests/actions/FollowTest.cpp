/*
 * Checks the action that moves a camera node against a followed node, so that the followed one
 * stays at the middle of the window unless a world rectangle limits the movement. The fixture
 * holds the manager and both nodes, and a helper places the followed node, runs one frame and
 * returns the camera's position. The followed node has to be running, or the action ends.
 */
#include "stage/actions/ActionManager.h"
#include "stage/actions/Follow.h"
#include "stage/scene/Node.h"
#include "support/DirectorHarness.h"

#include <gtest/gtest.h>

namespace stage::test {
namespace {

// On a 480 x 320 window: the followed node is kept at (240, 160) on screen.
class FollowTest : public WindowedDirectorTest {
protected:
    void SetUp() override {
        WindowedDirectorTest::SetUp();
        manager = new ActionManager();
        followed = Node::create();
        followed->retain();
        // Makes the node count as running; a follow whose node is not running finishes at the next
        // update.
        followed->onEnter();
        camera = Node::create();
        camera->retain();
    }
    // Actions go first, while the nodes they work on are still held by the fixture.
    void TearDown() override {
        manager->removeAllActions();
        manager->release();
        followed->onExit();
        followed->release();
        camera->release();
    }
    // The camera's position after one frame with the followed node at `at`.
    Vec2 cameraFor(Follow* follow, const Vec2& at) {
        followed->setPosition(at);
        // Added only when the camera has no action, so repeated calls keep driving the first
        // follow. To try another one, remove the running action beforehand.
        if (manager->getNumberOfRunningActionsInTarget(camera) == 0) manager->addAction(follow, camera, false);
        manager->update(1.0f / 60);
        return camera->getPosition();
    }

    ActionManager* manager = nullptr;
    Node* followed = nullptr;
    Node* camera = nullptr;
};

TEST_F(FollowTest, WithoutAWorldTheFollowedNodeStaysCentred) {
    Follow* follow = Follow::create(followed);
    EXPECT_FALSE(follow->isBoundarySet());
    // The camera moves by the middle of the window minus the followed position: 240 - 100 = 140
    // and 160 - 50 = 110.
    EXPECT_EQ(cameraFor(follow, Vec2(100, 50)), Vec2(140, 110));
    EXPECT_EQ(cameraFor(follow, Vec2(-1000, 900)), Vec2(1240, -740));
    EXPECT_FALSE(Follow::create(followed, Rect::ZERO)->isBoundarySet());
    EXPECT_EQ(Follow::create(nullptr), nullptr);
}

TEST_F(FollowTest, AWorldStopsTheCameraAtItsEdges) {
    struct Case {
        Vec2 followedAt;
        Vec2 camera;
    };
    // World 1000 x 320: x within [-520, 0]; y pinned to 0 (the world is as high as the window).
    const Case cases[] = {
        {Vec2(100, 50), Vec2(0, 0)},
        {Vec2(500, 300), Vec2(-260, 0)},
        {Vec2(900, -40), Vec2(-520, 0)},
        {Vec2(5000, 5000), Vec2(-520, 0)},
    };
    // The lower x limit is the window width minus the world width, 480 - 1000 = -520. Following x
    // = 500 gives 240 - 500 = -260, which is within the limits, while x = 900 gives -660 and stops
    // at -520.
    Follow* follow = Follow::create(followed, Rect(0, 0, 1000, 320));
    EXPECT_TRUE(follow->isBoundarySet());
    for (const Case& c : cases) EXPECT_EQ(cameraFor(follow, c.followedAt), c.camera) << c.followedAt.x;

    // A clone keeps the world.
    manager->removeAllActions();
    EXPECT_EQ(cameraFor(follow->clone(), Vec2(900, 0)), Vec2(-520, 0));
}

TEST_F(FollowTest, AWorldSmallerThanTheWindowNeverMovesTheCamera) {
    camera->setPosition(7, 8);
    Follow* follow = Follow::create(followed, Rect(10, 10, 100, 100));
    EXPECT_EQ(cameraFor(follow, Vec2(30, 40)), Vec2(7, 8));
    EXPECT_EQ(cameraFor(follow, Vec2(-300, 400)), Vec2(7, 8));
}

TEST_F(FollowTest, SwitchingTheBoundaryOnLaterUsesZeroLimits) {
    Follow* follow = Follow::create(followed);
    // Without a world the limits are all 0, so the free result (140, 110) is held at (0, 0).
    follow->setBoudarySet(true);
    EXPECT_EQ(cameraFor(follow, Vec2(100, 50)), Vec2(0, 0));
}

TEST_F(FollowTest, EndsWhenTheFollowedNodeStopsRunning) {
    Follow* follow = Follow::create(followed);
    cameraFor(follow, Vec2(0, 0));
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(camera), 1);
    followed->onExit();
    manager->update(1.0f / 60);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(camera), 0);
    // Enters the node again so that the onExit in TearDown has a matching onEnter.
    followed->onEnter();
    EXPECT_EQ(follow->reverse()->isBoundarySet(), false);
}

}  // namespace
}  // namespace stage::test
