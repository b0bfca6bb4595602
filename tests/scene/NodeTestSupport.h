#pragma once

#include "stage/actions/ActionManager.h"
#include "stage/foundation/AutoreleasePool.h"
#include "stage/foundation/Scheduler.h"
#include "stage/foundation/ScriptEngine.h"
#include "stage/scene/EventDispatcher.h"
#include "stage/scene/Node.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace stage {
namespace test {

using Log = std::vector<std::string>;

// A script engine that writes what it receives into a log: node events as
// "<name>:<action>" with the action's word, schedule events as "update:<handler>",
// released handlers as "removeHandler:<handler>".
class RecordingScriptEngine : public ScriptEngineProtocol {
public:
    RecordingScriptEngine(Log* log, int type) : _log(log), _type(type) {}
    int getScriptType() override { return _type; }
    int sendEvent(ScriptEvent* evt) override {
        if (evt->type == kNodeEvent) {
            auto* data = static_cast<BasicScriptData*>(evt->data);
            auto* node = static_cast<Node*>(data->nativeObject);
            static const char* const kWords[] = {"enter", "exit", "enterTransitionFinish", "exitTransitionStart",
                                                 "cleanup"};
            _log->push_back(node->getName() + ":" + kWords[*static_cast<int*>(data->value)]);
        } else if (evt->type == kScheduleEvent) {
            auto* data = static_cast<SchedulerScriptData*>(evt->data);
            _log->push_back("update:" + std::to_string(data->handler));
        }
        return 0;
    }
    void removeScriptHandler(int handler) override { _log->push_back("removeHandler:" + std::to_string(handler)); }

private:
    Log* _log;
    int _type;
};

// Gives the nodes a test its own scheduler, action manager and event dispatcher, and
// drains the autorelease pool afterwards.
class NodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        scheduler = new Scheduler();
        actionManager = new ActionManager();
        dispatcher = new EventDispatcher();
        dispatcher->setEnabled(true);
    }

    void TearDown() override {
        // The action manager retains its targets: let go of them first.
        actionManager->removeAllActions();
        scheduler->unscheduleAll();
        PoolManager::getInstance()->getCurrentPool()->clear();
        ScriptEngineManager::getInstance()->removeScriptEngine();
        actionManager->release();
        scheduler->release();
        dispatcher->release();
    }

    // Hooks the node up to this test's services.
    template <class T>
    T* wire(T* node) {
        node->setScheduler(scheduler);
        node->setActionManager(actionManager);
        node->setEventDispatcher(dispatcher);
        return node;
    }

    // An autoreleased, wired node with a name.
    Node* make(const std::string& name = "") {
        Node* node = wire(Node::create());
        node->setName(name);
        return node;
    }

    Scheduler* scheduler = nullptr;
    ActionManager* actionManager = nullptr;
    EventDispatcher* dispatcher = nullptr;
};

}  // namespace test
}  // namespace stage
