#pragma once

#include "stage/foundation/FontDefinition.h"
#include "stage/foundation/math/Geometry.h"

namespace stage {

// The content size (points) of the texture that Texture2D::initWithString would make of
// the text, found by laying the text out without drawing or uploading it; false where
// that texture would fail to initialise.
bool textTextureContentSize(const char* text, const FontDefinition& textDefinition, Size& contentSize);

}  // namespace stage
