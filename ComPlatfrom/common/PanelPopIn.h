#pragma once
// The opening of a panel screen in a window of its own: a black veil over the game,
// invisible at first, and the panel growing from nothing to the adapted scale while the
// veil darkens to 0.5.
#include "ComPlatfrom/kit/View.h"

#include <memory>

namespace stage::account {

class PanelPopIn {
public:
    static constexpr double kDuration = 0.3;
    // The veil, added to `root` over the whole screen at alpha 0.
    static std::shared_ptr<View> addVeil(View& root, Size screen);
    static void popIn(const std::shared_ptr<View>& veil, const std::shared_ptr<View>& panel);
};

}  // namespace stage::account
