#pragma once
// Stands in for an embedded web page: records the address it was asked to show and draws
// it as text; the system opener (xdg-open) starts only when asked.
#include "ComPlatfrom/kit/View.h"

namespace stage::account {

class Label;

class WebPlaceholder : public View {
public:
    static std::shared_ptr<WebPlaceholder> create(const Rect& frame);
    void loadURL(const std::string& url);
    const std::string& url() const { return url_; }
    // Hands the address to the desktop's opener; false when it cannot start.
    bool openExternally() const;

private:
    explicit WebPlaceholder(const Rect& frame) : View(frame) {}
    std::string url_;
    std::shared_ptr<Label> label_;
};

}  // namespace stage::account
