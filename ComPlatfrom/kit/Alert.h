#pragma once
// A modal alert: title, message and one or more buttons in a box over a dimmed alert-level
// window; a button tells the delegate its index and closes the alert.
#include "ComPlatfrom/kit/KitTypes.h"

#include <memory>
#include <string>
#include <vector>

namespace stage::account {

class Alert;
class Window;

class AlertDelegate {
public:
    virtual ~AlertDelegate() = default;
    virtual void alertViewClickedButtonAtIndex(Alert& alert, int index) = 0;
};

class Alert : public std::enable_shared_from_this<Alert> {
public:
    static std::shared_ptr<Alert> create(const std::string& title, const std::string& message,
                                         const std::vector<std::string>& buttons);
    // The alerts on the screen, oldest first.
    static std::vector<std::shared_ptr<Alert>> visibleAlerts();
    static void dismissAll();

    const std::string& title() const { return title_; }
    const std::string& message() const { return message_; }
    const std::vector<std::string>& buttonTitles() const { return buttons_; }
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    void setDelegate(std::weak_ptr<AlertDelegate> delegate) { delegate_ = std::move(delegate); }
    void show();
    bool isVisible() const;
    // What a tap on that button does: the alert closes, then the delegate hears the index.
    void clickButton(int index);
    std::shared_ptr<Window> window() const { return window_; }

private:
    Alert() = default;
    void build();
    void close();
    std::string title_;
    std::string message_;
    std::vector<std::string> buttons_;
    int tag_ = 0;
    std::weak_ptr<AlertDelegate> delegate_;
    std::shared_ptr<Window> window_;
};

}  // namespace stage::account
