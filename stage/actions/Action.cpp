/*
 * Supplies the default behaviour of an action: binding to a node and letting it go, with steps and
 * updates that do nothing.
 */
#include "stage/actions/Action.h"

#include <cstdio>

namespace stage {

std::string Action::description() const {
    char text[64];
    std::snprintf(text, sizeof(text), "<Action | Tag = %d", _tag);
    return text;
}

void Action::startWithTarget(Node* target) {
    _originalTarget = target;
    _target = target;
}

void Action::stop() { _target = nullptr; }

void Action::step(float) {}

void Action::update(float) {}

}  // namespace stage
