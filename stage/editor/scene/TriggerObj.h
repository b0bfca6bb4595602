#pragma once

#include <rapidjson/document.h>

#include "stage/editor/scene/TriggerBase.h"
#include "stage/foundation/EventListenerCustom.h"
#include "stage/foundation/Vector.h"

namespace editor {

// One native trigger of a scene: on any of its custom events it asks its conditions and,
// when one holds, runs its actions.
class TriggerObj : public stage::Ref {
public:
    // A new trigger with no id, autoreleased; init is not called.
    static TriggerObj* create();
    ~TriggerObj() override;

    virtual bool init() { return true; }
    // True when disabled, without conditions, or when a condition holds; the conditions
    // after the first that holds are not asked.
    virtual bool detect();
    virtual void done();
    // Ends the conditions and actions and unregisters every listener.
    virtual void removeAll();
    virtual void serialize(const rapidjson::Value& value);
    virtual void serialize(CsbLoader* loader, stExpCsbNode* node);

    unsigned int getId() const { return _id; }
    void setEnabled(bool enabled) { _enabled = enabled; }
    bool isEnabled() const { return _enabled; }
    // The custom event listeners, one per event.
    const stage::Vector<stage::EventListenerCustom*>& getListeners() const { return _listeners; }
    const stage::Vector<BaseTriggerCondition*>& getConditions() const { return _conditions; }
    const stage::Vector<BaseTriggerAction*>& getActions() const { return _actions; }

protected:
    TriggerObj() = default;

private:
    // Listens for the event named by the id's decimal text; negative ids are ignored.
    void listenFor(int eventId);

    stage::Vector<BaseTriggerCondition*> _conditions;
    stage::Vector<BaseTriggerAction*> _actions;
    unsigned int _id = ~0u;
    bool _enabled = true;
    stage::Vector<stage::EventListenerCustom*> _listeners;
};

}  // namespace editor
