/*
 * Keeps a button's look and turns one finger's press and release into calls to its targets. A
 * touch is tracked from touchBegan until the same id ends or is cancelled, and that tracking is
 * also the highlighted state. Changes to the look or the touch state request a redraw, and
 * drawContent then paints the image with the title over it.
 */
#include "ComPlatfrom/kit/Button.h"

#include "ComPlatfrom/kit/Bitmap.h"
#include "ComPlatfrom/kit/Canvas.h"

namespace stage::account {

std::shared_ptr<Button> Button::create(const Rect& frame) { return std::shared_ptr<Button>(new Button(frame)); }

void Button::setImage(std::shared_ptr<Bitmap> image, ControlState state) {
    (state == ControlState::Selected ? selectedImage_ : normal_) = std::move(image);
    setNeedsDisplay();
}

std::shared_ptr<Bitmap> Button::image(ControlState state) const {
    return state == ControlState::Selected ? selectedImage_ : normal_;
}

// A selected button without a selected image falls back to the normal one.
std::shared_ptr<Bitmap> Button::shownImage() const { return selected_ && selectedImage_ ? selectedImage_ : normal_; }

std::string Button::imageName() const {
    std::shared_ptr<Bitmap> shown = shownImage();
    return shown ? shown->name() : std::string();
}

void Button::setTitle(const std::string& title, const Font& font, const Color& color) {
    title_ = title;
    titleFont_ = font;
    titleColor_ = color;
    setNeedsDisplay();
}

void Button::setEnabled(bool enabled) {
    enabled_ = enabled;
    setNeedsDisplay();
}

void Button::setSelected(bool selected) {
    selected_ = selected;
    setNeedsDisplay();
}

void Button::sizeToFit() {
    const Rect old = frame();
    Size size;
    if (std::shared_ptr<Bitmap> shown = shownImage())
        size = shown->size();
    else
        size = Canvas::measureText(title_, titleFont_, 0, 1);
    // The origin stays, so the button grows or shrinks from its top left corner.
    setFrame(Rect(old.origin, size));
}

void Button::sendActions() {
    // A copy: a target may add targets or drop the button.
    std::shared_ptr<View> keep = shared_from_this();
    const std::vector<Action> actions = actions_;
    for (const Action& action : actions)
        if (action) action(*this);
}

void Button::touchBegan(intptr_t id, Point) {
    // While one finger is tracked, a second one is ignored.
    if (!enabled_ || trackingSet_) return;
    tracking_ = id;
    trackingSet_ = true;
    setNeedsDisplay();
}

void Button::touchMoved(intptr_t, Point) {}

void Button::touchEnded(intptr_t id, Point point) {
    if (!trackingSet_ || id != tracking_) return;
    // Tracking ends before the targets run, so they see the button no longer highlighted.
    trackingSet_ = false;
    tracking_ = 0;
    setNeedsDisplay();
    // Enabled is tested again because the button may have been disabled during the press.
    if (enabled_ && bounds().contains(point)) sendActions();
}

void Button::touchCancelled(intptr_t id) {
    if (!trackingSet_ || id != tracking_) return;
    trackingSet_ = false;
    tracking_ = 0;
    setNeedsDisplay();
}

void Button::drawContent(Canvas& canvas) const {
    if (std::shared_ptr<Bitmap> shown = shownImage()) canvas.drawImage(*shown, bounds(), ImageFit::Stretch, enabled_ ? 1 : 0.5);
    if (!title_.empty()) {
        Color color = titleColor_;
        // Halves the title's own alpha, so 0.8 draws at 0.4.
        if (!enabled_) color.a *= 0.5;
        canvas.drawText(title_, titleFont_, color, bounds(), TextAlignment::Center, 1, true);
    }
}

}  // namespace stage::account
