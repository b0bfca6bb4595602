#pragma once

#include "stage/foundation/TextAlignment.h"
#include "stage/foundation/Types.h"
#include "stage/foundation/math/Geometry.h"

#include <string>

namespace stage {

// How system-font text is drawn: the record the device text renderer, textures made
// from text and labels exchange. The field names are the keys scripts use for them.
// The colours are spelled out rather than copied from Color3B::WHITE / BLACK, so that a
// FontDefinition built during static initialisation is right too.
struct FontDefinition {
    std::string fontName;
    int fontSize = 0;
    TextHAlignment fontAlignmentH = TextHAlignment::CENTER;
    TextVAlignment fontAlignmentV = TextVAlignment::TOP;
    Size fontDimensions;  // (0, 0): no fixed box
    Color3B fontFillColor{255, 255, 255};

    bool shadowEnabled = false;
    Size shadowOffset;
    float shadowBlur = 0;
    float shadowOpacity = 0;

    bool strokeEnabled = false;
    Color3B strokeColor{0, 0, 0};
    float strokeSize = 0;
};

}  // namespace stage
