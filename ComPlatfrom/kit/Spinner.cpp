/*
 * Draws a ring of spokes whose brightest one is picked from the main loop's clock at each drawing.
 * No phase is stored, so starting and stopping only flip a flag and ask for a redraw, and the flag
 * also tells the view whether its content is animating.
 */
#include "ComPlatfrom/kit/Spinner.h"

#include "ComPlatfrom/kit/Canvas.h"
#include "ComPlatfrom/kit/MainLoop.h"

#include "ComPlatfrom/kit/CairoLibrary.h"

#include <cmath>

namespace stage::account {

std::shared_ptr<Spinner> Spinner::create(const Rect& frame) { return std::shared_ptr<Spinner>(new Spinner(frame)); }

void Spinner::startAnimating() {
    animating_ = true;
    setNeedsDisplay();
}

void Spinner::stopAnimating() {
    animating_ = false;
    setNeedsDisplay();
}

void Spinner::drawContent(Canvas& canvas) const {
    // A stopped spinner hides, as the phone's does.
    if (!animating_) return;
    constexpr int kSpokes = 12;
    cairo_t* cr = canvas.context();
    const Rect b = bounds();
    const double radius = std::min(b.size.width, b.size.height) / 2;
    // At 0.5 s this is floor(6) % 12, so spoke 6 leads.
    const int lead = static_cast<int>(std::floor(MainLoop::main().now() * kSpokes)) % kSpokes;
    cairo_library::cairo_save(cr);
    cairo_library::cairo_translate(cr, b.midX(), b.midY());
    cairo_library::cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_library::cairo_set_line_width(cr, radius * 0.16);
    for (int i = 0; i < kSpokes; ++i) {
        // The quarter turn back puts spoke 0 at the top.
        const double angle = 2 * M_PI * i / kSpokes - M_PI / 2;
        // Steps since a spoke last led; adding kSpokes keeps it from going negative. With spoke 6
        // leading, spoke 5 has age 1 and alpha about 0.94, while spoke 7 has age 11 and about
        // 0.36.
        const int age = (lead - i + kSpokes) % kSpokes;
        cairo_library::cairo_set_source_rgba(cr, 1, 1, 1, 1.0 - 0.7 * age / kSpokes);
        cairo_library::cairo_move_to(cr, std::cos(angle) * radius * 0.5, std::sin(angle) * radius * 0.5);
        cairo_library::cairo_line_to(cr, std::cos(angle) * radius * 0.9, std::sin(angle) * radius * 0.9);
        cairo_library::cairo_stroke(cr);
    }
    cairo_library::cairo_restore(cr);
}

}  // namespace stage::account
