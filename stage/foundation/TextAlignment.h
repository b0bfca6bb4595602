#pragma once

namespace stage {

// Where text sits horizontally in its box; the values are what scripts pass.
enum class TextHAlignment { LEFT = 0, CENTER = 1, RIGHT = 2 };

// Where text sits vertically in its box; the values are what scripts pass.
enum class TextVAlignment { TOP = 0, CENTER = 1, BOTTOM = 2 };

}  // namespace stage
