/*
 * Checks the order in which a tree of nodes is told that it enters, finishes its transition,
 * starts to leave, exits and is cleaned up. Callbacks and script events write to one shared log,
 * so their order relative to each other can be compared, and tests empty it between steps to see
 * one operation at a time. The harder cases change the tree from inside a callback, while a walk
 * over the children is under way. The last two tests cover nodes made without a script engine and
 * an engine that can stop an operation.
 */
#include "NodeTestSupport.h"

#include <functional>
#include <string>
#include <vector>

namespace stage {
namespace {

using test::Log;
using test::NodeTest;
using test::RecordingScriptEngine;

// Life-cycle logs: each node's callbacks write "<name>>" + the operation (called first in
// the operation), and a recording Lua engine writes "<name>:" + the operation (sent last).
class NodeLifeCycleTest : public NodeTest {
protected:
    void SetUp() override {
        NodeTest::SetUp();
        // Set before any node is made, because a node takes its script type when it is created and
        // keeps it.
        ScriptEngineManager::getInstance()->setScriptEngine(new RecordingScriptEngine(&log, kScriptTypeLua));
    }

    // Makes a node with all four callbacks logging. They hold it as a plain pointer, so they add
    // no reference that would keep it alive.
    Node* node(const std::string& name) {
        Node* n = make(name);
        n->setOnEnterCallback([this, n] { log.push_back(n->getName() + ">enter"); });
        n->setOnExitCallback([this, n] { log.push_back(n->getName() + ">exit"); });
        n->setonEnterTransitionDidFinishCallback(
            [this, n] { log.push_back(n->getName() + ">enterTransitionFinish"); });
        n->setonExitTransitionDidStartCallback([this, n] { log.push_back(n->getName() + ">exitTransitionStart"); });
        return n;
    }

    // Hands over the log and leaves it empty, so the next expectation covers just what happens
    // from here on.
    Log take() {
        Log out;
        out.swap(log);
        return out;
    }

