#include "NodeTestSupport.h"
#include "stage/scene/NodeWatcher.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace stage {
namespace test {
namespace {

// Notes its name and the node it is told of; when told, may stop another from watching.
class NoteWatcher : public NodeWatcher {
public:
    NoteWatcher(Log* log, std::string name) : _log(log), _name(std::move(name)) {}
    void nodeDestroyed(Node* node) override {
        _log->push_back(_name);
        told = node;
        if (stops) told->removeWatcher(stops);
    }
    Node* told = nullptr;
    NoteWatcher* stops = nullptr;

private:
    Log* _log;
    std::string _name;
};

class NodeWatcherTest : public NodeTest {};

// Watchers are told once when the node is destroyed, with the node, and not at all once they
// stopped watching; watching holds nothing.
TEST_F(NodeWatcherTest, WatchersAreToldOnceWhenTheNodeIsDestroyed) {
    Log log;
    NoteWatcher a(&log, "a"), b(&log, "b"), c(&log, "c");
    Node* node = make("n");
    node->retain();
    PoolManager::getInstance()->getCurrentPool()->clear();
    node->addWatcher(&a);
    node->addWatcher(&a);
    node->addWatcher(&b);
    node->addWatcher(&c);
    node->addWatcher(nullptr);
    node->removeWatcher(&b);
    EXPECT_EQ(node->getReferenceCount(), 1u);
    EXPECT_TRUE(log.empty());
    node->release();
    std::sort(log.begin(), log.end());
    EXPECT_EQ(log, (Log{"a", "c"}));
    EXPECT_EQ(a.told, node);
    EXPECT_EQ(c.told, node);
    EXPECT_EQ(b.told, nullptr);
}

// A watcher told may stop another, not yet told, from watching: that one is not told.
TEST_F(NodeWatcherTest, AWatcherToldMayStopAnother) {
    Log log;
    NoteWatcher first(&log, "first"), second(&log, "second");
    first.stops = &second;
    second.stops = &first;
    Node* node = make();
    node->retain();
    PoolManager::getInstance()->getCurrentPool()->clear();
    node->addWatcher(&first);
    node->addWatcher(&second);
    node->release();
    EXPECT_EQ(log.size(), 1u);
}

}  // namespace
}  // namespace test
}  // namespace stage
