#pragma once

#include <rapidjson/document.h>

#include "stage/foundation/Ref.h"

namespace editor {

class CsbLoader;
struct stExpCsbNode;

// The base of the game's trigger conditions, created by class name through the object
// factory. The packed serialize gets the description's data node, or null when it has none.
class BaseTriggerCondition : public stage::Ref {
public:
    ~BaseTriggerCondition() override = default;
    virtual bool init() { return true; }
    virtual bool detect() { return true; }
    virtual void serialize(const rapidjson::Value& value) {}
    virtual void serialize(CsbLoader* loader, stExpCsbNode* node) {}
    virtual void removeAll() {}

protected:
    BaseTriggerCondition() = default;
};

// The base of the game's trigger actions.
class BaseTriggerAction : public stage::Ref {
public:
    ~BaseTriggerAction() override = default;
    virtual bool init() { return true; }
    virtual void done() {}
    virtual void serialize(const rapidjson::Value& value) {}
    virtual void serialize(CsbLoader* loader, stExpCsbNode* node) {}
    virtual void removeAll() {}

protected:
    BaseTriggerAction() = default;
};

}  // namespace editor
