/*
 * Builds a dimming overlay with a centred box and fades it in and out. create runs the constructor
 * and then build, which lays out the box, spinner and label and lets modifyTitle place the last
 * two. showView and dismissView animate the alpha of the whole overlay, and the end of the
 * dismissal releases the delegate and detaches the view.
 */
#include "ComPlatfrom/common/LoadView.h"

#include "ComPlatfrom/kit/Label.h"
#include "ComPlatfrom/kit/Spinner.h"

namespace stage::account {

namespace {
constexpr double kLoadBoxSide = 100;
constexpr double kLoadSpinnerSide = 30;
constexpr double kLoadFade = 0.3;
}  // namespace

std::shared_ptr<LoadView> LoadView::create(const std::optional<std::string>& title, const Rect& frame) {
    std::shared_ptr<LoadView> view(new LoadView(frame));
    view->build(title);
    return view;
}

LoadView::LoadView(const Rect& frame) : View(frame) {}

void LoadView::build(const std::optional<std::string>& title) {
    // The half transparency sits in the background colour, not in the view's alpha, so the box
    // stays solid black and the fades can use the full range from 0 to 1.
    setBackgroundColor(Color::black(0.5));
    setUserInteractionEnabled(true);
    const Rect area = bounds();
    box_ = View::create(Rect(0, 0, kLoadBoxSide, kLoadBoxSide));
    box_->setCenter(Point(area.midX(), area.midY()));
    box_->setBackgroundColor(Color::black());
    box_->setCornerRadius(10);
    box_->setTag(kBoxTag);
    addSubview(box_);

    spinner_ = Spinner::create(Rect(0, 0, kLoadSpinnerSide, kLoadSpinnerSide));
    spinner_->setTag(kSpinnerTag);
    spinner_->startAnimating();
    box_->addSubview(spinner_);

    title_ = Label::create(Rect(0, 0, kLoadBoxSide, 15));
    title_->setTag(kTitleTag);
    title_->setText(title.value_or(std::string()));
    title_->setFont(Font::boldSystem(15));
    title_->setTextColor(Color::rgb(180, 180, 180));
    title_->setTextAlignment(TextAlignment::Center);
    title_->setBackgroundColor(Color::clear());
    box_->addSubview(title_);
    modifyTitle(title);
}

void LoadView::modifyTitle(const std::optional<std::string>& title) {
    const double half = kLoadBoxSide / 2;
    // Half the box is 50, so with a title the spinner centres at (50, 35) above the label at (50,
    // 75); without one it sits at (50, 50).
    spinner_->setCenter(Point(half, title ? half - 15 : half));
    title_->setCenter(Point(half, half + 25));
}

void LoadView::showView() {
    setAlpha(0);
    std::shared_ptr<View> self = shared_from_this();
    View::animate(kLoadFade, [self]() { self->setAlpha(1); });
}

void LoadView::dismissView() {
    std::shared_ptr<View> self = shared_from_this();
    std::weak_ptr<LoadView> weak = std::static_pointer_cast<LoadView>(self);
    View::animate(
        kLoadFade, [self]() { self->setAlpha(0); },
        [weak](bool) {
            // The completion holds the view weakly, so it does nothing once the view is gone.
            // Moving the delegate into a local keeps it alive through closeLoadView, and a second
            // dismissal finds none to call.
            std::shared_ptr<LoadView> view = weak.lock();
            if (!view) return;
            // The delegate goes with this call: it is told once.
            std::shared_ptr<LoadViewDelegate> delegate = std::move(view->delegate_);
            view->delegate_.reset();
            if (delegate) delegate->closeLoadView();
            view->removeFromSuperview();
        });
}

}  // namespace stage::account
