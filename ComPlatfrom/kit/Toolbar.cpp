/*
 * Turns a list of items into a row of buttons. Titled items get the width of their text plus
 * padding, and the space left over is split evenly among the flexible ones. Positions come from
 * the bounds at the time of the setItems call. A button remembers just its index, and tapItem
 * looks up the action in items_.
 */
#include "ComPlatfrom/kit/Toolbar.h"

#include "ComPlatfrom/kit/Button.h"
#include "ComPlatfrom/kit/Canvas.h"

namespace stage::account {

std::shared_ptr<Toolbar> Toolbar::create(const Rect& frame) { return std::shared_ptr<Toolbar>(new Toolbar(frame)); }

void Toolbar::setItems(std::vector<ToolbarItem> items) {
    // Walks a copy, since removeFromSuperview erases from the list being walked.
    for (const auto& sub : std::vector<std::shared_ptr<View>>(subviews())) sub->removeFromSuperview();
    items_ = std::move(items);
    constexpr double kPadding = 12;
    double fixed = kPadding;
    size_t flexible = 0;
    std::vector<double> widths;
    for (const ToolbarItem& item : items_) {
        const double w = item.flexible ? 0 : Canvas::measureText(item.title, Font::system(17), 0, 1).width + 2 * kPadding;
        widths.push_back(w);
        fixed += w;
        if (item.flexible) ++flexible;
    }
    // With a width of 320 and buttons of 60 and 80, fixed is 152, so one flexible item gets 156.
    const double spare = flexible ? std::max(0.0, bounds().size.width - fixed - kPadding) / static_cast<double>(flexible) : 0;
    double x = kPadding;
    std::weak_ptr<View> weak = weak_from_this();
    for (size_t i = 0; i < items_.size(); ++i) {
        if (items_[i].flexible) {
            x += spare;
            continue;
        }
        auto button = Button::create(Rect(x, 0, widths[i], bounds().size.height));
        button->setTitle(items_[i].title, Font::system(17), Color::white());
        // Weak, because the bar owns the button and the button owns this closure.
        button->addTarget([weak, i](Button&) {
            if (auto bar = std::dynamic_pointer_cast<Toolbar>(weak.lock())) bar->tapItem(i);
        });
        addSubview(button);
        x += widths[i];
    }
}

void Toolbar::tapItem(size_t index) {
    if (index >= items_.size() || items_[index].flexible) return;
    // Copied, as the action may call setItems and replace the item it came from.
    std::function<void()> action = items_[index].action;
    if (action) action();
}

}  // namespace stage::account
