#pragma once

#include "stage/actions/ExtraAction.h"

namespace stage {

// Builds the pair chain of a sequence or spawn: (((first, a), b), c) ... with
// Pair::createWithTwoActions, taking actions from next() until it yields null. A lone
// first action is paired with an ExtraAction. Null when first is null.
template <class Pair, class Next>
Pair* pairFromLeft(FiniteTimeAction* first, Next next) {
    if (first == nullptr) return nullptr;
    FiniteTimeAction* now = next();
    if (now == nullptr) return Pair::createWithTwoActions(first, ExtraAction::create());
    Pair* pair = nullptr;
    for (FiniteTimeAction* previous = first; now != nullptr; now = next()) {
        pair = Pair::createWithTwoActions(previous, now);
        if (pair == nullptr) return nullptr;
        previous = pair;
    }
    return pair;
}

// The same over a vector of actions; null for an empty one.
template <class Pair, class List>
Pair* pairFromLeftInList(const List& actions) {
    ssize_t index = 0;
    auto next = [&]() -> FiniteTimeAction* { return index < actions.size() ? actions.at(index++) : nullptr; };
    FiniteTimeAction* first = next();
    return pairFromLeft<Pair>(first, next);
}

}  // namespace stage
