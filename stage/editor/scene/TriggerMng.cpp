/*
 * Reads a scene's triggers from either file form and sends them one of two ways: with a script
 * engine present they are handed over as one JSON text, otherwise each becomes a TriggerObj kept
 * in a map by id. Packed triggers are rebuilt as JSON for the script way, so the engine takes JSON
 * text in both cases. The manager also holds the armature movement dispatchers and passes event
 * listeners on to the director's dispatcher, which it retains from construction to destruction.
 */
#include "stage/editor/scene/TriggerMng.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "stage/editor/data/DictionaryHelper.h"
#include "stage/editor/scene/SceneCsb.h"
#include "stage/foundation/ScriptEngine.h"
#include "stage/scene/Director.h"
#include "stage/scene/EventDispatcher.h"

namespace editor {

namespace {

// Root child that holds a packed scene's triggers.
constexpr int kPackedTriggerPosition = 13;

// A packed number as the number it is: an integer when integral, else a double.
void setPackedNumber(rapidjson::Value& out, const char* text) {
    char* end = nullptr;
    const double number = std::strtod(text, &end);
    // Text without a leading number, and numbers that overflow a double, fall back to atoi: "abc"
    // gives 0, and "1e400" gives 1, the digits before the e.
    if (end == text || !std::isfinite(number)) {
        out.SetInt(std::atoi(text));
    } else if (number == std::floor(number) && std::fabs(number) <= double(std::numeric_limits<int64_t>::max() / 2)) {
        // The bound of half the int64 range keeps this cast defined. Both "12" and "12.0" become
        // the integer 12, while "0.5" goes on as a double.
        out.SetInt64(int64_t(number));
    } else {
        out.SetDouble(number);
    }
}

// Rebuilds a conditions or actions list. Only classname and dataitems are carried over; an entry
// with neither still gives an empty object, so positions in the array match the packed list.
rapidjson::Value packedTriggerParts(CsbLoader* loader, stExpCsbNode* list, rapidjson::Document::AllocatorType& alloc) {
    rapidjson::Value array(rapidjson::kArrayType);
    const SceneCsbRun objects = sceneCsbChildren(loader, list);
    for (int i = 0; i < objects.count; ++i) {
        rapidjson::Value object(rapidjson::kObjectType);
        const SceneCsbRun members = sceneCsbChildren(loader, objects.at(i));
        for (int m = 0; m < members.count; ++m) {
            stExpCsbNode* member = members.at(m);
            const char* name = member->GetName(loader);
            if (std::strcmp(name, "classname") == 0) {
                object.AddMember("classname", rapidjson::Value(member->GetValue(loader), alloc), alloc);
            } else if (std::strcmp(name, "dataitems") == 0) {
                rapidjson::Value items(rapidjson::kArrayType);
                const SceneCsbRun dataItems = sceneCsbChildren(loader, member);
                for (int d = 0; d < dataItems.count; ++d) {
                    rapidjson::Value item(rapidjson::kObjectType);
                    const SceneCsbRun fields = sceneCsbChildren(loader, dataItems.at(d));
                    for (int f = 0; f < fields.count; ++f) {
                        stExpCsbNode* field = fields.at(f);
                        rapidjson::Value value;
                        if (std::strcmp(field->GetName(loader), "key") == 0) {
                            value.SetString(field->GetValue(loader), alloc);
                            item.RemoveMember("key");
                            item.AddMember("key", value, alloc);
                            continue;
                        }
                        // Only type 5 stays text; other types go through the number reading. A
                        // field not named key, whatever its name, ends up as value.
                        if (field->GetType(loader) == 5) {
                            value.SetString(field->GetValue(loader), alloc);
                        } else {
                            setPackedNumber(value, field->GetValue(loader));
                        }
                        // rapidjson's AddMember does not look for an existing name, so the old
                        // member is removed first and the last one wins.
                        item.RemoveMember("value");
                        item.AddMember("value", value, alloc);
                    }
                    items.PushBack(item, alloc);
                }
                object.RemoveMember("dataitems");
                object.AddMember("dataitems", items, alloc);
            }
        }
        array.PushBack(object, alloc);
    }
    return array;
}

// The packed trigger section, or an empty run when the root has no child 13.
SceneCsbRun packedTriggers(CsbLoader* loader, stExpCsbNode* rootFirstChild, int rootChildCount) {
    const SceneCsbRun root{rootFirstChild, rootChildCount};
    return sceneCsbChildren(loader, root.at(kPackedTriggerPosition));
}

}  // namespace

TriggerMng* TriggerMng::_sharedTriggerMng = nullptr;

TriggerMng* TriggerMng::getInstance() {
    if (_sharedTriggerMng == nullptr) _sharedTriggerMng = new TriggerMng();
    return _sharedTriggerMng;
}

// The pointer is cleared after the delete, so a getInstance call made during the destructor
// returns this manager and does not create a new one.
void TriggerMng::destroyInstance() {
    delete _sharedTriggerMng;
    _sharedTriggerMng = nullptr;
}

TriggerMng::TriggerMng() {
    _eventDispatcher = stage::Director::getInstance()->getEventDispatcher();
    if (_eventDispatcher != nullptr) _eventDispatcher->retain();
}

// Both clearings come before the release, so a removeEventListener call made on the way still has
// its dispatcher.
TriggerMng::~TriggerMng() {
    removeAll();
    removeAllArmatureMovementCallBack();
    if (_eventDispatcher != nullptr) _eventDispatcher->release();
}

// True means the engine has charge of the triggers, even for an empty list, where nothing is sent;
// false tells parse to build them itself.
bool TriggerMng::handToScripts(const rapidjson::Value& array, rapidjson::SizeType count) {
    stage::ScriptEngineProtocol* engine = stage::ScriptEngineManager::getInstance()->getScriptEngine();
    if (engine == nullptr) return false;
    if (count == 0) return true;
    rapidjson::StringBuffer text;
    rapidjson::Writer<rapidjson::StringBuffer> writer(text);
    array.Accept(writer);
    engine->parseConfig(stage::ScriptEngineProtocol::ConfigType::EDITOR_TRIGGERS,
                        std::string(text.GetString(), text.GetSize()));
    return true;
}

void TriggerMng::parse(const rapidjson::Value& sceneDocument) {
    const rapidjson::Value& triggers = DictionaryHelper::getInstance()->getSubDictionary_json(sceneDocument, "Triggers");
    const rapidjson::SizeType count = triggers.IsArray() ? triggers.Size() : 0;
    if (handToScripts(triggers, count)) return;
    for (rapidjson::SizeType i = 0; i < count; ++i) {
        if (!triggers[i].IsObject()) continue;
        TriggerObj* trigger = TriggerObj::create();
        trigger->serialize(triggers[i]);
        keep(trigger);
    }
}

void TriggerMng::parse(CsbLoader* loader, stExpCsbNode* rootFirstChild, int rootChildCount) {
    const SceneCsbRun triggers = packedTriggers(loader, rootFirstChild, rootChildCount);
    if (stage::ScriptEngineManager::getInstance()->getScriptEngine() != nullptr) {
        if (triggers.count == 0) return;
        rapidjson::Document document;
        buildJson(document, loader, rootFirstChild, rootChildCount);
        handToScripts(document, document.Size());
        return;
    }
    for (int i = 0; i < triggers.count; ++i) {
        TriggerObj* trigger = TriggerObj::create();
        trigger->serialize(loader, triggers.at(i));
        keep(trigger);
    }
}

// Turns the packed list into an array of objects with id, events, conditions and actions; members
// of other names are left out. Ids are converted on the way, so the text "7" becomes the number 7,
// and an empty id is omitted.
void TriggerMng::buildJson(rapidjson::Document& out, CsbLoader* loader, stExpCsbNode* rootFirstChild,
                           int rootChildCount) {
    out.SetArray();
    rapidjson::Document::AllocatorType& alloc = out.GetAllocator();
    const SceneCsbRun triggers = packedTriggers(loader, rootFirstChild, rootChildCount);
    for (int i = 0; i < triggers.count; ++i) {
        rapidjson::Value object(rapidjson::kObjectType);
        const SceneCsbRun children = sceneCsbChildren(loader, triggers.at(i));
        for (int c = 0; c < children.count; ++c) {
            stExpCsbNode* child = children.at(c);
            const std::string name = child->GetName(loader);
            if (name == "id") {
                const char* value = child->GetValue(loader);
                if (*value == '\0') continue;
                object.RemoveMember("id");
                object.AddMember("id", std::atoi(value), alloc);
            } else if (name == "events") {
                rapidjson::Value events(rapidjson::kArrayType);
                const SceneCsbRun items = sceneCsbChildren(loader, child);
                for (int e = 0; e < items.count; ++e) {
                    // An event counts only when its first child is named id and holds text: two
                    // entries with "3" and "" give one event, 3.
                    stExpCsbNode* id = sceneCsbChildren(loader, items.at(e)).named(loader, 0, "id");
                    if (id == nullptr || *id->GetValue(loader) == '\0') continue;
                    rapidjson::Value event(rapidjson::kObjectType);
                    event.AddMember("id", std::atoi(id->GetValue(loader)), alloc);
                    events.PushBack(event, alloc);
                }
                object.RemoveMember("events");
                object.AddMember("events", events, alloc);
            } else if (name == "conditions" || name == "actions") {
                rapidjson::Value parts = packedTriggerParts(loader, child, alloc);
                object.RemoveMember(name.c_str());
                // The key is copied through the allocator because name ends with this loop pass,
                // while the literal keys elsewhere last as long as the program.
                object.AddMember(rapidjson::Value(name.c_str(), alloc), parts, alloc);
            }
        }
        out.PushBack(object, alloc);
    }
}

// Takes a reference of its own, given back on replacement or in removeAll. A second trigger with
// the same id replaces the first, which is cleared before its release; parsing another scene
// therefore replaces only the triggers whose ids it repeats.
void TriggerMng::keep(TriggerObj* trigger) {
    auto found = _triggers.find(trigger->getId());
    if (found != _triggers.end()) {
        found->second->removeAll();
        found->second->release();
        _triggers.erase(found);
    }
    trigger->retain();
    _triggers.emplace(trigger->getId(), trigger);
}

void TriggerMng::removeAll() {
    // The map is emptied first: a trigger's removal must not find itself still listed.
    auto triggers = std::move(_triggers);
    // A moved-from map is valid but its content is unspecified, so it is emptied explicitly.
    _triggers.clear();
    for (auto& entry : triggers) {
        entry.second->removeAll();
        entry.second->release();
    }
}

TriggerObj* TriggerMng::getTriggerObj(unsigned int id) const {
    auto found = _triggers.find(id);
    return found != _triggers.end() ? found->second : nullptr;
}

// Erasing the entry also destroys its dispatcher, which the map owns.
void TriggerMng::removeArmatureMovementCallBack(Armature* armature) {
    if (armature == nullptr) return;
    _movementDispatchers.erase(armature);
}

void TriggerMng::removeAllArmatureMovementCallBack() {
    while (!_movementDispatchers.empty()) removeArmatureMovementCallBack(_movementDispatchers.begin()->first);
}

void TriggerMng::addArmatureMovementDispatcher(Armature* armature,
                                               std::unique_ptr<ArmatureMovementDispatcher> dispatcher) {
    // A null armature must not get in: removeArmatureMovementCallBack ignores null, so the loop in
    // removeAllArmatureMovementCallBack would never get past such an entry. A second dispatcher
    // for the same armature replaces the first.
    if (armature != nullptr) _movementDispatchers[armature] = std::move(dispatcher);
}

void TriggerMng::addEventListenerWithFixedPriority(stage::EventListener* listener, int fixedPriority) {
    if (_eventDispatcher != nullptr) _eventDispatcher->addEventListenerWithFixedPriority(listener, fixedPriority);
}

void TriggerMng::removeEventListener(stage::EventListener* listener) {
    if (_eventDispatcher != nullptr) _eventDispatcher->removeEventListener(listener);
}

}  // namespace editor
