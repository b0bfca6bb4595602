#include "stage/text/StatsLabels.h"

#include "stage/scene/Director.h"
#include "stage/text/LabelAtlas.h"

namespace stage {
namespace {

// Cells of the glyph image, in pixels, and the character of the first cell.
constexpr int kCellWidth = 12;
constexpr int kCellHeight = 32;
constexpr int kFirstChar = '.';

Node* createLabel(const std::string& text, Texture2D* glyphs) {
    LabelAtlas* label = LabelAtlas::create();
    // Cells are counted in the image's pixels; the director scales the label instead.
    label->setIgnoreContentScaleFactor(true);
    if (!label->initWithString(text, glyphs, kCellWidth, kCellHeight, kFirstChar)) return nullptr;
    return label;
}

void setString(Node* label, const std::string& text) {
    if (auto* atlas = dynamic_cast<LabelAtlas*>(label)) atlas->setString(text);
}

}  // namespace

void StatsLabels::install() {
    Director::StatsLabelHooks hooks;
    hooks.create = createLabel;
    hooks.setString = setString;
    Director::setStatsLabelHooks(hooks);
}

namespace {

// Installed while the program initialises: no director exists yet, so this only stores
// the two hooks.
const bool s_installedAtStart = (StatsLabels::install(), true);

}  // namespace

}  // namespace stage

extern "C" const char stage_text_stats_labels = 0;
