/*
 * Keeps a tree of views, animates their geometry and alpha, routes touches and draws through
 * cairo. A parent owns its subviews and they point back weakly. The setters for centre, bounds,
 * transform and alpha report to willChange before they store the new value. Inside an animate
 * block that records an animation in the current group, while the stored value jumps to its end at
 * once. Drawing blends the two through presented(), whereas hit testing and coordinate conversion
 * use the stored values. Timers on the main loop take animations off and run the completions.
 */
#include "ComPlatfrom/kit/View.h"

#include "ComPlatfrom/kit/Animation.h"
#include "ComPlatfrom/kit/Bitmap.h"
#include "ComPlatfrom/kit/Canvas.h"
#include "ComPlatfrom/kit/GestureRecognizer.h"
#include "ComPlatfrom/kit/MainLoop.h"
#include "ComPlatfrom/kit/Window.h"

#include "ComPlatfrom/kit/CairoLibrary.h"

#include <algorithm>
#include <cmath>

namespace stage::account {

namespace {

std::vector<double> pointValues(Point p) { return {p.x, p.y}; }
std::vector<double> rectValues(const Rect& r) { return {r.origin.x, r.origin.y, r.size.width, r.size.height}; }
std::vector<double> transformValues(const Transform& t) { return {t.a, t.b, t.c, t.d, t.tx, t.ty}; }

// The box is built around the centre, and the bounds origin plays no part, so scrolling does not
// move a frame. A 100 by 40 view centred on (50, 20) and turned by 90 degrees gives a 40 by 100
// box at (30, -30).
Rect transformedBox(Point center, const Rect& bounds, const Transform& t) {
    const double w = bounds.size.width / 2, h = bounds.size.height / 2;
    if (t.isIdentity()) return Rect(center.x - w, center.y - h, 2 * w, 2 * h);
    double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    for (const Point corner : {Point(-w, -h), Point(w, -h), Point(-w, h), Point(w, h)}) {
        const Point p = t.apply(corner);
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    return Rect(center.x + minX, center.y + minY, maxX - minX, maxY - minY);
}

// The map from a view's bounds coordinates to its superview's bounds coordinates.
Transform toSuperview(Point center, const Rect& bounds, const Transform& t) {
    const Transform toLayer{1, 0, 0, 1, -bounds.origin.x - bounds.size.width / 2,
                            -bounds.origin.y - bounds.size.height / 2};
    // The point is made relative to the middle of the bounds first, so the transform turns and
    // scales around the centre. With no transform, bounds of 200 by 400 with origin (0, 100) and
    // centre (100, 200), the point (10, 110) becomes (-90, -190) and then (10, 10).
    Transform m = t.concat(toLayer);
    m.tx += center.x;
    m.ty += center.y;
    return m;
}

// Makes the group current just while the changes run, which is how willChange finds it. The outer
// group is put back afterwards, so animate calls can be nested.
void startAnimationGroup(const std::shared_ptr<AnimationGroup>& group, const View::Changes& changes) {
    std::shared_ptr<AnimationGroup>& current = currentAnimationGroup();
    std::shared_ptr<AnimationGroup> outer = current;
    current = group;
    if (changes) changes();
    current = outer;
    // Nothing moved, or nothing to wait for: the completion runs with the next loop pass.
    const double wait = group->live > 0 ? group->delay + group->duration : 0;
    // The closure holds the group, so it lives until its completion is due even if no view refers
    // to it any more. A nonzero endEntry means that this timer is still pending.
    group->endEntry = MainLoop::main().schedule(wait, [group]() {
        group->endEntry = 0;
        group->finish(!group->interrupted);
    });
}

}  // namespace

Rect View::Presented::frame() const { return transformedBox(center, bounds, transform); }

// The constructor is protected, so std::make_shared cannot reach it.
std::shared_ptr<View> View::create(const Rect& frame) { return std::shared_ptr<View>(new View(frame)); }

// Sets the fields directly. The setters would record an animation when a view is created inside an
// animate block, and weak_from_this gives nothing until a shared_ptr owns the view.
View::View(const Rect& frame) {
    bounds_ = Rect(0, 0, frame.size.width, frame.size.height);
    center_ = Point(frame.midX(), frame.midY());
}

View::~View() {
    // Groups still running lose this view's share.
    for (PropertyAnimation& a : animations_)
        if (a.group) --a.group->live;
}

Rect View::frame() const { return transformedBox(center_, bounds_, transform_); }

void View::setFrame(const Rect& frame) {
    // As on the phone, a frame sets the size of the bounds as if the transform were identity.
    setBounds(Rect(bounds_.origin, frame.size));
    // Size and centre are separate properties, so one frame change can add two animations to a
    // group. The bounds origin is kept, and with it the scroll position.
    setCenter(Point(frame.midX(), frame.midY()));
}

void View::setBounds(const Rect& bounds) {
    // Must come before the store: willChange reads the old value as the start of the animation.
    // The same order holds in the setters for centre, transform and alpha.
    willChange(Property::Bounds, rectValues(bounds));
    bounds_ = bounds;
    // Unlike a move, a new size or origin changes the picture itself, so a window is redrawn too.
    setNeedsDisplay();
}

void View::setCenter(Point center) {
    willChange(Property::Center, pointValues(center));
    center_ = center;
    movedOrFaded();
}

void View::setTransform(const Transform& transform) {
    willChange(Property::Transform, transformValues(transform));
    transform_ = transform;
    movedOrFaded();
}

void View::setAlpha(double alpha) {
    // NaN would pass through std::clamp unchanged. Both corrections come before willChange, so the
    // animation ends on the value that is stored.
    if (!std::isfinite(alpha)) alpha = 1;
    alpha = std::clamp(alpha, 0.0, 1.0);
    willChange(Property::Alpha, {alpha});
    alpha_ = alpha;
    movedOrFaded();
}

// Hiding is not an animated property: it takes effect at once, even inside an animate block.
void View::setHidden(bool hidden) {
    hidden_ = hidden;
    setNeedsDisplay();
}

std::shared_ptr<View> View::viewWithTag(int tag) {
    // Tags start at 0, so a search for 0 normally stops at the first view without a tag of its
    // own.
    if (tag_ == tag) return shared_from_this();
    for (const auto& sub : subviews_)
        if (auto found = sub->viewWithTag(tag)) return found;
    return nullptr;
}

void View::setBackgroundColor(const Color& color) {
    background_ = color;
    setNeedsDisplay();
}
void View::setCornerRadius(double radius) {
    cornerRadius_ = std::max(0.0, radius);
    setNeedsDisplay();
}
void View::setBorder(double width, const Color& color) {
    borderWidth_ = std::max(0.0, width);
    borderColor_ = color;
    setNeedsDisplay();
}
void View::setClipsToBounds(bool clips) {
    clips_ = clips;
    setNeedsDisplay();
}
void View::setMaskRect(const std::optional<Rect>& rect) {
    mask_ = rect;
    setNeedsDisplay();
}

// ---- hierarchy ----

void View::addSubview(const std::shared_ptr<View>& view) { insertSubviewAtIndex(view, subviews_.size()); }

void View::insertSubviewAtIndex(const std::shared_ptr<View>& view, size_t index) {
    // Refuses the view itself and its ancestors, as either would close a loop in the tree and the
    // walks up to the root would not end.
    if (!view || view.get() == this || isDescendantOf(view.get())) return;
    // The argument may refer to an element of the very list erased from below, so a copy keeps the
    // view alive and reachable.
    std::shared_ptr<View> keep = view;
    std::shared_ptr<View> old = view->superview();
    if (old.get() == this) {
        subviews_.erase(std::find(subviews_.begin(), subviews_.end(), view));
    } else if (old) {
        auto& siblings = old->subviews_;
        siblings.erase(std::find(siblings.begin(), siblings.end(), view));
        old->setNeedsDisplay();
    }
    // The index applies to the list after the view was taken out. Bringing A to the front of A, B,
    // C asks for index 3, which is cut to 2 and gives B, C, A.
    subviews_.insert(subviews_.begin() + static_cast<long>(std::min(index, subviews_.size())), keep);
    keep->superview_ = weak_from_this();
    // Also runs for a reorder under the same parent, so didMoveToWindow can be called with the
    // window unchanged.
    keep->notifyMovedToWindow();
    setNeedsDisplay();
}

void View::bringSubviewToFront(const std::shared_ptr<View>& view) {
    if (view && view->superview().get() == this) insertSubviewAtIndex(view, subviews_.size());
}

void View::removeFromSuperview() {
    std::shared_ptr<View> parent = superview();
    if (!parent) return;
    // The parent's list may hold the last reference, and erasing it would destroy this view in the
    // middle of the method.
    std::shared_ptr<View> keep = shared_from_this();
    auto& siblings = parent->subviews_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), keep), siblings.end());
    superview_.reset();
    // Asked of the parent, because this view can no longer reach the window once superview_ is
    // reset.
    parent->setNeedsDisplay();
    // A removed view's animations end, so their completions cannot hold it for good.
    endAnimationsInTree();
    notifyMovedToWindow();
}

