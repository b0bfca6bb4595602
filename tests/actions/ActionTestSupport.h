#pragma once

#include "stage/actions/ActionInstant.h"
#include "stage/actions/ActionInterval.h"
#include "stage/actions/ActionManager.h"
#include "stage/foundation/AutoreleasePool.h"
#include "stage/foundation/Vector.h"
#include "stage/scene/Node.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

namespace stage::test {

using Log = std::vector<std::string>;

// An interval action that logs "<name>.update(<t>)" for each update and
// "<name>.stop"/"<name>.gone", and runs onStep inside each step after the interval step.
class LoggedInterval : public ActionInterval {
public:
    static LoggedInterval* make(const std::string& name, Log* log, float duration = 1) {
        auto* action = new LoggedInterval();
        action->initWithDuration(duration);
        action->_name = name;
        action->_log = log;
        action->autorelease();
        return action;
    }
    ~LoggedInterval() override {
        if (_log) _log->push_back(_name + ".gone");
    }
    void step(float dt) override {
        ActionInterval::step(dt);
        // A copy: the hook may replace itself.
        if (auto hook = onStep) hook();
    }
    void update(float t) override {
        char text[32];
        std::snprintf(text, sizeof(text), "%g", t);
        _log->push_back(_name + ".update(" + text + ")");
    }
    void stop() override {
        _log->push_back(_name + ".stop");
        if (auto hook = onStop) hook();
        ActionInterval::stop();
    }
    LoggedInterval* clone() const override { return make(_name, _log, _duration); }
    LoggedInterval* reverse() const override { return clone(); }

    std::function<void()> onStep;
    std::function<void()> onStop;

private:
    std::string _name;
    Log* _log = nullptr;
};

// An action that logs "<name>>" when started, "<name>(<t>)" for each update and
// "<name>." when stopped; steps go through the base's clock unlogged. Its reverse is a
// probe named "<name>'".
template <class Base>
class ProbeOf : public Base {
public:
    static ProbeOf* make(const std::string& name, Log* log, float duration = 1) {
        auto* action = new ProbeOf();
        if constexpr (std::is_base_of_v<ActionInterval, Base>) action->initWithDuration(duration);
        action->_name = name;
        action->_log = log;
        action->autorelease();
        return action;
    }
    void startWithTarget(Node* target) override {
        _log->push_back(_name + ">");
        Base::startWithTarget(target);
    }
    void update(float t) override {
        char text[32];
        std::snprintf(text, sizeof(text), "%g", t);
        _log->push_back(_name + "(" + text + ")");
    }
    void stop() override {
        _log->push_back(_name + ".");
        Base::stop();
    }
    ProbeOf* clone() const override { return make(_name, _log, this->_duration); }
    ProbeOf* reverse() const override { return make(_name + "'", _log, this->_duration); }

private:
    std::string _name;
    Log* _log = nullptr;
};
using Probe = ProbeOf<ActionInterval>;
using InstantProbe = ProbeOf<ActionInstant>;

// A node that logs its destruction.
class LoggedNode : public Node {
public:
    static LoggedNode* make(const std::string& name, Log* log) {
        auto* node = new LoggedNode();
        node->_label = name;
        node->_log = log;
        node->autorelease();
        return node;
    }
    ~LoggedNode() override {
        if (_log) _log->push_back(_label + ".destroyed");
    }

private:
    std::string _label;
    Log* _log = nullptr;
};

// A fresh action manager per test; the autorelease pool is drained afterwards.
class ActionsTest : public ::testing::Test {
protected:
    void SetUp() override { manager = new ActionManager(); }
    void TearDown() override {
        manager->removeAllActions();  // nodes that hold the manager would keep it alive
        manager->release();
        nodes.clear();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
    // A node the test keeps alive until its end.
    Node* node() {
        Node* n = Node::create();
        nodes.pushBack(n);
        return n;
    }
    Log tick(float dt = 0.25f) {
        log.clear();
        manager->update(dt);
        return log;
    }

    ActionManager* manager = nullptr;
    Vector<Node*> nodes;
    Log log;
};

}  // namespace stage::test
