#pragma once
// The large white activity spinner: twelve spokes, one turn a second, drawn from the
// loop's clock while it animates.
#include "ComPlatfrom/kit/View.h"

namespace stage::account {

class Spinner : public View {
public:
    static std::shared_ptr<Spinner> create(const Rect& frame);
    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return animating_; }

protected:
    explicit Spinner(const Rect& frame) : View(frame) { setUserInteractionEnabled(false); }
    void drawContent(Canvas& canvas) const override;
    bool isAnimatingContent() const override { return animating_; }

private:
    bool animating_ = false;
};

}  // namespace stage::account
