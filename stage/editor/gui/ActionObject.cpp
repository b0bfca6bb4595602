/*
 * Plays the nodes of one animation together and finds out when they have all finished. play() sets
 * each widget to its starting state, runs the nodes and schedules simulationActionUpdate(), which
 * polls them and then calls back and either starts over or leaves the scheduler. The init methods
 * read the unit time before they build the nodes, because each node needs it to make its actions.
 * The scheduler and the callback are retained here and released in the destructor.
 */
#include "stage/editor/gui/ActionObject.h"

#include <algorithm>
#include <cstdlib>

#include "stage/actions/CallFunc.h"
#include "stage/editor/data/CsbLoader.h"
#include "stage/foundation/Scheduler.h"
#include "stage/foundation/Utils.h"
#include "stage/scene/Director.h"

namespace editor {

ActionObject::ActionObject() {
    _scheduler = stage::Director::getInstance()->getScheduler();
    if (_scheduler != nullptr) _scheduler->retain();
}

ActionObject::~ActionObject() {
    if (_scheduler != nullptr) {
        // The scheduler calls back through a plain pointer to this object, so the entry must go
        // before the object does.
        _scheduler->unschedule(STAGE_SCHEDULE_SELECTOR(ActionObject::simulationActionUpdate), this);
        _scheduler->release();
    }
    if (_callback != nullptr) _callback->release();
}

void ActionObject::setUnitTime(float time) {
    _unitTime = time;
    for (ActionNode* node : _actionNodeList) node->setUnitTime(time);
}

void ActionObject::computeTotalTime() {
    int longest = 0;
    for (ActionNode* node : _actionNodeList) {
        // The longest span counts, not the latest frame: nodes covering frames 5 to 25 and 0 to 15
        // give 20, which is 2 seconds at a unit time of 0.1.
        longest = std::max(longest, node->getLastFrameIndex() - node->getFirstFrameIndex());
    }
    _totalTime = float(longest) * _unitTime;
}

void ActionObject::initWithDictionary(const rapidjson::Value& json, stage::Ref* root) {
    DictionaryHelper* dict = DictionaryHelper::getInstance();
    _name = dict->getStringValue_json(json, "name", "");
    _loop = dict->getBooleanValue_json(json, "loop");
    setUnitTime(dict->getFloatValue_json(json, "unittime"));
    const int count = dict->getArrayCount_json(json, "actionnodelist");
    for (int i = 0; i < count; ++i) {
        auto* node = new ActionNode();
        node->autorelease();
        node->initWithDictionary(dict->getDictionaryFromArray_json(json, "actionnodelist", i), root);
        // Given after the keyframes are read, since this call is what builds the node's actions.
        node->setUnitTime(_unitTime);
        _actionNodeList.pushBack(node);
    }
    computeTotalTime();
}

void ActionObject::initWithBinary(CsbLoader* loader, stExpCsbNode* node, stage::Ref* root) {
    stExpCsbNode* children = node != nullptr ? node->GetChildArray(loader) : nullptr;
    stExpCsbNode* nodeList = nullptr;
    for (int i = 0; children != nullptr && i < node->GetChildNum(); ++i) {
        const std::string key = children[i].GetName(loader);
        const char* value = children[i].GetValue(loader);
        if (key == "name") {
            _name = value;
        } else if (key == "loop") {
            // Only a number equal to 1 turns looping on; text such as "true" parses as 0.
            _loop = std::atoi(value) == 1;
        } else if (key == "unittime") {
            setUnitTime(float(stage::utils::atof(value)));
        } else if (key == "actionnodelist") {
            nodeList = &children[i];
        }
    }
    stExpCsbNode* entries = nodeList != nullptr ? nodeList->GetChildArray(loader) : nullptr;
    // Nodes are built after the key loop, so the unit time is known even if its key is stored
    // behind the node list.
    for (int i = 0; entries != nullptr && i < nodeList->GetChildNum(); ++i) {
        auto* actionNode = new ActionNode();
        actionNode->autorelease();
        actionNode->initWithBinary(loader, &entries[i], root);
        actionNode->setUnitTime(_unitTime);
        _actionNodeList.pushBack(actionNode);
    }
    computeTotalTime();
}

void ActionObject::addActionNode(ActionNode* node) {
    if (node == nullptr) return;
    _actionNodeList.pushBack(node);
    node->setUnitTime(_unitTime);
}

void ActionObject::removeActionNode(ActionNode* node) {
    if (node != nullptr) _actionNodeList.eraseObject(node);
}

void ActionObject::play() {
    // Ends an earlier run first, so that a second play() doesn't leave two sequences running on
    // one widget.
    stop();
    _currentTime = 0;
    // The built actions start with the step to the second keyframe, so the first keyframe has to
    // be applied here. All nodes are set before any of them runs.
    for (ActionNode* node : _actionNodeList) node->updateActionToTimeLine(0);
    for (ActionNode* node : _actionNodeList) node->playAction();
    _playing = true;
    if (_scheduler != nullptr) {
        // An interval of 0 means a call on every frame, and false means the entry doesn't start
        // paused.
        _scheduler->schedule(STAGE_SCHEDULE_SELECTOR(ActionObject::simulationActionUpdate), this, 0, false);
    }
}

void ActionObject::play(stage::CallFunc* callFunc) {
    play();
    // The same callback is already retained. For a different one, the new reference is taken
    // before the old is given up.
    if (callFunc == _callback) return;
    if (callFunc != nullptr) callFunc->retain();
    if (_callback != nullptr) _callback->release();
    _callback = callFunc;
}

void ActionObject::pause() { _paused = true; }

void ActionObject::stop() {
    for (ActionNode* node : _actionNodeList) node->stopAction();
    if (_scheduler != nullptr) {
        _scheduler->unschedule(STAGE_SCHEDULE_SELECTOR(ActionObject::simulationActionUpdate), this);
    }
    _paused = false;
    _playing = false;
}

void ActionObject::updateToFrameByTime(float time) {
    _currentTime = time;
    for (ActionNode* node : _actionNodeList) node->updateActionToTimeLine(time);
}

void ActionObject::simulationActionUpdate(float) {
    for (ActionNode* node : _actionNodeList) {
        // One node still running puts off the end for the whole animation.
        if (!node->isActionDoneOnce()) return;
    }
    // The callback may release the animations (a script leaving the screen).
    retain();
    if (_callback != nullptr) _callback->execute();
    // Read after the callback, so a callback that calls setLoop(false) ends the repeats. The
    // callback is kept and runs again at the end of each loop.
    if (_loop) {
        play();
    } else {
        _playing = false;
        if (_scheduler != nullptr)
            _scheduler->unschedule(STAGE_SCHEDULE_SELECTOR(ActionObject::simulationActionUpdate), this);
    }
    release();
}

}  // namespace editor