void View::notifyMovedToWindow() {
    didMoveToWindow();
    // A copy, since an override of didMoveToWindow may add or remove subviews.
    for (const auto& sub : std::vector<std::shared_ptr<View>>(subviews_)) sub->notifyMovedToWindow();
}

void View::endAnimationsInTree() {
    removeAllAnimations();
    for (const auto& sub : std::vector<std::shared_ptr<View>>(subviews_)) sub->endAnimationsInTree();
}

Window* View::window() const {
    const View* v = this;
    while (std::shared_ptr<View> parent = v->superview()) v = parent.get();
    // Only the root of the tree is tested, so a detached tree gives null.
    return dynamic_cast<Window*>(const_cast<View*>(v));
}

bool View::isDescendantOf(const View* ancestor) const {
    for (const View* v = this; v != nullptr;) {
        // A view counts as its own descendant.
        if (v == ancestor) return true;
        std::shared_ptr<View> parent = v->superview();
        v = parent.get();
    }
    return false;
}

// Screen coordinates: a window's superview space is the screen.
Point View::convertPoint(Point point, const View* to) const {
    Point p = point;
    for (const View* v = this; v != nullptr;) {
        // Climbs to the screen first, then goes down into the target, so the two views need no
        // common ancestor. Stored values are used, so during an animation the result is for the
        // end position.
        p = toSuperview(v->center_, v->bounds_, v->transform_).apply(p);
        std::shared_ptr<View> parent = v->superview();
        v = parent.get();
    }
    return to ? to->convertPointFrom(p, nullptr) : p;
}

