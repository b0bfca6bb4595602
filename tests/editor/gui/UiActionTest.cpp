/*
 * Checks the animations stored in UI files, from their keyframes to the widget they move, scale,
 * turn, fade and tint. The helpers compose the JSON, readMain reads it in the form under test and
 * puts the tree on the stage, and the animation is then fetched from ActionManagerEx by file name
 * and animation name. Time advances either through step, which ticks the director's scheduler, or
 * by a jump with updateToFrameByTime. The manager is shared and keeps the first animations read
 * under a file name, so a test that reads new content under the same name has to destroy the
 * instance first.
 */
#include <string>

#include "GuiReadSupport.h"
#include "stage/actions/CallFunc.h"
#include "stage/actions/EaseBezierAction.h"
#include "stage/actions/EaseQuarticAction.h"
#include "stage/actions/Move.h"
#include "stage/actions/Spawn.h"
#include "stage/editor/gui/ActionFrame.h"
#include "stage/editor/gui/ActionManagerEx.h"
#include "stage/editor/gui/ActionNode.h"
#include "stage/editor/gui/ActionObject.h"
#include "stage/foundation/Scheduler.h"
#include "stage/scene/Director.h"
#include "stage/ui/ImageView.h"
#include "stage/ui/Layout.h"

namespace stage::test {
namespace {

using editor::ActionManagerEx;
using editor::ActionObject;

// A move keyframe entry of an animation (JSON text).
std::string moveKey(int frame, float x, int easing = 0) {
    // std::to_string writes the position with six decimals, so 100 becomes 100.000000, which is
    // still a valid JSON number.
    return "{\"frameid\":" + std::to_string(frame) + ",\"tweenType\":" + std::to_string(easing) +
           ",\"positionx\":" + std::to_string(x) + ",\"positiony\":0}";
}

// One animation "name" moving the widget of action tag 7 through the given keys.
std::string animation(const std::string& name, const std::string& keys, const std::string& extra = "\"unittime\":0.1,") {
    // `extra` is pasted in front of the next member, so it has to be empty or end with a comma.
    // The default gives 0.1 s for each frame, which puts frame 10 at 1 s.
    return "{\"name\":\"" + name + "\"," + extra + "\"actionnodelist\":[{\"ActionTag\":7,\"actionframelist\":[" +
           keys + "]}]}";
}

// A panel holding an image of action tag 7, with the animations given.
std::string animatedFile(const std::string& actions) {
    // The action tag 7 ties the image to the animation, while the name "img" is what readMain
    // looks for. The animation text ends with a comma because guiFile puts "widgetTree" straight
    // after it.
    return guiFile(guiNode("Panel", "\"width\":16,\"height\":16",
                           guiNode("ImageView", "\"name\":\"img\",\"actiontag\":7")),
                   "\"animation\":{\"actionlist\":[" + actions + "]},");
}

class UiActionTest : public GuiReaderTest, public ::testing::WithParamInterface<GuiForm> {
protected:
    // Reads the file as ui/main.json or ui/main.csb; returns the animated image.
    ui::Widget* readMain(const std::string& json) {
        // Kept in the member so that a test can take the tree off the stage later.
        root = read(GetParam(), json, "main");
        if (root == nullptr) return nullptr;
        // Actions run only on widgets that are on the stage.
        root->onEnter();
        return dynamic_cast<ui::Widget*>(root->getChildByName("img"));
    }
    // Has to match the name that readMain gives to read, with the extension of the form, since the
    // manager finds animations by it.
    const char* key() const { return GetParam() == GuiForm::Json ? "main.json" : "main.csb"; }
    // Moves time by exactly dt, so the results do not depend on the real clock.
    static void step(float dt) { Director::getInstance()->getScheduler()->update(dt); }

