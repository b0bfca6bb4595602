/*
 * Provides an action with empty update and step; with no state to copy, clone and reverse simply
 * create a new one.
 */
#include "stage/actions/ExtraAction.h"

#include "stage/actions/ActionSupport.h"

#include <new>

namespace stage {

ExtraAction* ExtraAction::create() { return autoreleaseOrDelete(new (std::nothrow) ExtraAction(), true); }

ExtraAction* ExtraAction::clone() const { return ExtraAction::create(); }

ExtraAction* ExtraAction::reverse() const { return ExtraAction::create(); }

void ExtraAction::update(float) {}

void ExtraAction::step(float) {}

}  // namespace stage
