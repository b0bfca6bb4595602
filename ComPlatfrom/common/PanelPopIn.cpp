/*
 * Adds an invisible black veil under a root view, then animates veil and panel together to their
 * open state.
 */
#include "ComPlatfrom/common/PanelPopIn.h"

#include "ComPlatfrom/common/CommonFunc.h"

namespace stage::account {

std::shared_ptr<View> PanelPopIn::addVeil(View& root, Size screen) {
    root.setBackgroundColor(Color::clear());
    std::shared_ptr<View> veil = View::create(Rect(0, 0, screen.width, screen.height));
    veil->setBackgroundColor(Color::black());
    veil->setAlpha(0);
    root.addSubview(veil);
    return veil;
}

void PanelPopIn::popIn(const std::shared_ptr<View>& veil, const std::shared_ptr<View>& panel) {
    const double k = CommonFunc::getAdaptCoefficient();
    // Only end values are set here, so the panel must already be shrunk for it to grow to scale k.
    View::animate(kDuration, [veil, panel, k]() {
        veil->setAlpha(0.5);
        panel->setTransform(Transform::scale(k, k));
    });
}

}  // namespace stage::account
