#pragma once

// Conditions the generated grid bindings test before a call reaches the engine (their
// tables name them in @guard): state that exists only while an effect runs, and grids
// that were never initialised.

namespace stage::lua_words {

// True when the tile effect has been started on a target and the cell (column, row) lies
// inside its grid; NaN and far-off cells are outside.
template <class Action>
bool tileOfStartedEffect(const Action* action, float column, float row) {
    if (action->getTarget() == nullptr) return false;
    const auto& size = action->getGridSize();
    return column >= 0 && row >= 0 && column < size.width && row < size.height;
}

}  // namespace stage::lua_words
