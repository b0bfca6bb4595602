/*
 * Checks how a ComponentContainer holds, updates and lets go of its components, and which events a
 * component sends to a script engine. Recorder components write their calls to a log shared
 * through the fixture, while a fake owner counts references and unschedule calls through the
 * installed owner hooks. The later tests register an engine that records the events it is sent.
 * The hooks, the autorelease pool and the engine manager are shared state, so the fixture resets
 * them after each test.
 */
#include "stage/foundation/AutoreleasePool.h"
#include "stage/foundation/Component.h"
#include "stage/foundation/ComponentContainer.h"
#include "stage/foundation/ScriptEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace stage {
namespace {

// Stands in for the owner node: only its address reaches the container, and the owner
// hooks cast it back.
class FakeOwner : public Ref {
public:
    FakeOwner() = default;
    int unscheduled = 0;
    // The owner's reference count as seen from inside an update, stored here so that the test can
    // check it once the visit is over.
    unsigned int countDuringVisit = 0;
};

// The two casts only undo each other. A Node pointer made here must never be used as a real Node,
// since a FakeOwner lies behind it.
FakeOwner* asFake(Node* node) { return reinterpret_cast<FakeOwner*>(node); }
Node* asNode(FakeOwner* owner) { return reinterpret_cast<Node*>(owner); }

class Recorder : public Component {
public:
    // The recorder is autoreleased, so the caller owns no reference: until the pool is cleared the
    // pool keeps it alive, and after that only a container or an explicit retain does.
    static Recorder* make(const std::string& name, std::vector<std::string>* log) {
        auto* r = new Recorder();
        r->init();
        r->setName(name);
        r->_log = log;
        r->autorelease();
        return r;
    }
    void onEnter() override { _log->push_back(getName() + ".enter"); }
    void onExit() override { _log->push_back(getName() + ".exit"); }
    void update(float) override {
        // Logged before the callback runs, so the update is on record even when the callback
        // removes components.
        _log->push_back(getName() + ".update");
        if (onUpdate) onUpdate();
    }
    std::function<void()> onUpdate;

private:
    // Not owned. The log must outlive the recorder, because leaving a container writes to it.
    std::vector<std::string>* _log = nullptr;
};

class ComponentTest : public ::testing::Test {
protected:
    // The member initialisers have already built the container when this runs, so the hooks are in
    // place for what the tests do with it but not for its constructor.
    void SetUp() override {
        ComponentContainer::OwnerHooks hooks;
        hooks.retain = [](Node* n) { asFake(n)->retain(); };
        hooks.release = [](Node* n) { asFake(n)->release(); };
        hooks.unscheduleUpdate = [](Node* n) { asFake(n)->unscheduled++; };
        ComponentContainer::setOwnerHooks(hooks);
    }
    // The container goes first, while its owner is alive and the hooks still work. Clearing the
    // pool then drops the test's autoreleased components while the log they point to still exists.
    void TearDown() override {
        delete container;
        owner->release();
        ComponentContainer::setOwnerHooks({});
        PoolManager::getInstance()->getCurrentPool()->clear();
        ScriptEngineManager::destroyInstance();
    }

    // Must stay declared before the container, whose initialiser reads this pointer; members are
    // initialised in order of declaration.
    FakeOwner* owner = new FakeOwner();
    ComponentContainer* container = new ComponentContainer(asNode(owner));
    std::vector<std::string> log;
};

TEST_F(ComponentTest, NewComponentDefaults) {
    Component* c = Component::create();
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->isEnabled());
    EXPECT_EQ(c->getOwner(), nullptr);
    EXPECT_EQ(c->getName(), "");
    EXPECT_EQ(c->getScriptType(), kScriptTypeNone);
    EXPECT_TRUE(c->serialize(nullptr));
    c->setEnabled(false);
    EXPECT_FALSE(c->isEnabled());
    // Without a script engine these do nothing.
    c->onEnter();
    c->update(0.1f);
    c->onExit();
}