Point View::convertPointFrom(Point point, const View* from) const {
    Point p = from ? from->convertPoint(point, nullptr) : point;
    std::vector<const View*> chain;
    for (const View* v = this; v != nullptr;) {
        chain.push_back(v);
        std::shared_ptr<View> parent = v->superview();
        v = parent.get();
    }
    // The chain was gathered from this view upwards, but a screen point has to pass through the
    // root first.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        Transform inverse;
        // A transform that cannot be inverted, such as a scale of 0, makes the whole result (0,
        // 0).
        if (!toSuperview((*it)->center_, (*it)->bounds_, (*it)->transform_).invert(inverse)) return Point();
        p = inverse.apply(p);
    }
    return p;
}

// Converts all four corners, since under a rotation two opposite ones would not give the enclosing
// box.
Rect View::convertRect(const Rect& rect, const View* to) const {
    double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    for (const Point corner : {rect.origin, Point(rect.maxX(), rect.minY()), Point(rect.minX(), rect.maxY()),
                               Point(rect.maxX(), rect.maxY())}) {
        const Point p = convertPoint(corner, to);
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

// ---- animations ----

void View::animate(double duration, const Changes& changes, Completion completion) {
    animate(duration, 0, AnimationCurve::EaseInOut, changes, std::move(completion));
}

void View::animate(double duration, double delay, AnimationCurve curve, const Changes& changes,
                   Completion completion) {
    auto group = std::make_shared<AnimationGroup>();
    group->start = MainLoop::main().now();
    group->delay = std::isfinite(delay) && delay > 0 ? delay : 0;
    // With a duration of 0 willChange records nothing, so live stays 0 and the completion is due
    // on the next pass with true, whatever the delay.
    group->duration = std::isfinite(duration) && duration > 0 ? duration : 0;
    group->kind = curve == AnimationCurve::Linear ? AnimationGroup::Kind::Linear : AnimationGroup::Kind::EaseInOut;
    group->completion = std::move(completion);
    startAnimationGroup(group, changes);
}

void View::animateSpring(double duration, double delay, double damping, double velocity, const Changes& changes,
                         Completion completion) {
    auto group = std::make_shared<AnimationGroup>();
    group->start = MainLoop::main().now();
    group->delay = std::isfinite(delay) && delay > 0 ? delay : 0;
    group->duration = std::isfinite(duration) && duration > 0 ? duration : 0;
    group->kind = AnimationGroup::Kind::Spring;
    group->damping = std::isfinite(damping) ? damping : 1;
    group->velocity = std::isfinite(velocity) ? velocity : 0;
    group->completion = std::move(completion);
    startAnimationGroup(group, changes);
}

// Replaces the property's running animation, so there is at most one per property. Inside an
// animate block the new one starts from what is shown now: if alpha is halfway from 0 to 1 in a
// linear animation and is then animated to 0, it runs from 0.5 to 0 without a jump.
void View::willChange(Property property, std::vector<double> to) {
    const std::shared_ptr<AnimationGroup>& group = currentAnimationGroup();
    if (!group || group->duration <= 0) {
        // A plain change ends a running animation of the same property.
        for (auto it = animations_.begin(); it != animations_.end(); ++it)
            if (it->property == property) {
                std::shared_ptr<AnimationGroup> old = it->group;
                animations_.erase(it);
                // While the group's end timer is pending, only the count goes down and the timer
                // completes the group later.
                if (--old->live == 0 && !old->done && old->endEntry == 0) old->finish(true);
                break;
            }
        return;
    }
    // Read before the erase below, as the running animation is needed to work out the shown value.
    std::vector<double> from = presentedValues(property);
    for (auto it = animations_.begin(); it != animations_.end(); ++it)
        if (it->property == property) {
            --it->group->live;
            animations_.erase(it);
            break;
        }
    // Nothing to show, so the group does not count this property and may end early.
    if (from == to) return;
    animations_.push_back(PropertyAnimation{property, std::move(from), std::move(to), group});
    // Counts animated properties, not views: a frame change that alters size and centre adds 2.
    ++group->live;
    // The end of the group takes the animation off again.
    std::weak_ptr<View> weak = weak_from_this();
    // Weak: a group that has gone must not be mistaken for a newer one at its address.
    std::weak_ptr<AnimationGroup> ending = group;
    const double wait = group->delay + group->duration;
    MainLoop::main().schedule(wait, [weak, ending]() {
        std::shared_ptr<View> view = weak.lock();
        std::shared_ptr<AnimationGroup> finished = ending.lock();
        if (view && finished) view->dropAnimation(finished.get());
    });
    // Marks the window as needing a redraw, although the shown value has yet to move.
    movedOrFaded();
}

// Matches by group, so a late timer leaves alone a property that a newer group has taken over. The
// first timer of a group removes all its entries from this view, and later ones find nothing.
void View::dropAnimation(const AnimationGroup* group) {
    const size_t before = animations_.size();
    animations_.erase(std::remove_if(animations_.begin(), animations_.end(),
                                     [group](const PropertyAnimation& a) {
                                         if (a.group.get() != group) return false;
                                         // Counting here is sound because std::remove_if applies
                                         // the predicate exactly once to each element.
                                         --a.group->live;
                                         return true;
                                     }),
                      animations_.end());
    // One more redraw, so the final stored value gets shown.
    if (animations_.size() != before) movedOrFaded();
}

void View::removeAllAnimations() {
    if (animations_.empty()) return;
    std::vector<PropertyAnimation> removed;
    // Emptied first, so this view already shows its stored values when the groups are settled.
    removed.swap(animations_);
    for (PropertyAnimation& a : removed) {
        // If other views still animate in the group, it runs on to its end time and then reports
        // false.
        a.group->interrupted = true;
        if (--a.group->live == 0 && !a.group->done) {
            std::shared_ptr<AnimationGroup> group = a.group;
            // The last animation has gone, so the end timer is replaced by an earlier finish.
            // Leaving it would let the group end twice.
            if (group->endEntry != 0) MainLoop::main().cancel(group->endEntry);
            group->endEntry = 0;
            // Completions run from the loop, never inside the caller's own change.
            MainLoop::main().post([group]() { group->finish(false); });
        }
    }
    movedOrFaded();
}

// Starts from the stored value and overwrites it if the property is animating.
std::vector<double> View::presentedValues(Property property) const {
    std::vector<double> model;
    switch (property) {
    case Property::Center: model = pointValues(center_); break;
    case Property::Bounds: model = rectValues(bounds_); break;
    case Property::Transform: model = transformValues(transform_); break;
    case Property::Alpha: model = {alpha_}; break;
    }
    const double now = MainLoop::main().now();
    for (const PropertyAnimation& a : animations_) {
        if (a.property != property || a.from.size() != model.size()) continue;
        const double p = a.group->progress(now);
        // From 0 to 200 at progress 0.25 gives 50.
        for (size_t i = 0; i < model.size(); ++i) model[i] = a.from[i] + (a.to[i] - a.from[i]) * p;
    }
    return model;
}

View::Presented View::presented() const {
    Presented p;
    const std::vector<double> c = presentedValues(Property::Center);
    const std::vector<double> b = presentedValues(Property::Bounds);
    const std::vector<double> t = presentedValues(Property::Transform);
    p.center = Point(c[0], c[1]);
    p.bounds = Rect(b[0], b[1], b[2], b[3]);
    p.transform = Transform{t[0], t[1], t[2], t[3], t[4], t[5]};
    // Progress beyond 1 would carry alpha out of its range, so it is clamped again here.
    p.alpha = std::clamp(presentedValues(Property::Alpha)[0], 0.0, 1.0);
    p.contentOffset = p.bounds.origin;
    return p;
}

bool View::treeHasAnimations() const {
    if (!animations_.empty() || (!hidden_ && isAnimatingContent())) return true;
    for (const auto& sub : subviews_)
        if (sub->treeHasAnimations()) return true;
    return false;
}

// ---- touches ----

void View::addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer) {
    if (!recognizer) return;
    // The view owns the recogniser, so it hands over only a weak pointer to itself.
    recognizer->attach(weak_from_this());
    recognizers_.push_back(recognizer);
}

std::shared_ptr<View> View::hitTest(Point point) {
    // Tests the stored alpha, so a view fading out to 0 stops taking touches as soon as the fade
    // is set up.
    if (hidden_ || !interaction_ || alpha_ < 0.01) return nullptr;
    // A subview that sticks out of its parent gets no touches there, even where it is drawn.
    if (!bounds_.contains(point)) return nullptr;
    // Later subviews are drawn on top, so they are asked first.
    for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
        const std::shared_ptr<View>& sub = *it;
        Transform inverse;
        // A subview squeezed flat has no inverse and covers no area, so it is passed over.
        if (!toSuperview(sub->center_, sub->bounds_, sub->transform_).invert(inverse)) continue;
        if (auto hit = sub->hitTest(inverse.apply(point))) return hit;
    }
    return shared_from_this();
}