    Log log;
};

TEST_F(NodeLifeCycleTest, OrderOfTheFiveCalls) {
    Node* root = node("r");
    Node* a = node("a");
    root->addChild(a);
    a->addChild(node("a1"));
    root->addChild(node("b"));
    take();

    struct Step {
        const char* name;
        std::function<void()> run;
        Log expected;
    };
    // The steps run in turn on one tree and are not independent: the exit, for instance, needs the
    // running state that the enter left. In the first four, callbacks are logged on the way down
    // and script events on the way back up, so a's event follows a1's, and r's comes last.
    const Step steps[] = {
        {"enter", [&] { root->onEnter(); },
         {"r>enter", "a>enter", "a1>enter", "a1:enter", "a:enter", "b>enter", "b:enter", "r:enter"}},
        {"transition finish", [&] { root->onEnterTransitionDidFinish(); },
         {"r>enterTransitionFinish", "a>enterTransitionFinish", "a1>enterTransitionFinish",
          "a1:enterTransitionFinish", "a:enterTransitionFinish", "b>enterTransitionFinish",
          "b:enterTransitionFinish", "r:enterTransitionFinish"}},
        {"exit transition start", [&] { root->onExitTransitionDidStart(); },
         {"r>exitTransitionStart", "a>exitTransitionStart", "a1>exitTransitionStart", "a1:exitTransitionStart",
          "a:exitTransitionStart", "b>exitTransitionStart", "b:exitTransitionStart", "r:exitTransitionStart"}},
        {"exit", [&] { root->onExit(); },
         {"r>exit", "a>exit", "a1>exit", "a1:exit", "a:exit", "b>exit", "b:exit", "r:exit"}},
        // The node's own event goes before its children's.
        {"cleanup", [&] { root->cleanup(); }, {"r:cleanup", "a:cleanup", "a1:cleanup", "b:cleanup"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.run();
        EXPECT_EQ(take(), step.expected);
    }
}

TEST_F(NodeLifeCycleTest, RunningFlagAndTransitionState) {
    Node* root = node("r");
    Node* child = node("c");
    root->addChild(child);
    EXPECT_FALSE(child->isRunning());
    // Entering the root alone must set the flag on the whole tree.
    root->onEnter();
    EXPECT_TRUE(root->isRunning());
    EXPECT_TRUE(child->isRunning());
    root->onExit();
    EXPECT_FALSE(root->isRunning());
    EXPECT_FALSE(child->isRunning());
}

TEST_F(NodeLifeCycleTest, ChildAddedToARunningParent) {
    Node* root = node("r");
    root->onEnter();
    take();

    // Transition not finished yet: enter only.
    root->addChild(node("early"));
    EXPECT_EQ(take(), (Log{"early>enter", "early:enter"}));
    // The early child gets its finish here, as part of the parent's walk.
    root->onEnterTransitionDidFinish();
    EXPECT_EQ(take(), (Log{"r>enterTransitionFinish", "early>enterTransitionFinish", "early:enterTransitionFinish",
                           "r:enterTransitionFinish"}));

    // Transition finished: both at once.
    root->addChild(node("late"));
    EXPECT_EQ(take(), (Log{"late>enter", "late:enter", "late>enterTransitionFinish", "late:enterTransitionFinish"}));

    // A stopped parent: nothing.
    Node* stopped = node("s");
    stopped->addChild(node("x"));
    EXPECT_TRUE(take().empty());
}

TEST_F(NodeLifeCycleTest, RemovingFromARunningParentExitsThenCleansUp) {
    Node* root = node("r");
    Node* child = node("c");
    root->addChild(child);
    root->onEnter();
    take();
    root->removeChild(child, true);
    // Cleanup has no callback, so it shows up as a script event alone.
    EXPECT_EQ(take(), (Log{"c>exitTransitionStart", "c:exitTransitionStart", "c>exit", "c:exit", "c:cleanup"}));

    Node* kept = node("k");
    root->addChild(kept);
    take();
    // Without cleanup the leaving calls stay the same and just the last entry is missing.
    root->removeChild(kept, false);
    EXPECT_EQ(take(), (Log{"k>exitTransitionStart", "k:exitTransitionStart", "k>exit", "k:exit"}));
}

TEST_F(NodeLifeCycleTest, RemoveAllChildrenOfARunningParent) {
    Node* root = node("r");
    root->addChild(node("a"));
    root->addChild(node("b"));
    root->onEnter();
    take();
    root->removeAllChildrenWithCleanup(true);
    // Each child goes through all its steps before the next one starts.
    EXPECT_EQ(take(), (Log{"a>exitTransitionStart", "a:exitTransitionStart", "a>exit", "a:exit", "a:cleanup",
                           "b>exitTransitionStart", "b:exitTransitionStart", "b>exit", "b:exit", "b:cleanup"}));
    EXPECT_EQ(root->getChildrenCount(), 0);
}

TEST_F(NodeLifeCycleTest, ChildAddedFromInsideOnEnterEntersOnceAndFinishesOnce) {
    Node* root = node("r");
    Node* a = node("a");
    root->addChild(a);
    Node* extra = node("extra");
    // Nothing else is sure to hold the node until the callback adds it, so the test keeps a
    // reference of its own.
    extra->retain();
    a->setOnEnterCallback([&] {
        log.push_back("a>enter");
        if (!extra->getParent()) root->addChild(extra);
    });
    take();
    root->onEnter();
    // The extra node enters after a's event, not inside a's callback. So addChild did not enter it
    // on the spot; the walk over root's children reached it later, and once.
    EXPECT_EQ(take(), (Log{"r>enter", "a>enter", "a:enter", "extra>enter", "extra:enter", "r:enter"}));
    root->onEnterTransitionDidFinish();
    EXPECT_EQ(take(), (Log{"r>enterTransitionFinish", "a>enterTransitionFinish", "a:enterTransitionFinish",
                           "extra>enterTransitionFinish", "extra:enterTransitionFinish", "r:enterTransitionFinish"}));
    extra->release();
}

TEST_F(NodeLifeCycleTest, ChildAddedDuringTransitionFinishIsNotFinishedTwice) {
    Node* root = node("r");
    Node* a = node("a");
    root->addChild(a);
    root->onEnter();
    Node* extra = node("extra");
    extra->retain();
    // Replaces the logging callback, which is why the expected log has no such line for a.
    a->setonEnterTransitionDidFinishCallback([&] { root->addChild(extra); });
    take();
    root->onEnterTransitionDidFinish();
    // Now root is already running and past its transition, so addChild enters and finishes the
    // extra node at once, before a's own event. The walk still under way must then pass over it.
    EXPECT_EQ(take(), (Log{"r>enterTransitionFinish", "extra>enter", "extra:enter", "extra>enterTransitionFinish",
                           "extra:enterTransitionFinish", "a:enterTransitionFinish", "r:enterTransitionFinish"}));
    extra->release();
}

TEST_F(NodeLifeCycleTest, ChildRemovingItselfOnEnterDoesNotSkipItsSiblings) {
    Node* root = node("r");
    Node* a = node("a");
    root->addChild(a);
    root->addChild(node("b"));
    root->addChild(node("c"));
    a->setOnEnterCallback([&] {
        log.push_back("a>enter");
        // At this point a is inside its own enter: it is cleaned up without an exit, and the rest
        // of its enter still runs, so a:enter follows a:cleanup.
        a->removeFromParent();
    });
    take();
    root->onEnter();
    // With a gone, b moves from index 1 to 0. A walk by index over the live list would go on at 1
    // and land on c, leaving b out.
    EXPECT_EQ(take(), (Log{"r>enter", "a>enter", "a:cleanup", "a:enter", "b>enter", "b:enter", "c>enter", "c:enter",
                           "r:enter"}));
    EXPECT_EQ(root->getChildrenCount(), 2);
}

TEST_F(NodeLifeCycleTest, ChildRemovingASiblingOnExit) {
    Node* root = node("r");
    Node* a = node("a");
    Node* b = node("b");
    root->addChild(a);
    root->addChild(b);
    root->addChild(node("c"));
    root->onEnter();
    a->setOnExitCallback([&] {
        log.push_back("a>exit");
        // A sibling that the walk has yet to reach is taken away; c must still get its exit.
        root->removeChild(b);
    });
    take();
    root->onExit();
    // b leaves while the parent no longer runs: it is cleaned up and not walked.
    EXPECT_EQ(take(), (Log{"r>exit", "a>exit", "b:cleanup", "a:exit", "c>exit", "c:exit", "r:exit"}));
}

TEST_F(NodeLifeCycleTest, RemoveAllChildrenFromInsideAChildsExit) {
    Node* root = node("r");
    Node* a = node("a");
    root->addChild(a);
    root->addChild(node("b"));
    root->onEnter();
    // Removing all children may make a exit again, which calls this same callback; the flag stops
    // it from starting another removal.
    bool once = false;
    a->setOnExitCallback([&] {
        if (once) return;
        once = true;
        root->removeAllChildrenWithCleanup(false);
    });
    take();
    // By the time a's exit returns, the nested call has emptied the list, so the outer removal
    // must cope with a child that is already gone.
    root->removeChild(a);
    EXPECT_EQ(root->getChildrenCount(), 0);
    EXPECT_EQ(a->getParent(), nullptr);
}

TEST_F(NodeLifeCycleTest, ChildAddedDuringRemoveAllChildrenStays) {
    Node* root = node("r");
    Node* a = node("a");
    root->addChild(a);
    root->onEnter();
    Node* extra = node("extra");
    // Runs in the middle of the removal, which may take out just the children that were there when
    // it began.
    a->setOnExitCallback([&] { root->addChild(extra); });
    root->removeAllChildren();
    ASSERT_EQ(root->getChildrenCount(), 1);
    EXPECT_EQ(root->getChildren().at(0), extra);
    EXPECT_EQ(extra->getParent(), root);
    EXPECT_EQ(a->getParent(), nullptr);
}

TEST_F(NodeLifeCycleTest, NodesMadeBeforeTheEngineSendNothing) {
    // Takes away the engine from SetUp, so that the next node is made with no script type.
    ScriptEngineManager::getInstance()->removeScriptEngine();
    Node* before = make("before");
    ScriptEngineManager::getInstance()->setScriptEngine(new RecordingScriptEngine(&log, kScriptTypeLua));
    // The new engine does not change a node that already exists.
    EXPECT_EQ(before->getScriptType(), kScriptTypeNone);
    before->onEnter();
    before->onExit();
    before->cleanup();
    EXPECT_TRUE(take().empty());
    EXPECT_EQ(make("after")->getScriptType(), kScriptTypeLua);
}

// A script engine of another language: its node events come first and may end the
// operation; cleanup reaches it through sendEvent.
class HandlingEngine : public ScriptEngineProtocol {
public:
    explicit HandlingEngine(Log* log) : _log(log) {}
    int getScriptType() override { return kScriptTypeJavascript; }
    // Returning 1 tells the node that the script has handled the operation. Events that are not
    // node events are left unhandled and unlogged.
    int sendEvent(ScriptEvent* evt) override {
        if (evt->type != kNodeEvent) return 0;
        auto* data = static_cast<BasicScriptData*>(evt->data);
        _log->push_back("js:" + std::to_string(*static_cast<int*>(data->value)));
        return handle ? 1 : 0;
    }
    // Public, so that the test can switch the answer between two operations.
    bool handle = false;

private:
    Log* _log;
};

TEST_F(NodeLifeCycleTest, AnotherScriptLanguageComesFirstAndMayTakeOver) {
    // Takes the place of the Lua engine before the nodes are made, so they belong to this
    // language.
    auto* engine = new HandlingEngine(&log);
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    Node* root = node("r");
    Node* child = node("c");
    root->addChild(child);
    take();

    root->onEnter();
    // Each event comes right after the node's callback and before its children, where the Lua
    // engine's came last.
    EXPECT_EQ(take(), (Log{"r>enter", "js:0", "c>enter", "js:0"}));
    EXPECT_TRUE(root->isRunning());

    engine->handle = true;
    root->onExit();
    // The engine's 1 ends the exit at once: the child hears nothing, and the running flag is not
    // cleared.
    EXPECT_EQ(take(), (Log{"r>exit", "js:1"}));
    EXPECT_TRUE(root->isRunning());  // the script took the exit over
    root->cleanup();
    // The engine still answers 1, but for cleanup that does not stop the walk, so root and child
    // are both logged.
    EXPECT_EQ(take(), (Log{"js:4", "js:4"}));
}

}  // namespace
}  // namespace stage
