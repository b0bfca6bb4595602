#pragma once
// The account kit's view: a rectangle in its superview with bounds, centre and transform
// (origin top left, y down), alpha, background, corner radius, clipping, masks, tags,
// gesture recognisers and animations of its geometry and alpha. Model values change at
// once; presented() gives what is shown now, while an animation runs.
#include "ComPlatfrom/kit/KitTypes.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

typedef struct _cairo cairo_t;

namespace stage::account {

class Bitmap;
class Canvas;
class GestureRecognizer;
class Window;
struct AnimationGroup;

class View : public std::enable_shared_from_this<View> {
public:
    // What is shown at the current time.
    struct Presented {
        Point center;
        Rect bounds;
        Transform transform;
        double alpha = 1;
        Point contentOffset;  // a scroll view's: the origin of its bounds
        Rect frame() const;
    };
    using Changes = std::function<void()>;
    using Completion = std::function<void(bool finished)>;

    static std::shared_ptr<View> create(const Rect& frame);
    virtual ~View();
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    // ---- geometry ----
    // The bounding box of the transformed bounds around the centre, in the superview.
    Rect frame() const;
    void setFrame(const Rect& frame);
    const Rect& bounds() const { return bounds_; }
    void setBounds(const Rect& bounds);
    Point center() const { return center_; }
    void setCenter(Point center);
    const Transform& transform() const { return transform_; }
    void setTransform(const Transform& transform);
    double alpha() const { return alpha_; }
    void setAlpha(double alpha);
    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden);
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    // Depth first, self included; none when no view has the tag.
    std::shared_ptr<View> viewWithTag(int tag);

    // ---- look ----
    const Color& backgroundColor() const { return background_; }
    void setBackgroundColor(const Color& color);
    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double radius);
    double borderWidth() const { return borderWidth_; }
    const Color& borderColor() const { return borderColor_; }
    void setBorder(double width, const Color& color);
    bool clipsToBounds() const { return clips_; }
    void setClipsToBounds(bool clips);
    // Only this rectangle (bounds coordinates) shows; none removes the mask.
    const std::optional<Rect>& maskRect() const { return mask_; }
    void setMaskRect(const std::optional<Rect>& rect);
    bool isUserInteractionEnabled() const { return interaction_; }
    void setUserInteractionEnabled(bool enabled) { interaction_ = enabled; }

    // ---- hierarchy ----
    void addSubview(const std::shared_ptr<View>& view);
    void insertSubviewAtIndex(const std::shared_ptr<View>& view, size_t index);
    void bringSubviewToFront(const std::shared_ptr<View>& view);
    // Also ends the animations of this view and its subviews (completions get false).
    virtual void removeFromSuperview();
    const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
    std::shared_ptr<View> superview() const { return superview_.lock(); }
    // The window this view is in, or none.
    Window* window() const;
    bool isDescendantOf(const View* ancestor) const;

    // Between this view's bounds and another view's (or the screen's, for none).
    Point convertPoint(Point point, const View* to) const;
    Point convertPointFrom(Point point, const View* from) const;
    Rect convertRect(const Rect& rect, const View* to) const;

    // ---- animations ----
    static void animate(double duration, const Changes& changes, Completion completion = nullptr);
    static void animate(double duration, double delay, AnimationCurve curve, const Changes& changes,
                        Completion completion = nullptr);
    // A damped spring that settles exactly at the end of the duration.
    static void animateSpring(double duration, double delay, double damping, double velocity, const Changes& changes,
                              Completion completion = nullptr);
    // Ends every animation of this view: values jump to the model; completions get false.
    void removeAllAnimations();
    bool hasAnimations() const { return !animations_.empty(); }
    Presented presented() const;

    // ---- gestures and touches ----
    void addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer);
    const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const { return recognizers_; }
    // The deepest visible view that takes touches at `point` (bounds coordinates).
    virtual std::shared_ptr<View> hitTest(Point point);
    // Touches in this view's bounds; the default hands them to the superview.
    virtual void touchBegan(intptr_t id, Point point);
    virtual void touchMoved(intptr_t id, Point point);
    virtual void touchEnded(intptr_t id, Point point);
    virtual void touchCancelled(intptr_t id);

    // ---- drawing ----
    // `scale` pixels per point; transparent around when not opaque (white otherwise).
    std::shared_ptr<Bitmap> renderToBitmap(double scale, bool opaque);
    // Draws this view and its subviews with their presented values; the cairo context has
    // this view's superview coordinates. `own` false skips this view's alpha and transform
    // (a window's are applied when it is composited).
    void renderTree(cairo_t* cr, bool own) const;
    // Something in the view changed: its window draws again.
    void setNeedsDisplay();
    // Whether this view or a subview is animating.
    bool treeHasAnimations() const;

protected:
    explicit View(const Rect& frame);
    // Draws the view's own content over its background, in bounds coordinates.
    virtual void drawContent(Canvas& canvas) const;
    // Content that changes with time by itself (a spinner) keeps its window drawing.
    virtual bool isAnimatingContent() const { return false; }
    virtual void didMoveToWindow() {}

private:
    friend struct AnimationGroup;
    friend class AnimationRecorder;
    enum class Property { Center, Bounds, Transform, Alpha };
    struct PropertyAnimation {
        Property property;
        std::vector<double> from;
        std::vector<double> to;
        std::shared_ptr<AnimationGroup> group;
    };
    void willChange(Property property, std::vector<double> to);
    std::vector<double> presentedValues(Property property) const;
    void dropAnimation(const AnimationGroup* group);
    void endAnimationsInTree();
    void notifyMovedToWindow();
    void movedOrFaded();

    Rect bounds_;
    Point center_;
    Transform transform_;
    double alpha_ = 1;
    bool hidden_ = false;
    int tag_ = 0;
    Color background_ = Color::clear();
    double cornerRadius_ = 0;
    double borderWidth_ = 0;
    Color borderColor_ = Color::black();
    bool clips_ = false;
    std::optional<Rect> mask_;
    bool interaction_ = true;
    std::vector<std::shared_ptr<View>> subviews_;
    std::weak_ptr<View> superview_;
    std::vector<std::shared_ptr<GestureRecognizer>> recognizers_;
    std::vector<PropertyAnimation> animations_;
};

using ViewPtr = std::shared_ptr<View>;

}  // namespace stage::account
