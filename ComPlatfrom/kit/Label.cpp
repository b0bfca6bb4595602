/*
 * Keeps a text with its look and hands both to the canvas for drawing and measuring. Setters mark
 * the label for redrawing but do not resize it; sizeToFit has to be called for that, after the
 * text, font and line count are set.
 */
#include "ComPlatfrom/kit/Label.h"

#include "ComPlatfrom/kit/Canvas.h"

namespace stage::account {

std::shared_ptr<Label> Label::create(const Rect& frame) { return std::shared_ptr<Label>(new Label(frame)); }

std::shared_ptr<Label> Label::create(const Rect& frame, const std::string& text, const Font& font, const Color& color,
                                     TextAlignment alignment) {
    std::shared_ptr<Label> label = create(frame);
    label->setText(text);
    label->setFont(font);
    label->setTextColor(color);
    label->setTextAlignment(alignment);
    label->setBackgroundColor(Color::clear());
    return label;
}

Label::Label(const Rect& frame) : View(frame) { setUserInteractionEnabled(false); }

void Label::setText(const std::string& text) {
    text_ = text;
    setNeedsDisplay();
}
void Label::setFont(const Font& font) {
    font_ = font;
    setNeedsDisplay();
}
void Label::setTextColor(const Color& color) {
    color_ = color;
    setNeedsDisplay();
}
void Label::setTextAlignment(TextAlignment alignment) {
    alignment_ = alignment;
    setNeedsDisplay();
}
void Label::setNumberOfLines(int lines) {
    // Negative counts become 0, which means any number of lines.
    lines_ = lines < 0 ? 0 : lines;
    setNeedsDisplay();
}

Size Label::sizeThatFits() const {
    // A single line is measured with width 0, meaning unwrapped; otherwise the current width sets
    // the wrapping.
    return Canvas::measureText(text_, font_, lines_ == 1 ? 0 : bounds().size.width, lines_);
}

void Label::sizeToFit() {
    const Rect old = frame();
    // Measured before the frame changes, because wrapped text depends on the old width.
    const Size size = sizeThatFits();
    setFrame(Rect(old.origin, size));
}

void Label::drawContent(Canvas& canvas) const {
    canvas.drawText(text_, font_, color_, bounds(), alignment_, lines_, true);
}

}  // namespace stage::account
