#pragma once

#include "stage/foundation/Macros.h"
#include "stage/foundation/Ref.h"

#include <string>

namespace stage {

class Node;

// Action codes of the component events sent to a JavaScript engine.
enum { kComponentOnEnter = 0, kComponentOnExit = 1, kComponentOnUpdate = 2 };

// A named behaviour attached to a node through the node's ComponentContainer.
class Component : public Ref {
public:
    STAGE_CREATE_FUNC(Component)
    ~Component() override;

    virtual bool init();
    // With a JavaScript engine (script type 2) these report to it; otherwise nothing.
    virtual void onEnter();
    virtual void onExit();
    virtual void update(float delta);
    // Reads nothing; returns true.
    virtual bool serialize(void* r);
    // Nothing in the engine consults the flag.
    virtual bool isEnabled() const { return _enabled; }
    virtual void setEnabled(bool enabled) { _enabled = enabled; }

    const std::string& getName() const { return _name; }
    void setName(const std::string& name) { _name = name; }
    // The node it is attached to (not retained); null when detached.
    Node* getOwner() const { return _owner; }
    void setOwner(Node* owner) { _owner = owner; }
    // The script engine's type when the component was built; 0 without one.
    int getScriptType() const { return _scriptType; }

protected:
    Component();

    Node* _owner = nullptr;
    std::string _name;
    bool _enabled = true;
    int _scriptType = 0;
};

}  // namespace stage
