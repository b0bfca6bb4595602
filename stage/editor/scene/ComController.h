#pragma once

#include "stage/editor/scene/InputDelegate.h"
#include "stage/foundation/Component.h"
#include "stage/foundation/ObjectFactory.h"

namespace editor {

// Carries a scene object's game logic: its owner updates every frame once it enters the
// running scene, and input reaches the handlers a derived class overrides.
class ComController : public stage::Component, public InputDelegate {
public:
    static ComController* create();
    static stage::Ref* createInstance();
    static stage::ObjectFactory::TInfo __Type;
    // Without init, as scripts' "new" makes one.
    ComController();
    ~ComController() override;

    bool init() override;
    void onEnter() override;
    void onExit() override;
    void update(float delta) override;
    bool isEnabled() const override;
    void setEnabled(bool enabled) override;
};

}  // namespace editor