    // The tree of the latest readMain. The fixture holds no reference to it, so the pointer is
    // stale once the autorelease pool has been emptied.
    ui::Widget* root = nullptr;
};
INSTANTIATE_TEST_SUITE_P(Forms, UiActionTest, ::testing::Values(GuiForm::Json, GuiForm::Csb), guiFormTestName);

TEST(UiActionFrameTest, EasingTable) {
    struct Case {
        int type;
        std::vector<float> parameters;
        const char* kind;  // "same" when the action comes back unwrapped
    } cases[] = {
        {10, {}, "quartIn"}, {11, {}, "quartOut"}, {12, {}, "quartInOut"}, {0, {}, "same"}, {31, {}, "same"},
        // A curve needs its four values: with fewer the easing is linear.
        {-2, {}, "same"},    {-1, {0.1f, 0.2f}, "same"}, {-1, {}, "same"}, {-1, {0, 0.3f, 0.6f}, "same"},
        {-1, {0, 0.3f, 0.6f, 1}, "bezier"}, {-1, {0, 0.3f, 0.6f, 1, 5}, "bezier"},
    };
    // The last row has five values for a curve that needs four; the extra one does not stop the
    // curve from being used.
    for (const Case& c : cases) {
        editor::ActionMoveFrame frame;
        frame.setEasingType(c.type);
        frame.setEasingParameter(c.parameters);
        ActionInterval* move = MoveTo::create(1, Vec2(1, 1));
        ActionInterval* eased = frame.getEasingAction(move);
        const std::string kind = c.kind;
        if (kind == "same") EXPECT_EQ(eased, move) << c.type;
        if (kind == "quartIn") EXPECT_NE(dynamic_cast<EaseQuarticActionIn*>(eased), nullptr);
        if (kind == "quartOut") EXPECT_NE(dynamic_cast<EaseQuarticActionOut*>(eased), nullptr);
        if (kind == "quartInOut") EXPECT_NE(dynamic_cast<EaseQuarticActionInOut*>(eased), nullptr);
        if (kind == "bezier") EXPECT_NE(dynamic_cast<EaseBezierAction*>(eased), nullptr);
    }
    editor::ActionMoveFrame frame;
    EXPECT_EQ(frame.getEasingAction(nullptr), nullptr);
    editor::ActionFadeFrame fade;
    fade.setOpacity(300);
    // The frame keeps the opacity as given and does not cut it to a byte.
    EXPECT_EQ(fade.getOpacity(), 300);
    // The moves are autoreleased, and this test has no fixture to clear them away, so it empties
    // the pool itself.
    PoolManager::getInstance()->getCurrentPool()->clear();
}

TEST_P(UiActionTest, AMoveOfTenFramesLastsOneSecondAndJumpsByTime) {
    // `x` is the position half way from 0 to 100. Linear gives 50, quartic in 100 * 0.5^4 = 6.25,
    // and quartic out 100 * (1 - 0.5^4) = 93.75.
    struct Case {
        int easing;
        float x;
    } cases[] = {{0, 50}, {10, 6.25f}, {11, 93.75f}, {-1, 50}};  // -1 without parameters: linear
    for (const Case& c : cases) {
        // All rows use the same file name. Without this the second row would get the first row's
        // animation, with its easing and its image.
        ActionManagerEx::destroyInstance();
        // The easing is put on the second key: the key that a move leads to decides how the move
        // runs.
        ui::Widget* image = readMain(animatedFile(animation("go", moveKey(0, 0) + "," + moveKey(10, 100, c.easing))));
        ASSERT_NE(image, nullptr);
        ActionObject* action = ActionManagerEx::getInstance()->getActionByName(key(), "go");
        ASSERT_NE(action, nullptr);
        EXPECT_FLOAT_EQ(action->getTotalTime(), 1.0f);
        ASSERT_EQ(action->getActionNodeList().size(), 1);
        editor::ActionNode* node = action->getActionNodeList().at(0);
        EXPECT_EQ(node->getActionNode(), image);
        Spawn* spawn = node->refreshActionProperty();
        ASSERT_NE(spawn, nullptr);
        EXPECT_FLOAT_EQ(spawn->getDuration(), 1.0f);
        action->updateToFrameByTime(0.5f);
        EXPECT_NEAR(image->getPosition().x, c.x, 1e-3) << c.easing;
        EXPECT_FLOAT_EQ(image->getPosition().y, 0);
        EXPECT_FLOAT_EQ(action->getCurrentTime(), 0.5f);
    }
}

TEST_P(UiActionTest, AnimationsAreFoundUnderTheFileNameWithoutFolders) {
    ASSERT_NE(readMain(animatedFile(animation("go", moveKey(0, 0) + "," + moveKey(10, 100)))), nullptr);
    ActionManagerEx* actions = ActionManagerEx::getInstance();
    EXPECT_NE(actions->getActionByName(key(), "go"), nullptr);
    // The name is not shortened on lookup, so a caller has to pass the bare file name; with the
    // folder in front nothing is found.
    EXPECT_EQ(actions->getActionByName((std::string("ui/") + key()).c_str(), "go"), nullptr);
    EXPECT_EQ(actions->getActionByName(key(), "Go"), nullptr);
    EXPECT_EQ(actions->playActionByName(key(), "missing"), nullptr);
    // Empties the list of animations, but the manager itself can still be asked.
    actions->releaseActions();
    EXPECT_EQ(actions->getActionByName(key(), "go"), nullptr);
}

TEST_P(UiActionTest, PlayingRunsToTheEndAndLoopsCallBackEveryRun) {
    ui::Widget* image = readMain(animatedFile(animation("go", moveKey(0, 0) + "," + moveKey(10, 100))));
    ASSERT_NE(image, nullptr);
    int calls = 0;
    // The lambda refers to the local `calls`, which therefore has to outlive every run that may
    // call back.
    CallFunc* done = CallFunc::create([&calls] { ++calls; });
    ActionObject* action = ActionManagerEx::getInstance()->playActionByName(key(), "go", done);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(image->getPosition(), Vec2(0, 0));
    // The move lasts ten ticks of 0.1 s. The first tick only starts the clock, and one more leaves
    // room for rounding in the summed steps.
    for (int i = 0; i < 12; ++i) step(0.1f);
    EXPECT_NEAR(image->getPosition().x, 100, 1e-3);
    EXPECT_EQ(calls, 1);
    for (int i = 0; i < 12; ++i) step(0.1f);
    EXPECT_EQ(calls, 1) << "a run without loop calls back once";

    action->setLoop(true);
    action->play();  // keeps the callback
    // 36 ticks are 3.6 s, enough for three runs of 1 s with some ticks lost at each start.
    for (int i = 0; i < 36; ++i) step(0.1f);
    EXPECT_GE(calls, 3);
    action->stop();
    // The count is taken after stop; the 24 ticks that follow would fit two more runs if the loop
    // were still alive.
    const int stopped = calls;
    for (int i = 0; i < 24; ++i) step(0.1f);
    EXPECT_EQ(calls, stopped);
}

TEST_P(UiActionTest, ReplacedCallbacksAreReleased) {
    ASSERT_NE(readMain(animatedFile(animation("go", moveKey(0, 0) + "," + moveKey(10, 100)))), nullptr);
    ActionObject* action = ActionManagerEx::getInstance()->getActionByName(key(), "go");
    ASSERT_NE(action, nullptr);
    CallFunc* first = CallFunc::create([] {});
    // Our own reference keeps the object alive, so its count can still be read after the animation
    // has let go of it.
    first->retain();
    action->play(first);
    EXPECT_EQ(first->getReferenceCount(), 3u);  // ours, the pool's, the animation's
    // Replacing the callback gives back the animation's reference. The pool has not been emptied
    // yet, so ours and the pool's remain.
    action->play(CallFunc::create([] {}));
    EXPECT_EQ(first->getReferenceCount(), 2u);
    action->play(nullptr);
    first->release();
}

TEST_P(UiActionTest, RebuildingWhileRunningAndDestroyedWidgetsAreSafe) {
    ui::Widget* image = readMain(animatedFile(animation("go", moveKey(0, 0) + "," + moveKey(10, 100))));
    ASSERT_NE(image, nullptr);
    ActionObject* action = ActionManagerEx::getInstance()->getActionByName(key(), "go");
    ASSERT_NE(action, nullptr);
    action->play();
    step(0.1f);
    // Rebuilt while the sequence runs: each held action released once (the sanitizer
    // build reports a double release or a leak).
    action->setUnitTime(0.2f);
    // Goes back to the file's unit time, so the sequence is rebuilt twice in the middle of a run.
    action->setUnitTime(0.1f);
    step(0.1f);
    action->play();
    // The widgets go; the animation stays registered and must not touch them.
    root->onExit();
    root->cleanup();
    step(0.1f);
    // Nothing else holds the tree, so emptying the pool destroys it. `image` is stale from here on
    // and must not be used.
    PoolManager::getInstance()->getCurrentPool()->clear();
    root = nullptr;
    // The node belongs to the registered animation and outlives the widget; its link to the widget
    // has to read as null by now.
    editor::ActionNode* node = action->getActionNodeList().at(0);
    EXPECT_EQ(node->getActionNode(), nullptr);
    EXPECT_TRUE(node->isActionDoneOnce());
    int calls = 0;
    action->play(CallFunc::create([&calls] { ++calls; }));
    // A jump has to cope with the missing widget as well, not just normal play.
    action->updateToFrameByTime(0.5f);
    // A timer's first tick only starts its clock.
    step(0.1f);
    step(0.1f);
    EXPECT_EQ(calls, 1) << "a node without a widget is done at once";
}

TEST_P(UiActionTest, RereadingAFileKeepsItsFirstAnimations) {
    ui::Widget* first = readMain(animatedFile(animation("go", moveKey(0, 0) + "," + moveKey(10, 100))));
    ASSERT_NE(first, nullptr);
    ActionObject* action = ActionManagerEx::getInstance()->getActionByName(key(), "go");
    // The manager is not destroyed in between. The second read builds a new tree, but the name is
    // already taken, so the registered animation goes on driving the first image and the new one
    // is not animated.
    ui::Widget* second = readMain(animatedFile(animation("go", moveKey(0, 0) + "," + moveKey(10, 100))));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(ActionManagerEx::getInstance()->getActionByName(key(), "go"), action);
    EXPECT_EQ(action->getActionNodeList().at(0)->getActionNode(), first);
}

TEST_P(UiActionTest, UnitTimeAndLoopDefaultsByForm) {
    // JSON without "unittime" reads 0; packed keeps 0.1. An absent name is the empty text.
    ASSERT_NE(readMain(animatedFile(animation("a", moveKey(0, 0) + "," + moveKey(10, 100), "") + "," +
                                    "{\"loop\":true,\"unittime\":0.5}")),
              nullptr);
    ActionObject* a = ActionManagerEx::getInstance()->getActionByName(key(), "a");
    ASSERT_NE(a, nullptr);
    EXPECT_FLOAT_EQ(a->getUnitTime(), GetParam() == GuiForm::Json ? 0.0f : 0.1f);
    EXPECT_FALSE(a->getLoop());
    // The second entry has neither a name nor a node list. It is registered all the same, and its
    // other settings are read.
    ActionObject* unnamed = ActionManagerEx::getInstance()->getActionByName(key(), "");
    ASSERT_NE(unnamed, nullptr);
    EXPECT_TRUE(unnamed->getLoop());
    EXPECT_FLOAT_EQ(unnamed->getUnitTime(), 0.5f);
    // "loop" is a setting and does not start the animation.
    EXPECT_FALSE(unnamed->isPlaying());
}

TEST_P(UiActionTest, EveryTrackKindReachesTheWidget) {
    // One keyframe entry can feed all the tracks at once: position, scale, rotation, opacity and
    // colour. At the default 0.1 s for each frame, frame 4 is reached at 0.4 s.
    const std::string keys =
        "{\"frameid\":0,\"positionx\":0,\"positiony\":0,\"scalex\":1,\"scaley\":1,\"rotation\":0,\"opacity\":255,"
        "\"colorb\":255,\"colorg\":255,\"colorr\":255},"
        "{\"frameid\":4,\"positionx\":8,\"positiony\":4,\"scalex\":2,\"scaley\":3,\"rotation\":90,\"opacity\":55,"
        "\"colorb\":30,\"colorg\":20,\"colorr\":10}";
    ui::Widget* image = readMain(animatedFile(animation("all", keys)));
    ASSERT_NE(image, nullptr);
    ActionObject* action = ActionManagerEx::getInstance()->getActionByName(key(), "all");
    ASSERT_NE(action, nullptr);
    action->updateToFrameByTime(0.4f);
    EXPECT_EQ(image->getPosition(), Vec2(8, 4));
    EXPECT_FLOAT_EQ(image->getScaleX(), 2);
    EXPECT_FLOAT_EQ(image->getScaleY(), 3);
    EXPECT_FLOAT_EQ(image->getRotation(), 90);
    EXPECT_EQ(image->getOpacity(), 55);
    // The file lists blue first, while Color3B takes red, green, blue: hence 10, 20, 30.
    EXPECT_EQ(image->getColor(), Color3B(10, 20, 30));
    // Jumps backwards, to the middle between the keys: the rotation is half of 90, and the scale
    // is half way from 1 to 2.
    action->updateToFrameByTime(0.2f);
    EXPECT_FLOAT_EQ(image->getRotation(), 45);
    EXPECT_NEAR(image->getScaleX(), 1.5f, 1e-4);
}

TEST_P(UiActionTest, AFileWithoutAnimationsAndOddAnimationsReadSafely) {
    // JSON registers an empty list for a file without "animation"; packed registers none.
    ASSERT_NE(read(GetParam(), guiFile(guiNode("Panel", "\"width\":4,\"height\":4")), "plain"), nullptr);
    // Seen from here both cases look alike: an empty list and no list each give null, so the check
    // needs no branch for the form.
    EXPECT_EQ(ActionManagerEx::getInstance()->getActionByName(GetParam() == GuiForm::Json ? "plain.json" : "plain.csb", ""),
              nullptr);
    // The first entry names an action tag that no widget has, the second has a text where the node
    // list belongs. The third has two keys on frame 5, a curve with a single value and a key
    // before frame 0.
    const char* odd[] = {
        "{\"name\":\"x\",\"actionnodelist\":[{\"ActionTag\":99,\"actionframelist\":[{\"frameid\":3,\"positionx\":1}]}]}",
        "{\"name\":\"y\",\"actionnodelist\":\"none\"}",
        "{\"name\":\"z\",\"unittime\":0.1,\"actionnodelist\":[{\"ActionTag\":7,\"actionframelist\":[{\"frameid\":5,"
        "\"tweenType\":-1,\"tweenParameter\":[0.5],\"positionx\":1,\"positiony\":1},{\"frameid\":5,\"positionx\":2,"
        "\"positiony\":2},{\"frameid\":-3,\"opacity\":9}]}]}",
    };
    int n = 0;
    for (const char* a : odd) {
        ActionManagerEx::destroyInstance();
        ASSERT_NE(readMain(animatedFile(a)), nullptr) << a;
        // Gives "x", "y" and "z" in turn, so the entries above have to keep the order of their
        // names.
        const std::string name(1, char('x' + n++));
        ActionObject* action = ActionManagerEx::getInstance()->getActionByName(key(), name.c_str());
        ASSERT_NE(action, nullptr) << a;
        // No values are compared from here on: the test passes when playing, jumping, ticking and
        // stopping all get through.
        action->play();
        action->updateToFrameByTime(0.3f);
        for (int i = 0; i < 5; ++i) step(0.1f);
        action->stop();
    }
}

}  // namespace
}  // namespace stage::test