TEST_F(ComponentTest, AddGetAndRemove) {
    Recorder* a = Recorder::make("a", &log);
    const unsigned int before = a->getReferenceCount();
    EXPECT_TRUE(container->isEmpty());
    EXPECT_EQ(container->get("a"), nullptr);

    EXPECT_TRUE(container->add(a));
    EXPECT_EQ(container->get("a"), a);
    EXPECT_EQ(a->getOwner(), asNode(owner));
    // The container takes one reference of its own and gives it back on removal. The pool's
    // reference keeps the component alive, so it can still be examined afterwards.
    EXPECT_EQ(a->getReferenceCount(), before + 1);
    EXPECT_FALSE(container->isEmpty());

    EXPECT_FALSE(container->remove("missing"));
    EXPECT_TRUE(container->remove("a"));
    EXPECT_EQ(a->getOwner(), nullptr);
    EXPECT_EQ(a->getReferenceCount(), before);
    EXPECT_EQ(container->get("a"), nullptr);
    EXPECT_TRUE(container->isEmpty());
    EXPECT_EQ(log, (std::vector<std::string>{"a.enter", "a.exit"}));
}

TEST_F(ComponentTest, ASecondComponentWithTheSameNameIsRefused) {
    Recorder* first = Recorder::make("same", &log);
    Recorder* second = Recorder::make("same", &log);
    const unsigned int count = second->getReferenceCount();
    EXPECT_TRUE(container->add(first));
    // A refused component is left untouched: no owner, no extra reference and no enter call, and
    // the first one keeps the name.
    EXPECT_FALSE(container->add(second));
    EXPECT_EQ(second->getOwner(), nullptr);
    EXPECT_EQ(second->getReferenceCount(), count);
    EXPECT_EQ(container->get("same"), first);
    EXPECT_EQ(log, (std::vector<std::string>{"same.enter"}));
    EXPECT_FALSE(container->add(nullptr));
}

TEST_F(ComponentTest, RemoveOnAContainerThatNeverHeldAnything) {
    EXPECT_FALSE(container->remove("a"));
    container->removeAll();
    EXPECT_EQ(owner->unscheduled, 0);
    container->visit(0.1f);
    EXPECT_TRUE(log.empty());
}

TEST_F(ComponentTest, RemoveAllExitsEveryComponentAndUnschedulesTheOwner) {
    Recorder* a = Recorder::make("a", &log);
    Recorder* b = Recorder::make("b", &log);
    const unsigned int countA = a->getReferenceCount();
    container->add(a);
    container->add(b);
    log.clear();
    container->removeAll();
    // Sorted because the test does not depend on the order in which the container goes through its
    // components.
    std::sort(log.begin(), log.end());
    EXPECT_EQ(log, (std::vector<std::string>{"a.exit", "b.exit"}));
    EXPECT_EQ(a->getOwner(), nullptr);
    EXPECT_EQ(b->getOwner(), nullptr);
    EXPECT_EQ(a->getReferenceCount(), countA);
    EXPECT_TRUE(container->isEmpty());
    EXPECT_EQ(owner->unscheduled, 1);
    // The container can be used again.
    EXPECT_TRUE(container->add(a));
}

TEST_F(ComponentTest, VisitUpdatesEveryComponentWithTheOwnerHeld) {
    Recorder* a = Recorder::make("a", &log);
    Recorder* b = Recorder::make("b", &log);
    container->add(a);
    container->add(b);
    a->onUpdate = [this] { owner->countDuringVisit = owner->getReferenceCount(); };
    log.clear();
    container->visit(0.5f);
    std::sort(log.begin(), log.end());
    EXPECT_EQ(log, (std::vector<std::string>{"a.update", "b.update"}));
    // The owner starts with one reference and the visit adds another, so an update sees 2. The
    // count is back to 1 when the visit returns.
    EXPECT_EQ(owner->countDuringVisit, 2u);
    EXPECT_EQ(owner->getReferenceCount(), 1u);
}

TEST_F(ComponentTest, UpdatesMayRemoveComponentsDuringTheVisit) {
    Recorder* a = Recorder::make("a", &log);
    Recorder* b = Recorder::make("b", &log);
    Recorder* c = Recorder::make("c", &log);
    container->add(a);
    container->add(b);
    container->add(c);
    // With the pool's references gone, removing a component drops the last one, so the visit has
    // to cope with components that go away while it is under way.
    PoolManager::getInstance()->getCurrentPool()->clear();  // the container holds them alone
    // Whichever runs first removes the other two; they must not be updated afterwards.
    auto removeOthers = [this](const char* self) {
        for (const char* name : {"a", "b", "c"})
            if (std::string(name) != self) container->remove(name);
    };
    a->onUpdate = [=] { removeOthers("a"); };
    b->onUpdate = [=] { removeOthers("b"); };
    c->onUpdate = [=] { removeOthers("c"); };
    log.clear();
    container->visit(0.1f);
    // If b runs first, the log reads b.update and then the exits of a and c in some order, which
    // makes one update. The component that ran stays, so the container is not empty.
    int updates = 0;
    for (const auto& line : log) updates += line.find(".update") != std::string::npos;
    EXPECT_EQ(updates, 1);
    EXPECT_FALSE(container->isEmpty());
}

