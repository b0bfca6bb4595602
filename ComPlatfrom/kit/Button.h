#pragma once
// A button: an image per state (normal, selected), a title with its own font and colour,
// enabled and selected flags, and targets called on touch-up-inside.
#include "ComPlatfrom/kit/View.h"

namespace stage::account {

class Button : public View {
public:
    using Action = std::function<void(Button&)>;
    static std::shared_ptr<Button> create(const Rect& frame = Rect());

    void setImage(std::shared_ptr<Bitmap> image, ControlState state = ControlState::Normal);
    std::shared_ptr<Bitmap> image(ControlState state) const;
    // The bundle name of the image shown now ("" for none).
    std::string imageName() const;
    void setTitle(const std::string& title, const Font& font = Font::system(15), const Color& color = Color::white());
    const std::string& title() const { return title_; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);
    bool isSelected() const { return selected_; }
    void setSelected(bool selected);
    bool isHighlighted() const { return trackingSet_; }
    // The size of the image shown, else of the title.
    void sizeToFit();

    void addTarget(Action action) { actions_.push_back(std::move(action)); }
    void removeAllTargets() { actions_.clear(); }
    // Calls the targets, as a touch-up-inside does.
    void sendActions();

    void touchBegan(intptr_t id, Point point) override;
    void touchMoved(intptr_t id, Point point) override;
    void touchEnded(intptr_t id, Point point) override;
    void touchCancelled(intptr_t id) override;

protected:
    explicit Button(const Rect& frame) : View(frame) {}
    void drawContent(Canvas& canvas) const override;

private:
    std::shared_ptr<Bitmap> shownImage() const;
    std::shared_ptr<Bitmap> normal_;
    std::shared_ptr<Bitmap> selectedImage_;
    std::string title_;
    Font titleFont_ = Font::system(15);
    Color titleColor_ = Color::white();
    bool enabled_ = true;
    bool selected_ = false;
    intptr_t tracking_ = 0;
    bool trackingSet_ = false;
    std::vector<Action> actions_;
};

}  // namespace stage::account
