#include "stage/editor/scene/TriggerObj.h"

#include <cstdlib>
#include <string>

#include "stage/editor/data/DictionaryHelper.h"
#include "stage/editor/scene/SceneCsb.h"
#include "stage/editor/scene/TriggerMng.h"
#include "stage/foundation/Log.h"
#include "stage/foundation/ObjectFactory.h"

namespace editor {

namespace {

// The object of that factory name as a T; null (and logged) for an unknown name or an
// object of another kind, which is left to the autorelease pool.
template <class T>
T* createTriggerPart(const char* className, const char* what) {
    if (className == nullptr || *className == '\0') return nullptr;
    stage::Ref* object = stage::ObjectFactory::getInstance()->createObject(className);
    T* part = dynamic_cast<T*>(object);
    if (part == nullptr) stage::log("editor: trigger %s \"%s\" is not known; skipped", what, className);
    return part;
}

}  // namespace

TriggerObj* TriggerObj::create() {
    auto* trigger = new TriggerObj();
    trigger->autorelease();
    return trigger;
}

TriggerObj::~TriggerObj() {
    // A trigger dropped without removeAll must not leave callbacks to itself behind.
    if (!_listeners.empty()) {
        for (stage::EventListenerCustom* listener : _listeners) TriggerMng::getInstance()->removeEventListener(listener);
    }
}

bool TriggerObj::detect() {
    if (!_enabled || _conditions.empty()) return true;
    for (BaseTriggerCondition* condition : _conditions) {
        if (condition->detect()) return true;
    }
    return false;
}

void TriggerObj::done() {
    if (!_enabled) return;
    for (BaseTriggerAction* action : _actions) action->done();
}

void TriggerObj::removeAll() {
    for (BaseTriggerCondition* condition : _conditions) condition->removeAll();
    for (BaseTriggerAction* action : _actions) action->removeAll();
    for (stage::EventListenerCustom* listener : _listeners) TriggerMng::getInstance()->removeEventListener(listener);
    _conditions.clear();
    _actions.clear();
    _listeners.clear();
}

void TriggerObj::listenFor(int eventId) {
    if (eventId < 0) return;
    stage::EventListenerCustom* listener =
        stage::EventListenerCustom::create(std::to_string(eventId), [this](stage::EventCustom*) {
            if (detect()) done();
        });
    _listeners.pushBack(listener);
    TriggerMng::getInstance()->addEventListenerWithFixedPriority(listener, 1);
}

void TriggerObj::serialize(const rapidjson::Value& value) {
    DictionaryHelper* dict = DictionaryHelper::getInstance();
    _id = unsigned(dict->getIntValue_json(value, "id"));
    const rapidjson::Value& conditions = dict->getSubDictionary_json(value, "conditions");
    for (rapidjson::SizeType i = 0; conditions.IsArray() && i < conditions.Size(); ++i) {
        const rapidjson::Value& item = conditions[i];
        BaseTriggerCondition* condition =
            createTriggerPart<BaseTriggerCondition>(dict->getStringValue_json(item, "classname"), "condition");
        if (condition == nullptr) continue;
        condition->serialize(item);
        condition->init();
        _conditions.pushBack(condition);
    }
    const rapidjson::Value& actions = dict->getSubDictionary_json(value, "actions");
    for (rapidjson::SizeType i = 0; actions.IsArray() && i < actions.Size(); ++i) {
        const rapidjson::Value& item = actions[i];
        BaseTriggerAction* action =
            createTriggerPart<BaseTriggerAction>(dict->getStringValue_json(item, "classname"), "action");
        if (action == nullptr) continue;
        action->serialize(item);
        action->init();
        _actions.pushBack(action);
    }
    const rapidjson::Value& events = dict->getSubDictionary_json(value, "events");
    for (rapidjson::SizeType i = 0; events.IsArray() && i < events.Size(); ++i) {
        listenFor(dict->getIntValue_json(events[i], "id"));
    }
}

void TriggerObj::serialize(CsbLoader* loader, stExpCsbNode* node) {
    const SceneCsbRun children = sceneCsbChildren(loader, node);
    for (int i = 0; i < children.count; ++i) {
        stExpCsbNode* child = children.at(i);
        const std::string name = child->GetName(loader);
        const SceneCsbRun items = sceneCsbChildren(loader, child);
        if (name == "id") {
            _id = unsigned(std::atoi(child->GetValue(loader)));
        } else if (name == "conditions" || name == "actions") {
            const bool isCondition = name == "conditions";
            for (int k = 0; k < items.count; ++k) {
                const SceneCsbRun parts = sceneCsbChildren(loader, items.at(k));
                const char* className = sceneCsbValue(loader, parts.at(0));
                // The description's data, when it has any.
                stExpCsbNode* data = parts.at(1);
                if (isCondition) {
                    BaseTriggerCondition* condition = createTriggerPart<BaseTriggerCondition>(className, "condition");
                    if (condition == nullptr) continue;
                    condition->serialize(loader, data);
                    condition->init();
                    _conditions.pushBack(condition);
                } else {
                    BaseTriggerAction* action = createTriggerPart<BaseTriggerAction>(className, "action");
                    if (action == nullptr) continue;
                    action->serialize(loader, data);
                    action->init();
                    _actions.pushBack(action);
                }
            }
        } else if (name == "events") {
            for (int k = 0; k < items.count; ++k) {
                const char* id = sceneCsbValue(loader, sceneCsbChildren(loader, items.at(k)).at(0));
                if (id != nullptr) listenFor(std::atoi(id));
            }
        }
    }
}

}  // namespace editor
