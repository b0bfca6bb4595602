/*
 * Checks reference counting, autorelease pools and the report an object makes to the script engine
 * when it dies. A new object starts with one reference; autorelease hands that reference to the
 * current pool, whose clear releases it later. Destruction is observed through counters that the
 * probes increment, and reports through a RecordingEngine installed in ScriptEngineManager. The
 * pool manager and the script engine manager are global, so TearDown drains the one and destroys
 * the other.
 */
#include "stage/foundation/AutoreleasePool.h"
#include "stage/foundation/Ref.h"
#include "stage/foundation/ScriptEngine.h"

#include <gtest/gtest.h>

#include <vector>

namespace stage {
namespace {

// Records what it is told; optionally reports itself as another script type.
class RecordingEngine : public ScriptEngineProtocol {
public:
    explicit RecordingEngine(int type = kScriptTypeLua, bool* deleted = nullptr) : _type(type), _deleted(deleted) {}
    ~RecordingEngine() override { if (_deleted) *_deleted = true; }
    int getScriptType() override { return _type; }
    void removeScriptObjectByObject(Ref* object) override { removed.push_back(object); }
    void removeScriptHandler(int handler) override { handlers.push_back(handler); }
    std::vector<Ref*> removed;
    std::vector<int> handlers;

private:
    int _type;
    bool* _deleted;
};

class Probe : public Ref {
public:
    explicit Probe(int* destroyed = nullptr) : _destroyed(destroyed) {}
    ~Probe() override { if (_destroyed) ++*_destroyed; }
    // Autoreleases a fresh object while the pool is draining.
    Ref* spawnOnDestroy = nullptr;

private:
    int* _destroyed;
};

class RefTest : public ::testing::Test {
protected:
    // The drain comes first because objects that die in it may still report to the script engine,
    // whose manager goes away next.
    void TearDown() override {
        PoolManager::getInstance()->getCurrentPool()->clear();
        ScriptEngineManager::destroyInstance();
    }
};

TEST_F(RefTest, NewObjectHasCountOneAndAutoreleaseKeepsIt) {
    int destroyed = 0;
    auto* p = new Probe(&destroyed);
    EXPECT_EQ(p->getReferenceCount(), 1u);
    EXPECT_EQ(p->autorelease(), p);
    EXPECT_EQ(p->getReferenceCount(), 1u);
    EXPECT_TRUE(PoolManager::getInstance()->getCurrentPool()->contains(p));
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(destroyed, 1);
}

// One counter numbers objects of different classes, so a ScriptHandlerEntry made between two
// probes takes the id between theirs.
TEST_F(RefTest, IdsRiseAcrossClasses) {
    auto* a = new Probe();
    auto* b = ScriptHandlerEntry::create(0);
    auto* c = new Probe();
    EXPECT_EQ(b->_ID, a->_ID + 1);
    EXPECT_EQ(c->_ID, b->_ID + 1);
    EXPECT_EQ(a->_luaID, 0);
    a->release();
    c->release();
}

TEST_F(RefTest, AutoreleasedTwiceRetainedOnceIsReleasedTwiceByTheDrain) {
    int destroyed = 0;
    auto* p = new Probe(&destroyed);
    p->autorelease();
    p->autorelease();
    p->retain();
    // One reference from construction and one from retain make 2, while the pool lists p twice.
    // The drain releases it once per listing, 2 - 1 - 1 = 0, so it dies exactly once.
    EXPECT_EQ(p->getReferenceCount(), 2u);
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(destroyed, 1);
}

TEST_F(RefTest, FirstAutoreleaseCreatesTheDefaultPool) {
    PoolManager::destroyInstance();
    PoolManager::destroyInstance();  // no manager: nothing happens
    auto* p = new Probe();
    // With the manager gone, autorelease has to bring about both a manager and a pool before p can
    // be added.
    p->autorelease();
    PoolManager* manager = PoolManager::getInstance();
    EXPECT_EQ(manager->getPoolCount(), 1u);
    EXPECT_EQ(manager->getCurrentPool()->getName(), "stage autorelease pool");
    EXPECT_TRUE(manager->isObjectInPools(p));
}

TEST_F(RefTest, DestroyInstanceDrainsAndAFreshManagerFollows) {
    int destroyed = 0;
    (new Probe(&destroyed))->autorelease();
    PoolManager::destroyInstance();
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(PoolManager::getInstance()->getCurrentPool()->size(), 0u);
}

TEST_F(RefTest, NestedPoolIsCurrentUntilDestroyed) {
    int destroyed = 0;
    AutoreleasePool* outer = PoolManager::getInstance()->getCurrentPool();
    {
        // Constructing a pool makes it current; destroying it drains it and gives the place back
        // to outer, so pools are nested by scope.
        AutoreleasePool inner("inner");
        EXPECT_EQ(PoolManager::getInstance()->getCurrentPool(), &inner);
        (new Probe(&destroyed))->autorelease();
        EXPECT_EQ(outer->size(), 0u);
    }
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(PoolManager::getInstance()->getCurrentPool(), outer);
}

class Spawner : public Ref {
public:
    explicit Spawner(int* destroyed) : _destroyed(destroyed) {}
    ~Spawner() override {
        ++*_destroyed;
        (new Probe(_destroyed))->autorelease();
    }
    int* _destroyed;
};

TEST_F(RefTest, ObjectsAutoreleasedDuringADrainWaitForTheNextOne) {
    int destroyed = 0;
    AutoreleasePool* pool = PoolManager::getInstance()->getCurrentPool();
    // Each spawner adds one probe to the pool being drained. The first clear destroys the 200
    // spawners and leaves the 200 probes, the second destroys those: 400 in all.
    for (int i = 0; i < 200; ++i) (new Spawner(&destroyed))->autorelease();
    pool->clear();
    EXPECT_EQ(destroyed, 200);
    EXPECT_EQ(pool->size(), 200u);
    pool->clear();
    EXPECT_EQ(destroyed, 400);
    EXPECT_EQ(pool->size(), 0u);
}

TEST_F(RefTest, OnlyObjectsScriptsHaveSeenAreReportedToTheLuaEngine) {
    auto* engine = new RecordingEngine(kScriptTypeLua);
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    auto* unseen = new Probe();
    unseen->release();
    EXPECT_TRUE(engine->removed.empty());
    auto* seen = new Probe();
    // A nonzero _luaID marks the object as known to scripts; with 0, as on the object above, the
    // Lua engine hears nothing.
    seen->_luaID = static_cast<int>(seen->_ID);
    seen->release();
    ASSERT_EQ(engine->removed.size(), 1u);
    // Only the address is compared, since the object no longer exists.
    EXPECT_EQ(engine->removed[0], seen);
}

TEST_F(RefTest, EveryObjectIsReportedToAScriptTypeTwoEngine) {
    auto* engine = new RecordingEngine(kScriptTypeJavascript);
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    (new Probe())->release();
    EXPECT_EQ(engine->removed.size(), 1u);
}

}  // namespace
}  // namespace stage
