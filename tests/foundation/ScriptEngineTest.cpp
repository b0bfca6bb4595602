/*
 * Checks who owns a script engine, when handler entries give up their handlers, and how node
 * events reach the engine. A fake engine records what it is sent; once handed to the
 * ScriptEngineManager singleton it belongs to the manager, so tests keep a plain pointer just to
 * read its records. The singleton and the current autorelease pool are shared between tests, so
 * the fixture resets both after each one.
 */
#include "stage/foundation/AutoreleasePool.h"
#include "stage/foundation/ScriptEngine.h"

#include <gtest/gtest.h>

#include <vector>

namespace stage {
namespace {

class FakeEngine : public ScriptEngineProtocol {
public:
    // The flag must outlive the engine, because the destructor writes through it.
    explicit FakeEngine(bool* deleted = nullptr) : _deleted(deleted) {}
    ~FakeEngine() override { if (_deleted) *_deleted = true; }
    int getScriptType() override { return kScriptTypeJavascript; }
    void removeScriptHandler(int handler) override { handlers.push_back(handler); }
    int sendEvent(ScriptEvent* evt) override {
        events.push_back(evt->type);
        // A node event's value points to an int action, copied here so that nothing refers to the
        // event after the call.
        if (evt->type == kNodeEvent) actions.push_back(*static_cast<int*>(static_cast<BasicScriptData*>(evt->data)->value));
        return sendResult;
    }
    void setCalledFromScript(bool v) override { calledFromScript = v; }
    bool isCalledFromScript() override { return calledFromScript; }

    std::vector<int> handlers, events, actions;
    bool calledFromScript = false;
    int sendResult = 1;

private:
    bool* _deleted;
};

class ScriptEngineTest : public ::testing::Test {
protected:
    // The pool goes first: entries destroyed by the clear may report their handlers, and the
    // engine must still exist then.
    void TearDown() override {
        PoolManager::getInstance()->getCurrentPool()->clear();
        ScriptEngineManager::destroyInstance();
    }
};

TEST_F(ScriptEngineTest, SettingTheSameEngineKeepsItAndAnotherReplacesIt) {
    bool firstDeleted = false, secondDeleted = false;
    auto* first = new FakeEngine(&firstDeleted);
    auto* manager = ScriptEngineManager::getInstance();
    manager->setScriptEngine(first);
    manager->setScriptEngine(first);
    EXPECT_FALSE(firstDeleted);
    manager->setScriptEngine(new FakeEngine(&secondDeleted));
    EXPECT_TRUE(firstDeleted);
    // Destroyed inside the test, not left to TearDown, since the engine writes to the local
    // secondDeleted.
    ScriptEngineManager::destroyInstance();
    EXPECT_TRUE(secondDeleted);
    ScriptEngineManager::destroyInstance();  // no manager: nothing happens
}

TEST_F(ScriptEngineTest, EntryIdsAreConsecutive) {
    auto* a = ScriptHandlerEntry::create(0);
    auto* b = ScriptHandlerEntry::create(0);
    EXPECT_GT(a->getEntryId(), 0);
    EXPECT_EQ(b->getEntryId(), a->getEntryId() + 1);
}

TEST_F(ScriptEngineTest, DestroyingAnEntryReleasesOnlyANonZeroHandler) {
    auto* engine = new FakeEngine();
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    ScriptHandlerEntry::create(0);
    ScriptHandlerEntry::create(42);
    // Entries live until the pool is cleared, so this is the step that reports handler 42.
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(engine->handlers, std::vector<int>{42});
}

TEST_F(ScriptEngineTest, NodeEventHelpers) {
    auto* engine = new FakeEngine();
    ScriptEngineManager::getInstance()->setScriptEngine(engine);

    ScriptEngineManager::sendNodeEventToLua(nullptr, kNodeOnExit);
    EXPECT_EQ(engine->actions, std::vector<int>{kNodeOnExit});

    // A set flag makes this helper clear it, send nothing and return false, so the next call goes
    // through.
    engine->calledFromScript = true;
    EXPECT_FALSE(ScriptEngineManager::sendNodeEventToJS(nullptr, kNodeOnEnter));
    EXPECT_FALSE(engine->calledFromScript);
    EXPECT_EQ(engine->actions.size(), 1u);

    EXPECT_TRUE(ScriptEngineManager::sendNodeEventToJS(nullptr, kNodeOnEnter));
    engine->sendResult = 0;
    EXPECT_FALSE(ScriptEngineManager::sendNodeEventToJS(nullptr, kNodeOnEnter));

    engine->sendResult = 1;
    engine->calledFromScript = true;
    EXPECT_FALSE(ScriptEngineManager::sendNodeEventToJSExtended(nullptr, kNodeOnCleanup));
    // The extended helper leaves the flag set, so the test has to reset it by hand.
    EXPECT_TRUE(engine->calledFromScript);
    engine->calledFromScript = false;
    EXPECT_TRUE(ScriptEngineManager::sendNodeEventToJSExtended(nullptr, kNodeOnCleanup));
}

TEST(CommonScriptDataTest, NamesAreCutToTheirArrays) {
    std::string longName(100, 'x');
    CommonScriptData data(3, longName.c_str(), nullptr, nullptr);
    EXPECT_EQ(std::string(data.eventName), std::string(63, 'x'));
    EXPECT_EQ(std::string(data.eventSourceClassName), "");
}

}  // namespace
}  // namespace stage
