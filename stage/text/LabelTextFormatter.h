#pragma once

namespace stage {

class Label;

// Lays out the letters of an atlas label, working on the label's fields directly. The
// label calls, in order: createStringSprites, then (when the text is too wide)
// multilineText and createStringSprites again, then alignText. Positions are in points;
// the font's offsets, advances and kernings are pixels (divided by the content scale).
class LabelTextFormatter {
public:
    // Places every letter of the laid-out text (integer pen, kerning, line feeds, the
    // vertical placement, the clip margin) and sets the label's content size. False for
    // an empty text.
    static bool createStringSprites(Label* label);
    // Inserts line feeds so that no line is wider than the label's maximum line width.
    static bool multilineText(Label* label);
    // Shifts whole lines for centre and right alignment.
    static bool alignText(Label* label);
};

}  // namespace stage
