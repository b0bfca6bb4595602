#pragma once

#include <memory>
#include <unordered_map>

#include <rapidjson/document.h>

#include "stage/editor/scene/TriggerObj.h"

namespace stage {
class EventDispatcher;
class EventListener;
}  // namespace stage

namespace editor {

class Armature;

// The movement listeners kept for one armature; the manager only empties them.
class ArmatureMovementDispatcher {
public:
    virtual ~ArmatureMovementDispatcher() = default;
};

// Receives the trigger section of every scene read: with a script engine installed the
// section goes to the scripts as JSON text, otherwise native triggers are built.
class TriggerMng {
public:
    static TriggerMng* getInstance();
    static void destroyInstance();
    virtual ~TriggerMng();

    // The "Triggers" array of a scene document.
    void parse(const rapidjson::Value& sceneDocument);
    // The packed section: child 13 of the scene root, given its first child and count.
    void parse(CsbLoader* loader, stExpCsbNode* rootFirstChild, int rootChildCount);
    // The packed section as the JSON array form.
    void buildJson(rapidjson::Document& out, CsbLoader* loader, stExpCsbNode* rootFirstChild, int rootChildCount);
    void removeAll();

    void removeArmatureMovementCallBack(Armature* armature);
    void removeArmatureAllMovementCallBack(Armature* armature) { removeArmatureMovementCallBack(armature); }
    void removeAllArmatureMovementCallBack();
    // Takes the dispatcher for an armature (replacing any earlier one).
    void addArmatureMovementDispatcher(Armature* armature, std::unique_ptr<ArmatureMovementDispatcher> dispatcher);
    size_t armatureDispatcherCount() const { return _movementDispatchers.size(); }

    void addEventListenerWithFixedPriority(stage::EventListener* listener, int fixedPriority);
    void removeEventListener(stage::EventListener* listener);

    // The native trigger of that id, or null.
    TriggerObj* getTriggerObj(unsigned int id) const;
    size_t triggerCount() const { return _triggers.size(); }

private:
    TriggerMng();
    // Keeps a native trigger; an earlier one of the same id is removed.
    void keep(TriggerObj* trigger);
    // Hands the JSON array to the scripts; true when a script engine took it.
    static bool handToScripts(const rapidjson::Value& array, rapidjson::SizeType count);

    static TriggerMng* _sharedTriggerMng;
    std::unordered_map<unsigned int, TriggerObj*> _triggers;
    std::unordered_map<Armature*, std::unique_ptr<ArmatureMovementDispatcher>> _movementDispatchers;
    stage::EventDispatcher* _eventDispatcher = nullptr;
};

}  // namespace editor
