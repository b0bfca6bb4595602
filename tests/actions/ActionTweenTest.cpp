/*
 * Runs tween actions through the manager and compares the values that reach the target with the
 * expected ones. The target takes part by implementing the delegate interface, and it stores each
 * key and value in the order received. A plain node shows that an action without a delegate still
 * runs to its end.
 */
#include "ActionTestSupport.h"

#include "stage/actions/ActionTween.h"

#include <cfloat>
#include <utility>

namespace stage::test {
namespace {

using ActionTweenTest = ActionsTest;

// A node that records every tweened value with its key.
class TweenedNode : public Node, public ActionTweenDelegate {
public:
    static TweenedNode* make() {
        auto* node = new TweenedNode();
        node->autorelease();
        return node;
    }
    void updateTweenAction(float value, const std::string& key) override { received.emplace_back(key, value); }

    std::vector<std::pair<std::string, float>> received;
};

TEST_F(ActionTweenTest, HandsTheDelegateTheValueForEachFrame) {
    struct Case {
        const char* what;
        ActionTween* tween;
        std::vector<float> values;
    };
    ActionTween* forward = ActionTween::create(2, "zoom", 0, 10);
    // The reverse and the clone are made before forward has run, and each case gets a target of
    // its own, so no case sees another's values.
    const Case cases[] = {
        {"forward", forward, {0, 5, 10}},
        {"reverse", forward->reverse(), {10, 5, 0}},
        {"clone", forward->clone(), {0, 5, 10}},
        {"constant", ActionTween::create(2, "zoom", 3, 3), {3, 3, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TweenedNode* target = TweenedNode::make();
        nodes.pushBack(target);
        manager->addAction(c.tween, target, false);
        // The first update puts the action at time 0 and gives the start value; the next two reach
        // 1 and 2 of 2 seconds, so 0 to 10 gives 0, 5, 10.
        manager->update(0);
        manager->update(1);
        manager->update(1);
        ASSERT_EQ(target->received.size(), c.values.size());
        for (size_t i = 0; i < c.values.size(); ++i) {
            EXPECT_EQ(target->received[i].first, "zoom");
            EXPECT_FLOAT_EQ(target->received[i].second, c.values[i]) << i;
        }
        // The last frame gives exactly the end value.
        EXPECT_EQ(target->received.back().second, c.values.back());
        EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(target), 0);
    }
    // A duration of 0 is replaced by the smallest step above zero that the clock can divide by,
    // and the clone keeps it.
    EXPECT_EQ(ActionTween::create(0, "k", 0, 1)->clone()->getDuration(), FLT_EPSILON);
}

TEST_F(ActionTweenTest, ATargetThatIsNoDelegateGetsNothing) {
    Node* plain = node();
    manager->addAction(ActionTween::create(1, "k", 0, 1), plain, false);
    manager->update(0);
    manager->update(1);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(plain), 0);
    ActionTween::create(1, "k", 0, 1)->update(0.5f);  // never started: no target at all
}

}  // namespace
}  // namespace stage::test