TEST_F(ComponentTest, AnUpdateMayEmptyTheWholeContainer) {
    Recorder* a = Recorder::make("a", &log);
    Recorder* b = Recorder::make("b", &log);
    container->add(a);
    container->add(b);
    PoolManager::getInstance()->getCurrentPool()->clear();
    // Both components get the same callback, so whichever is updated first removes itself as well
    // as the other.
    a->onUpdate = [this] { container->removeAll(); };
    b->onUpdate = [this] { container->removeAll(); };
    container->visit(0.1f);
    EXPECT_TRUE(container->isEmpty());
    EXPECT_EQ(owner->unscheduled, 1);
}

TEST_F(ComponentTest, DestroyingTheContainerReleasesWithoutExit) {
    Recorder* a = Recorder::make("a", &log);
    // This extra reference keeps the component alive for the checks after the container is gone.
    // The count is taken after it and before the add, so it must come out unchanged.
    a->retain();
    const unsigned int count = a->getReferenceCount();
    container->add(a);
    log.clear();
    delete container;
    // Lets the delete in TearDown do nothing instead of freeing the container twice.
    container = nullptr;
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(a->getReferenceCount(), count);
    EXPECT_EQ(a->getOwner(), nullptr);  // no pointer to the departing node is left behind
    a->release();
}

// ---- component events for a script type 2 engine ----

class EventEngine : public ScriptEngineProtocol {
public:
    explicit EventEngine(int type) : _type(type) {}
    int getScriptType() override { return _type; }
    int sendEvent(ScriptEvent* evt) override {
        auto* data = static_cast<BasicScriptData*>(evt->data);
        kinds.push_back(evt->type);
        objects.push_back(data->nativeObject);
        // The value is read through its pointer during the call and copied, so the record does not
        // depend on how long the sender's data lives.
        actions.push_back(*static_cast<int*>(data->value));
        return 1;
    }
    void setCalledFromScript(bool v) override { calledFromScript = v; }
    bool isCalledFromScript() override { return calledFromScript; }

    std::vector<int> kinds, actions;
    std::vector<void*> objects;
    bool calledFromScript = false;

private:
    int _type;
};

TEST_F(ComponentTest, ScriptTypeTwoComponentsReportTheirEvents) {
    auto* engine = new EventEngine(kScriptTypeJavascript);
    // Registered before the component is created, which then reports the engine's script type;
    // without an engine it reports kScriptTypeNone.
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    Component* c = Component::create();
    EXPECT_EQ(c->getScriptType(), kScriptTypeJavascript);
    c->setName("js");
    container->add(c);
    container->visit(0.1f);
    container->remove("js");
    EXPECT_EQ(engine->kinds, (std::vector<int>{kComponentEvent, kComponentEvent, kComponentEvent}));
    EXPECT_EQ(engine->actions, (std::vector<int>{kComponentOnEnter, kComponentOnUpdate, kComponentOnExit}));
    EXPECT_EQ(engine->objects, (std::vector<void*>{c, c, c}));

    // A call that came from a script clears the mark and sends nothing.
    engine->calledFromScript = true;
    // The mark is used up by one call: it is false afterwards, and the event count stays at the 3
    // from enter, update and exit.
    c->onEnter();
    EXPECT_FALSE(engine->calledFromScript);
    EXPECT_EQ(engine->kinds.size(), 3u);
}

// An engine is registered here too, so the silence comes from the script type and not from a lack
// of anyone to send to.
TEST_F(ComponentTest, LuaTypeComponentsSendNothing) {
    auto* engine = new EventEngine(kScriptTypeLua);
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    Component* c = Component::create();
    EXPECT_EQ(c->getScriptType(), kScriptTypeLua);
    c->onEnter();
    c->update(0.1f);
    c->onExit();
    EXPECT_TRUE(engine->kinds.empty());
}

}  // namespace
}  // namespace stage
