/*
 * Checks the actions that take effect at once: visibility, placing, flipping, removal and function
 * calls. Many tests add an action to the manager, tick once and expect both the effect and the
 * action's removal from the manager; others call startWithTarget and update, or execute, by hand
 * to look at one step alone. Flips are visible only on a drawn sprite, so the fixture at the end
 * builds its own manager on top of the drawing tests and reads pixels back after each run.
 */
#include "ActionTestSupport.h"
#include "scene/SpriteTestSupport.h"

#include "stage/actions/ActionInstant.h"
#include "stage/actions/CallFunc.h"

namespace stage::test {
namespace {

using InstantActions = ActionsTest;

TEST_F(InstantActions, VisibilityKinds) {
    Node* target = node();
    struct Case {
        ActionInstant* action;
        bool before;
        bool after;
    };
    const Case cases[] = {
        {Show::create(), false, true},
        {Hide::create(), true, false},
        {ToggleVisibility::create(), true, false},
        {ToggleVisibility::create(), false, true},
    };
    for (const Case& c : cases) {
        // The one node serves all cases, so its state is set anew for each, opposite to the
        // result, and a case cannot pass by doing nothing.
        target->setVisible(c.before);
        manager->addAction(c.action, target, false);
        tick();
        EXPECT_EQ(target->isVisible(), c.after);
        // The action is gone after the same tick, so it cannot act again in the next case.
        EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(target), 0);
    }
    EXPECT_NE(dynamic_cast<Hide*>(Show::create()->reverse()), nullptr);
    EXPECT_NE(dynamic_cast<Show*>(Hide::create()->reverse()), nullptr);
    EXPECT_NE(dynamic_cast<ToggleVisibility*>(ToggleVisibility::create()->reverse()), nullptr);
}

TEST_F(InstantActions, UpdateActsEveryTimeAndStepIgnoresDt) {
    Node* target = node();
    ToggleVisibility* toggle = ToggleVisibility::create();
    toggle->startWithTarget(target);
    toggle->update(0);
    toggle->update(0.5f);
    toggle->step(100);
    // Two updates and one step toggle three times, so a visible node goes hidden, visible, hidden.
    // An even number would leave it visible.
    EXPECT_FALSE(target->isVisible());
    EXPECT_TRUE(toggle->isDone());
    EXPECT_EQ(toggle->getDuration(), 0);
}

TEST_F(InstantActions, WithoutATargetNothingHappens) {
    // The element type is spelled out because pointers to different classes do not let the
    // compiler deduce one. The actions are updated without a start, and the test passes if each
    // returns quietly.
    for (ActionInstant* action : std::initializer_list<ActionInstant*>{
             Show::create(), Hide::create(), ToggleVisibility::create(), RemoveSelf::create(), Place::create(Vec2(1, 2)),
             FlipX::create(true), FlipY::create(true)})
        action->update(1);
}

TEST_F(InstantActions, PlaceAndItsReverse) {
    Node* target = node();
    manager->addAction(Place::create(Vec2(30, 40)), target, false);
    tick();
    EXPECT_EQ(target->getPosition(), Vec2(30, 40));
    // The reverse places the node at the same point, not back where it came from.
    Place* reversed = Place::create(Vec2(3, 4))->reverse();
    ASSERT_NE(reversed, nullptr);
    Node* other = node();
    reversed->startWithTarget(other);
    reversed->update(1);
    EXPECT_EQ(other->getPosition(), Vec2(3, 4));
}

TEST_F(InstantActions, FlipsLeaveNodesThatAreNoSpritesAlone) {
    Node* plain = node();
    manager->addAction(FlipX::create(true), plain, false);
    manager->addAction(FlipY::create(true), plain, false);
    tick();
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(plain), 0);
}

TEST_F(InstantActions, RemoveSelfWithCleanupStopsTheNodesOtherActions) {
    Node* parent = node();
    LoggedNode* child = LoggedNode::make("child", &log);
    parent->addChild(child);
    // Cleanup stops the actions in the node's own manager, so the child has to share the one that
    // holds the later action.
    child->setActionManager(manager);
    manager->addAction(RemoveSelf::create(true), child, false);
    manager->addAction(LoggedInterval::make("after", &log), child, false);
    // Drops the pool's references, which leaves the parent and the manager as the child's holders.
    // Otherwise child and action would outlive the tick and their last log lines would be missing.
    PoolManager::getInstance()->getCurrentPool()->clear();
    // `child` dangles after this pass, so the checks use the parent and the log.
    Log seen = tick();
    EXPECT_EQ(parent->getChildrenCount(), 0);
    // The later action never runs; the node goes when its element is dropped.
    EXPECT_EQ(seen, (Log{"after.gone", "child.destroyed"}));
}

TEST_F(InstantActions, RemoveSelfWithoutCleanupKeepsTheNodesActions) {
    Node* parent = node();
    Node* child = node();
    parent->addChild(child);
    child->setActionManager(manager);
    manager->addAction(RemoveSelf::create(false), child, false);
    manager->addAction(LoggedInterval::make("after", &log), child, false);
    // The later action still gets its first step, at time 0, in the very pass that removed the
    // node. The child survives that because the test holds a reference to it.
    EXPECT_EQ(tick(), Log{"after.update(0)"});
    EXPECT_EQ(child->getParent(), nullptr);
    EXPECT_NE(dynamic_cast<RemoveSelf*>(RemoveSelf::create(false)->clone()), nullptr);
}

