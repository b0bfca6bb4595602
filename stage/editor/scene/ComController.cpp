/*
 * Supplies a mostly empty base for game logic: entering the scene schedules updates on the owner,
 * and derived classes override the hooks they need.
 */
#include "stage/editor/scene/ComController.h"

#include "stage/scene/Node.h"

namespace editor {

stage::ObjectFactory::TInfo ComController::__Type("ComController", &ComController::createInstance);

ComController::ComController() { _name = "STComController"; }

ComController::~ComController() = default;

ComController* ComController::create() {
    auto* component = new ComController();
    component->init();
    component->autorelease();
    return component;
}

stage::Ref* ComController::createInstance() { return create(); }

bool ComController::init() { return true; }

void ComController::onEnter() {
    // The owner node is scheduled, not the component, so without an owner nothing happens.
    if (_owner != nullptr) _owner->scheduleUpdate();
}

void ComController::onExit() {}

void ComController::update(float) {}

bool ComController::isEnabled() const { return _enabled; }

void ComController::setEnabled(bool enabled) { _enabled = enabled; }

}  // namespace editor
