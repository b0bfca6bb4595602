/*
 * Holds UTF-8 text that is edited only at its end, while the delegate is told of changes in UTF-16
 * units. Typing and deleting first offer the change, then alter the text, then run the
 * editing-changed actions; a refusal leaves everything as it was. Committed text skips the offer
 * but still runs the actions. Editing starts with a touch released inside the field or a direct
 * call, and the window server is told of each start and end.
 */
#include "ComPlatfrom/kit/TextField.h"

#include "ComPlatfrom/kit/Canvas.h"
#include "ComPlatfrom/kit/Window.h"
#include "ComPlatfrom/kit/WindowServer.h"

#include <algorithm>

namespace stage::account {

std::shared_ptr<TextField> TextField::create(const Rect& frame) {
    return std::shared_ptr<TextField>(new TextField(frame));
}

std::string TextField::changedText(const std::string& text, TextRange range, const std::string& replacement) {
    const size_t start = byteOffsetOfUnit(text, range.location);
    const size_t end = byteOffsetOfUnit(text, range.location + range.length);
    // For "abcd", range {1, 2} and "X" this gives "a" + "X" + "d". The max keeps the tail from
    // beginning before the cut, which would repeat text.
    return text.substr(0, start) + replacement + text.substr(std::max(start, end));
}

void TextField::setText(const std::string& text) {
    text_ = text;
    setNeedsDisplay();
}
void TextField::setPlaceholder(const std::string& placeholder) {
    placeholder_ = placeholder;
    setNeedsDisplay();
}
void TextField::setFont(const Font& font) {
    font_ = font;
    setNeedsDisplay();
}
void TextField::setTextColor(const Color& color) {
    color_ = color;
    setNeedsDisplay();
}
void TextField::setSecureTextEntry(bool secure) {
    secure_ = secure;
    setNeedsDisplay();
}

void TextField::setLeftView(const std::shared_ptr<View>& view) {
    if (leftView_) leftView_->removeFromSuperview();
    leftView_ = view;
    // A null view just removes the old one.
    if (!view) return;
    const Rect f = view->frame();
    // Moved to the left edge and centred vertically, keeping its size: a 10 high view in a 40 high
    // field lands at y = 15.
    view->setFrame(Rect(0, (bounds().size.height - f.size.height) / 2, f.size.width, f.size.height));
    addSubview(view);
}

void TextField::changed() {
    setNeedsDisplay();
    // A copy, because an action may add another target and reallocate changed_ during the loop.
    // Targets added this way first run at the next change.
    const std::vector<Action> actions = changed_;
    for (const Action& action : actions)
        if (action) action(*this);
}

bool TextField::offer(TextRange range, const std::string& replacement) {
    std::shared_ptr<TextFieldDelegate> delegate = delegate_.lock();
    if (!delegate) return true;
    // Keeps the field alive through the callback, which may release it.
    std::shared_ptr<View> keep = shared_from_this();
    return delegate->shouldChangeCharactersInRange(*this, range, replacement);
}

bool TextField::insertText(const std::string& text) {
    if (text.empty()) return false;
    // An empty range at the end means a pure insertion. The delegate is asked while text_ still
    // holds the old text.
    if (!offer(TextRange{utf16Length(text_), 0}, text)) return false;
    text_ += text;
    changed();
    return true;
}

void TextField::commitText(const std::string& text) {
    if (text.empty()) return;
    text_ += text;
    changed();
}

bool TextField::deleteBackward() {
    if (text_.empty()) return false;
    // The start of the last code point.
    size_t last = 0;
    // Code points differ in length, so the walk goes from the front and remembers the last one.
    // For "a" followed by an emoji of 4 bytes and 2 units, last is 1, units is 2 and the range
    // offered is {1, 2}; erasing from byte 1 leaves "a".
    int units = 1;
    for (size_t i = 0; i < text_.size();) {
        const CodePoint cp = codePointAt(text_, i);
        last = i;
        units = cp.units;
        i += cp.length;
    }
    const uint64_t length = utf16Length(text_);
    if (!offer(TextRange{length - static_cast<uint64_t>(units), static_cast<uint64_t>(units)}, std::string()))
        return false;
    text_.erase(last);
    changed();
    return true;
}

bool TextField::pressReturn() {
    std::shared_ptr<TextFieldDelegate> delegate = delegate_.lock();
    // With no one to ask, the answer is yes, as with the delegate's default.
    if (!delegate) return true;
    std::shared_ptr<View> keep = shared_from_this();
    return delegate->textFieldShouldReturn(*this);
}

bool TextField::becomeFirstResponder() {
    if (editing_) return true;
    if (std::shared_ptr<TextFieldDelegate> delegate = delegate_.lock())
        if (!delegate->textFieldShouldBeginEditing(*this)) return false;
    // Set before the server is told, so a nested call returns at the first check.
    // resignFirstResponder() clears it first for the same reason.
    editing_ = true;
    WindowServer::shared().setFirstResponder(shared_from_this());
    setNeedsDisplay();
    return true;
}

bool TextField::resignFirstResponder() {
    if (!editing_) return true;
    editing_ = false;
    WindowServer::shared().resignFirstResponder(this);
    setNeedsDisplay();
    return true;
}

void TextField::touchEnded(intptr_t, Point point) {
    if (bounds().contains(point)) becomeFirstResponder();
}

void TextField::didMoveToWindow() {
    // A field taken out of its window while editing must not stay first responder.
    if (editing_ && window() == nullptr) resignFirstResponder();
}

void TextField::drawContent(Canvas& canvas) const {
    const double left = leftView_ ? leftView_->frame().maxX() : 0;
    // A 10 wide left view in a 200 wide field leaves the text 190, starting at x = 10.
    const Rect area(left, 0, bounds().size.width - left, bounds().size.height);
    if (text_.empty()) {
        // The placeholder is drawn as it is, even in a secure field.
        if (!placeholder_.empty())
            canvas.drawText(placeholder_, font_, Color::rgb(199, 199, 205), area, TextAlignment::Left, 1, true);
        return;
    }
    std::string shown;
    if (secure_) {
        // One bullet per character: the text itself never reaches a picture.
        for (size_t i = 0; i < text_.size();) {
            shown += "\xE2\x80\xA2";
            // Steps by the code point's bytes, so a two-byte letter gives one bullet, not two.
            i += codePointAt(text_, i).length;
        }
    } else {
        shown = text_;
    }
    canvas.drawText(shown, font_, color_, area, TextAlignment::Left, 1, true);
}

}  // namespace stage::account