TEST_F(InstantActions, CallFuncCallsOnceAndClones) {
    Node* target = node();
    int calls = 0;
    CallFunc* call = CallFunc::create([&] { ++calls; });
    manager->addAction(call, target, false);
    tick();
    // The second tick shows that the finished action is not called again.
    tick();
    EXPECT_EQ(calls, 1);
    // The lambda captures the counter by reference, so the clone and the reverse add to the same
    // count and prove that they carry the same function.
    CallFunc* copy = call->clone();
    copy->execute();
    EXPECT_EQ(calls, 2);
    CallFunc* reversed = call->reverse();
    reversed->execute();
    EXPECT_EQ(calls, 3);
    CallFunc::create(nullptr)->execute();  // empty: nothing
}

TEST_F(InstantActions, ACallActionWithATargetCallbackClonesIntoOneThatCallsNothing) {
    int calls = 0;
    Node* keeper = node();
    CallFunc* call = CallFunc::create([&] { ++calls; });
    call->setTargetCallback(keeper);
    EXPECT_EQ(keeper->getReferenceCount(), 3u);  // pool, test, action
    call->setTargetCallback(keeper);
    // Setting the same target again must not add a reference.
    EXPECT_EQ(keeper->getReferenceCount(), 3u);
    CallFunc* copy = call->clone();
    EXPECT_EQ(copy->getTargetCallback(), keeper);
    // The clone took over the target but not the function, so executing it changes no count, while
    // the original below still calls.
    copy->execute();
    EXPECT_EQ(calls, 0);
    call->execute();
    EXPECT_EQ(calls, 1);
}

TEST_F(InstantActions, CallFuncNPassesTheNodeItRunsOn) {
    Node* first = node();
    Node* second = node();
    std::vector<Node*> seen;
    CallFuncN* call = CallFuncN::create([&](Node* n) { seen.push_back(n); });
    manager->addAction(call, first, false);
    // A clone, because an action holds one target at a time. The manager runs targets in the order
    // they were added, which fixes the order of `seen`.
    manager->addAction(call->clone(), second, false);
    tick();
    EXPECT_EQ(seen, (std::vector<Node*>{first, second}));
    EXPECT_NE(dynamic_cast<CallFuncN*>(call->reverse()), nullptr);
}

// Flips act on sprites: the drawn texels swap sides.
class FlipActions : public SpriteGLTest {
protected:
    void SetUp() override {
        SpriteGLTest::SetUp();
        // `new` gives the test its own reference, which TearDown releases.
        manager = new ActionManager();
        // Left column red, right column green; the top row (y 0) has more blue.
        Texture2D* tex = texture(2, 2, [](int x, int y) {
            return Color4B(x == 0 ? 200 : 0, x == 1 ? 200 : 0, y == 0 ? 200 : 50, 255);
        });
        // Turns off smoothing, so each texel is drawn as a block of one colour and one pixel is
        // enough to identify it.
        tex->setAliasTexParameters();
        sprite = Sprite::createWithTexture(tex);
        // 2 texels times 4 make 8 pixels, and centred on (8, 8) the sprite covers 4 to 12 on both
        // axes.
        sprite->setScale(4);
        sprite->setPosition(8, 8);
    }
    void TearDown() override {
        // Undoes SetUp in reverse: the actions let go of the sprite before the manager goes and
        // the drawing base is torn down.
        manager->removeAllActions();
        manager->release();
        SpriteGLTest::TearDown();
    }
    // Runs the action on the sprite for one pass of the manager, then draws it.
    void runOnce(FiniteTimeAction* action) {
        manager->addAction(action, sprite, false);
        manager->update(0.25f);
        EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(sprite), 0);
        drawFrame(sprite);
    }
    // The texels shown in the top-left and bottom-right quarters: column ('r' red left,
    // 'g' green right) and row ('t' top, 'b' bottom) of each.
    std::string seen() {
        auto texel = [](Pixel p) {
            // Channels are 200 when strong and 0 or 50 when weak, so 100 separates them. '?' means
            // that neither column was drawn there.
            return std::string(1, p[0] > 100 ? 'r' : p[1] > 100 ? 'g' : '?') + (p[2] > 100 ? 't' : 'b');
        };
        // The middles of the two quarters. Pixel rows count from the bottom, so y = 10 is the
        // upper one. Two opposite quarters suffice to tell all four flip states apart.
        return texel(readPixel(6, 10)) + " " + texel(readPixel(10, 6));
    }

    ActionManager* manager = nullptr;
    Sprite* sprite = nullptr;
};

TEST_F(FlipActions, FlipXAndFlipYOnASprite) {
    drawFrame(sprite);
    ASSERT_EQ(seen(), "rt gb");
    runOnce(FlipX::create(true));
    EXPECT_TRUE(sprite->isFlippedX());
    EXPECT_EQ(seen(), "gt rb");
    // The sprite keeps its flags between runs, so this flip adds to the one before and the picture
    // ends up turned on both axes.
    runOnce(FlipY::create(true));
    EXPECT_TRUE(sprite->isFlippedY());
    EXPECT_EQ(seen(), "gb rt");
    // Reversed and cloned actions carry the flags they should.
    runOnce(FlipX::create(true)->reverse());
    EXPECT_FALSE(sprite->isFlippedX());
    // The clone has to keep false for the sprite to return to its first picture.
    runOnce(FlipY::create(false)->clone());
    EXPECT_FALSE(sprite->isFlippedY());
    EXPECT_EQ(seen(), "rt gb");
    // Reversing false gives true and the clone keeps it, so only the rows swap: red stays left but
    // shows its bottom texel.
    runOnce(FlipY::create(false)->reverse()->clone());
    EXPECT_TRUE(sprite->isFlippedY());
    EXPECT_FALSE(sprite->isFlippedX());
    EXPECT_EQ(seen(), "rb gt");
}

}  // namespace
}  // namespace stage::test
