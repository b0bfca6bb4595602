#pragma once
// The loading overlay a passport request lays over a screen while it waits: a black 0.5
// veil that swallows touches, with a spinner and an optional title in a small black box.
// It fades in and out over 0.3 seconds and tells its delegate when it has gone.
#include "ComPlatfrom/kit/View.h"

#include <memory>
#include <optional>
#include <string>

namespace stage::account {

class Label;
class Spinner;

class LoadViewDelegate {
public:
    virtual ~LoadViewDelegate() = default;
    virtual void closeLoadView() = 0;
};

class LoadView : public View {
public:
    static constexpr int kBoxTag = 3075;
    static constexpr int kSpinnerTag = 3076;
    static constexpr int kTitleTag = 3077;

    static std::shared_ptr<LoadView> create(const std::optional<std::string>& title, const Rect& frame);
    // From alpha 0 to 1 over 0.3 seconds.
    void showView();
    // To alpha 0 over 0.3 seconds, then the delegate's closeLoadView, then removal.
    void dismissView();
    // Places the spinner and the label for a title or none; the label's text stays.
    void modifyTitle(const std::optional<std::string>& title);
    // The overlay keeps its delegate (the request) until it has told it.
    void setDelegate(std::shared_ptr<LoadViewDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<LoadViewDelegate> delegate() const { return delegate_; }

private:
    explicit LoadView(const Rect& frame);
    void build(const std::optional<std::string>& title);
    std::shared_ptr<LoadViewDelegate> delegate_;
    std::shared_ptr<View> box_;
    std::shared_ptr<Spinner> spinner_;
    std::shared_ptr<Label> title_;
};

}  // namespace stage::account
