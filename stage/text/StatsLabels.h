#pragma once

namespace stage {

// Gives the director its statistics labels: character-map labels (LabelAtlas) over the
// built-in glyph image. The director sits below the text area and cannot make them
// itself, so this installs the hooks it calls (Director::setStatsLabelHooks).
//
// Every program that links the text area has them from its start: this file installs
// them while the program initialises, and the area's link options keep the linker from
// leaving the file out (see stage_text_stats_labels below). A program that puts the
// area's objects together some other way calls install() before turning the display on.
class StatsLabels {
public:
    // Idempotent; the first call (or one after other hooks) rebuilds the labels of a
    // director that already has a view.
    static void install();
};

}  // namespace stage

// Defined beside the installer; programs that link the text area ask the linker for it
// (stage/text/CMakeLists.txt), which brings the installer into every such program.
extern "C" const char stage_text_stats_labels;
