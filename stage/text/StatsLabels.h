#pragma once

namespace stage {

// Gives the director its statistics labels: character-map labels (LabelAtlas) over the
// built-in glyph image. The director sits below the text area and cannot make them
// itself, so this installs the hooks it calls (Director::setStatsLabelHooks).
//
// The script host installs them when its Lua stack starts, so every program that runs
// scripts can show statistics; programs without scripts call install() before turning
// the display on.
class StatsLabels {
public:
    // Idempotent; the first call (or one after other hooks) rebuilds the labels of a
    // director that already has a view.
    static void install();
};

}  // namespace stage
