#pragma once
// A text label: one font, one colour, an alignment and a line count (0 for any), the text
// centred vertically in its bounds. Takes no touches, so a label in a button passes them on.
#include "ComPlatfrom/kit/View.h"

namespace stage::account {

class Label : public View {
public:
    static std::shared_ptr<Label> create(const Rect& frame = Rect());
    // A clear label with its text and look set.
    static std::shared_ptr<Label> create(const Rect& frame, const std::string& text, const Font& font,
                                         const Color& color, TextAlignment alignment);
    const std::string& text() const { return text_; }
    void setText(const std::string& text);
    const Font& font() const { return font_; }
    void setFont(const Font& font);
    const Color& textColor() const { return color_; }
    void setTextColor(const Color& color);
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment alignment);
    int numberOfLines() const { return lines_; }
    void setNumberOfLines(int lines);
    // The size the text needs within the current width (one line: no wrapping).
    Size sizeThatFits() const;
    // Keeps the top left corner.
    void sizeToFit();

protected:
    explicit Label(const Rect& frame);
    void drawContent(Canvas& canvas) const override;

private:
    std::string text_;
    Font font_ = Font::system(17);
    Color color_ = Color::black();
    TextAlignment alignment_ = TextAlignment::Left;
    int lines_ = 1;
};

}  // namespace stage::account