// Hands the touch up with its point converted at every step, until an override keeps it or the
// root is reached.
void View::touchBegan(intptr_t id, Point point) {
    if (auto parent = superview()) parent->touchBegan(id, convertPoint(point, parent.get()));
}
void View::touchMoved(intptr_t id, Point point) {
    if (auto parent = superview()) parent->touchMoved(id, convertPoint(point, parent.get()));
}
void View::touchEnded(intptr_t id, Point point) {
    if (auto parent = superview()) parent->touchEnded(id, convertPoint(point, parent.get()));
}
void View::touchCancelled(intptr_t id) {
    if (auto parent = superview()) parent->touchCancelled(id);
}

// ---- drawing ----

void View::setNeedsDisplay() {
    // A view outside any window marks nothing; insertSubviewAtIndex asks again once it is put in.
    if (Window* w = window()) w->markDirty();
}

// A window's own place, alpha and transform apply when it is composited: its picture stays.
void View::movedOrFaded() {
    if (superview() || dynamic_cast<Window*>(this) == nullptr) setNeedsDisplay();
}

void View::drawContent(Canvas&) const {}

// Draws in a fixed order: background, own content, subviews, border. The presented values are read
// once at the start, so one pass uses the same state throughout.
void View::renderTree(cairo_t* cr, bool own) const {
    if (hidden_) return;
    const Presented p = presented();
    if (own && p.alpha <= 0) return;
    cairo_library::cairo_save(cr);
    if (own) {
        const Transform& t = p.transform;
        // Moving to the centre, transforming and stepping back by half the size makes the
        // transform act around the centre and leaves the origin at the layer's top left corner.
        cairo_library::cairo_translate(cr, p.center.x, p.center.y);
        cairo_matrix_t m;
        cairo_library::cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
        cairo_library::cairo_transform(cr, &m);
        cairo_library::cairo_translate(cr, -p.bounds.size.width / 2, -p.bounds.size.height / 2);
    }
    // A translucent view is drawn as a whole and then blended once. Two overlapping opaque black
    // subviews under an alpha of 0.5 stay at 50 percent where they overlap, instead of reaching
    // 75.
    const bool group = own && p.alpha < 1;
    if (group) cairo_library::cairo_push_group(cr);
    const Rect layer(0, 0, p.bounds.size.width, p.bounds.size.height);
    Canvas canvas(cr);
    // Set before the background is filled, so the mask cuts everything the view draws, border and
    // subviews included.
    if (mask_) {
        cairo_library::cairo_rectangle(cr, mask_->minX(), mask_->minY(), mask_->size.width, mask_->size.height);
        cairo_library::cairo_clip(cr);
    }
    canvas.fillRoundedRect(layer, cornerRadius_, background_);
    // Comes after the background, which fills the same rounded shape anyway, and limits the
    // content and subviews.
    if (clips_) canvas.clipRoundedRect(layer, cornerRadius_);
    // Applies the scroll position: with an origin of (0, 100), content at y 110 appears at 10. It
    // is undone after the subviews so that the border stays on the edge.
    cairo_library::cairo_translate(cr, -p.bounds.origin.x, -p.bounds.origin.y);
    drawContent(canvas);
    for (const auto& sub : subviews_) sub->renderTree(cr, true);
    cairo_library::cairo_translate(cr, p.bounds.origin.x, p.bounds.origin.y);
    // The border lies over the content, as a layer's does.
    canvas.strokeRoundedRect(layer, cornerRadius_, borderWidth_, borderColor_);
    if (group) {
        cairo_library::cairo_pop_group_to_source(cr);
        cairo_library::cairo_paint_with_alpha(cr, p.alpha);
    }
    cairo_library::cairo_restore(cr);
}

