#pragma once

namespace stage {

// Where one letter lies in a font atlas and how it is placed. Cell geometry (u, v,
// width, height) is in points with pages addressed top-down; offsets and advance are in
// pixels.
struct FontLetterDefinition {
    unsigned short charCode = 0;  // the UTF-16 code unit
    float u = 0;                  // left edge of the cell on its page
    float v = 0;                  // top edge of the cell on its page
    float width = 0;
    float height = 0;
    float offsetX = 0;  // from the pen to the cell's left edge
    float offsetY = 0;  // from the line's top to the cell's top
    int pageIndex = 0;
    bool isValid = false;  // false: nothing to draw and no advance
    int advance = 0;
    int bottomClip = 0;  // from the cell's bottom to the bottom of the line box
};

}  // namespace stage
