/*
 * Shows alerts in windows of their own and keeps a process-wide list of those on the screen.
 * show() builds a fresh window, enters the alert in the list and makes the window key; close()
 * undoes both. A tap travels from the button through a weak reference to clickButton(), which
 * closes the alert before calling the delegate. The list owns its alerts, so a caller may drop its
 * pointer after show().
 */
#include "ComPlatfrom/kit/Alert.h"

#include "ComPlatfrom/kit/Button.h"
#include "ComPlatfrom/kit/Environment.h"
#include "ComPlatfrom/kit/Label.h"
#include "ComPlatfrom/kit/Window.h"

#include <algorithm>

namespace stage::account {

namespace {

std::vector<std::shared_ptr<Alert>>& shownAlerts() {
    static std::vector<std::shared_ptr<Alert>> alerts;
    return alerts;
}

constexpr double kAlertWidth = 270;
constexpr double kAlertButtonHeight = 44;

}  // namespace

std::shared_ptr<Alert> Alert::create(const std::string& title, const std::string& message,
                                     const std::vector<std::string>& buttons) {
    std::shared_ptr<Alert> alert(new Alert());
    alert->title_ = title;
    alert->message_ = message;
    alert->buttons_ = buttons;
    return alert;
}

// Returns a copy, so the caller's list stays as it was when alerts open or close later.
std::vector<std::shared_ptr<Alert>> Alert::visibleAlerts() { return shownAlerts(); }

void Alert::dismissAll() {
    // The loop runs over a copy because close() erases from the shared list. The delegates hear
    // nothing on this path.
    for (const auto& alert : std::vector<std::shared_ptr<Alert>>(shownAlerts())) alert->close();
}

bool Alert::isVisible() const {
    const auto& alerts = shownAlerts();
    return std::any_of(alerts.begin(), alerts.end(), [this](const auto& a) { return a.get() == this; });
}

void Alert::build() {
    const Size screen = Environment::shared().screenSize();
    window_ = Window::create(Rect(0, 0, screen.width, screen.height));
    window_->setWindowLevel(Window::kLevelAlert);
    window_->setBackgroundColor(Color::black(0.4));
    auto titleLabel = Label::create(Rect(16, 20, kAlertWidth - 32, 0));
    titleLabel->setText(title_);
    titleLabel->setFont(Font::boldSystem(17));
    titleLabel->setNumberOfLines(0);
    titleLabel->setTextAlignment(TextAlignment::Center);
    titleLabel->sizeToFit();
    // Fitting may change the width too, so the frame is set again with the full 238 and just the
    // fitted height is kept; otherwise the centred text could sit off centre.
    titleLabel->setFrame(Rect(16, 20, kAlertWidth - 32, titleLabel->bounds().size.height));
    auto messageLabel = Label::create(Rect(16, titleLabel->frame().maxY() + 6, kAlertWidth - 32, 0));
    messageLabel->setText(message_);
    messageLabel->setFont(Font::system(13));
    messageLabel->setNumberOfLines(0);
    messageLabel->setTextAlignment(TextAlignment::Center);
    messageLabel->sizeToFit();
    messageLabel->setFrame(
        Rect(16, titleLabel->frame().maxY() + 6, kAlertWidth - 32, messageLabel->bounds().size.height));
    const double buttonsTop = messageLabel->frame().maxY() + 20;
    const size_t count = std::max<size_t>(1, buttons_.size());
    // Two buttons side by side, more stacked.
    const bool row = buttons_.size() <= 2;
    // With buttonsTop at 83, one or two buttons give a height of 127 and three give 83 + 132 =
    // 215. With no buttons the box still keeps one empty row of 44.
    const double height = buttonsTop + (row ? kAlertButtonHeight : kAlertButtonHeight * static_cast<double>(count));
    auto box = View::create(Rect((screen.width - kAlertWidth) / 2, (screen.height - height) / 2, kAlertWidth, height));
    box->setBackgroundColor(Color::rgb(248, 248, 248));
    box->setCornerRadius(12);
    box->setClipsToBounds(true);
    box->addSubview(titleLabel);
    box->addSubview(messageLabel);
    // The alert owns the window, which holds the buttons and their handlers; a strong pointer in a
    // handler would close that circle and keep the alert alive.
    std::weak_ptr<Alert> weak = weak_from_this();
    for (size_t i = 0; i < buttons_.size(); ++i) {
        const double w = row ? kAlertWidth / static_cast<double>(count) : kAlertWidth;
        const Rect frame = row ? Rect(w * static_cast<double>(i), buttonsTop, w, kAlertButtonHeight)
                               : Rect(0, buttonsTop + kAlertButtonHeight * static_cast<double>(i), w,
                                      kAlertButtonHeight);
        auto button = Button::create(frame);
        button->setTitle(buttons_[i], Font::system(17), Color::rgb(0, 122, 255));
        button->setBorder(0.5, Color::rgb(200, 200, 200));
        const int index = static_cast<int>(i);
        button->addTarget([weak, index](Button&) {
            if (auto alert = weak.lock()) alert->clickButton(index);
        });
        box->addSubview(button);
    }
    window_->addSubview(box);
}

void Alert::show() {
    // A second show() while visible does nothing. After a close the alert can be shown again,
    // since build() makes a new window.
    if (isVisible()) return;
    build();
    shownAlerts().push_back(shared_from_this());
    window_->makeKeyAndVisible();
}

void Alert::close() {
    auto& alerts = shownAlerts();
    // The list may hold the last reference, so without this one the erase could destroy the alert
    // before window_ is used below.
    std::shared_ptr<Alert> keep = shared_from_this();
    alerts.erase(std::remove(alerts.begin(), alerts.end(), keep), alerts.end());
    if (window_) window_->removeFromSuperview();
    window_.reset();
}

void Alert::clickButton(int index) {
    if (index < 0 || index >= static_cast<int>(buttons_.size())) return;
    // Keeps the alert alive past close(), because the delegate receives a reference to it.
    std::shared_ptr<Alert> keep = shared_from_this();
    // Closing first means the delegate finds this alert gone from the list and may show it again
    // at once.
    close();
    if (std::shared_ptr<AlertDelegate> delegate = delegate_.lock()) delegate->alertViewClickedButtonAtIndex(*this, index);
}

}  // namespace stage::account