std::shared_ptr<Bitmap> View::renderToBitmap(double scale, bool opaque) {
    if (!std::isfinite(scale) || scale <= 0) scale = 1;
    // Rounded up, so a partly covered last pixel is kept: 10.25 points at scale 2 make 21 pixels.
    const int w = static_cast<int>(std::ceil(bounds_.size.width * scale));
    const int h = static_cast<int>(std::ceil(bounds_.size.height * scale));
    // Multiplied in 64 bits, as the product of two ints could overflow before the limit is
    // checked.
    if (w <= 0 || h <= 0 || static_cast<uint64_t>(w) * static_cast<uint64_t>(h) > Bitmap::kMaxPixels) return nullptr;
    cairo_surface_t* surface = Canvas::createSurface(w, h);
    cairo_t* cr = cairo_library::cairo_create(surface);
    if (opaque) {
        cairo_library::cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_library::cairo_paint(cr);
    }
    cairo_library::cairo_scale(cr, scale, scale);
    // Leaves out this view's own centre, transform and alpha, so its top left corner lands on the
    // first pixel. A hidden view draws nothing, but a bitmap is still made.
    renderTree(cr, false);
    cairo_library::cairo_destroy(cr);
    std::shared_ptr<Bitmap> bitmap = Canvas::bitmapFromSurface(surface, scale);
    // The surface is released only after the bitmap has been made from it; cairo_destroy above
    // gave up just the context's own reference.
    cairo_library::cairo_surface_destroy(surface);
    return bitmap;
}

}  // namespace stage::account
