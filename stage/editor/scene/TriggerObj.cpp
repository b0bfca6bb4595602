/*
 * Builds a native trigger from either scene form, JSON or packed nodes, and runs it when one of
 * its events arrives. Both serialize overloads fill the same three lists: conditions, actions and
 * listeners. Listening begins inside serialize, through listenFor, which registers with
 * TriggerMng; from then on an event leads to detect and, if that is true, to done. The listeners
 * hold a plain pointer to the trigger, so they have to be unregistered before it goes, by
 * removeAll or at the latest by the destructor.
 */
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
    // A missing or empty class name gives null without a log line; an unknown one is logged below.
    if (className == nullptr || *className == '\0') return nullptr;
    stage::Ref* object = stage::ObjectFactory::getInstance()->createObject(className);
    // The cast of a null object is null too, so an unknown name and an object of the wrong kind
    // share one path.
    T* part = dynamic_cast<T*>(object);
    if (part == nullptr) stage::log("editor: trigger %s \"%s\" is not known; skipped", what, className);
    return part;
}

// Each described part of a known class, read and set up, appended in order.
template <class T>
void readTriggerParts(stage::Vector<T*>& parts, const rapidjson::Value& list, const char* what) {
    // IsArray is tested before Size because rapidjson allows Size on arrays only; a list of
    // another type yields no parts.
    for (rapidjson::SizeType i = 0; list.IsArray() && i < list.Size(); ++i) {
        const rapidjson::Value& item = list[i];
        T* part = createTriggerPart<T>(DictionaryHelper::getInstance()->getStringValue_json(item, "classname"), what);
        if (part == nullptr) continue;
        // The data is read before init, so a part's init can rely on its values.
        part->serialize(item);
        part->init();
        parts.pushBack(part);
    }
}

// The packed form: the class name is the first child's value, the data the second child.
template <class T>
void readTriggerParts(stage::Vector<T*>& parts, CsbLoader* loader, const SceneCsbRun& items, const char* what) {
    for (int k = 0; k < items.count; ++k) {
        const SceneCsbRun fields = sceneCsbChildren(loader, items.at(k));
        T* part = createTriggerPart<T>(sceneCsbValue(loader, fields.at(0)), what);
        if (part == nullptr) continue;
        part->serialize(loader, fields.at(1));
        part->init();
        parts.pushBack(part);
    }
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
    // A disabled trigger answers true here but still runs nothing, since done tests the flag
    // itself.
    if (!_enabled || _conditions.empty()) return true;
    // The conditions are alternatives: with results false, true, false the second decides and the
    // third is not asked.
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
    // Conditions and actions are told to end while the lists still hold them, and listeners are
    // unregistered before their list is cleared. Emptying _listeners also leaves the destructor
    // nothing to unregister.
    for (BaseTriggerCondition* condition : _conditions) condition->removeAll();
    for (BaseTriggerAction* action : _actions) action->removeAll();
    for (stage::EventListenerCustom* listener : _listeners) TriggerMng::getInstance()->removeEventListener(listener);
    _conditions.clear();
    _actions.clear();
    _listeners.clear();
}

void TriggerObj::listenFor(int eventId) {
    if (eventId < 0) return;
    // The event name is the id as text, so id 12 listens for "12" and the sender has to use that
    // same text. An id listed twice gets two listeners.
    stage::EventListenerCustom* listener =
        stage::EventListenerCustom::create(std::to_string(eventId), [this](stage::EventCustom*) {
            if (detect()) done();
        });
    _listeners.pushBack(listener);
    TriggerMng::getInstance()->addEventListenerWithFixedPriority(listener, 1);
}

// Parts and listeners are appended to what the trigger already has, so a second call adds to the
// first instead of replacing it.
void TriggerObj::serialize(const rapidjson::Value& value) {
    DictionaryHelper* dict = DictionaryHelper::getInstance();
    // The cast wraps negative ids: -1 becomes 4294967295, the same value as the ~0u of a trigger
    // with no id.
    _id = unsigned(dict->getIntValue_json(value, "id"));
    readTriggerParts(_conditions, dict->getSubDictionary_json(value, "conditions"), "condition");
    readTriggerParts(_actions, dict->getSubDictionary_json(value, "actions"), "action");
    const rapidjson::Value& events = dict->getSubDictionary_json(value, "events");
    for (rapidjson::SizeType i = 0; events.IsArray() && i < events.Size(); ++i) {
        listenFor(dict->getIntValue_json(events[i], "id"));
    }
}

void TriggerObj::serialize(CsbLoader* loader, stExpCsbNode* node) {
    const SceneCsbRun children = sceneCsbChildren(loader, node);
    for (int i = 0; i < children.count; ++i) {
        stExpCsbNode* child = children.at(i);
        // Sections are recognised by name, so their order does not matter and unknown ones are
        // passed over.
        const std::string name = child->GetName(loader);
        const SceneCsbRun items = sceneCsbChildren(loader, child);
        if (name == "id") {
            _id = unsigned(std::atoi(child->GetValue(loader)));
        } else if (name == "conditions") {
            readTriggerParts(_conditions, loader, items, "condition");
        } else if (name == "actions") {
            readTriggerParts(_actions, loader, items, "action");
        } else if (name == "events") {
            for (int k = 0; k < items.count; ++k) {
                // An event item carries its id as the value of its first child; an item without
                // that value is skipped.
                const char* id = sceneCsbValue(loader, sceneCsbChildren(loader, items.at(k)).at(0));
                if (id != nullptr) listenFor(std::atoi(id));
            }
        }
    }
}

}  // namespace editor
