#pragma once
// Drawing of the account kit over cairo image surfaces, with text laid out by Pango
// (fontconfig picks a CJK font for the characters the first face lacks).
#include "ComPlatfrom/kit/KitTypes.h"

#include <cstddef>
#include <memory>
#include <string>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace stage::account {

class Bitmap;

enum class ImageFit { Stretch, AspectFill, AspectFit, Center };

class Canvas {
public:
    explicit Canvas(cairo_t* cr) : cr_(cr) {}
    cairo_t* context() const { return cr_; }

    void fillRoundedRect(const Rect& rect, double radius, const Color& color);
    void strokeRoundedRect(const Rect& rect, double radius, double width, const Color& color);
    void clipRoundedRect(const Rect& rect, double radius);
    void drawImage(const Bitmap& image, const Rect& rect, ImageFit fit = ImageFit::Stretch, double alpha = 1);
    // Text in `rect`, wrapped to its width; `lines` 0 for any number; centred vertically
    // when asked, else from the top.
    void drawText(const std::string& text, const Font& font, const Color& color, const Rect& rect,
                  TextAlignment alignment, int lines, bool centerVertically);
    // The size the text takes, wrapped to `maxWidth` (0: no wrapping).
    static Size measureText(const std::string& text, const Font& font, double maxWidth, int lines);

    // What wrapped texts of any number of lines have handed the text library since the
    // last reset: bytes in all, and the most at once. A long text is handed a window of a
    // few lines at a time, so both stay in proportion to its length and its lines' width.
    struct TextLayoutCounts {
        size_t bytes = 0;
        size_t largest = 0;
    };
    static TextLayoutCounts textLayoutCounts();
    static void resetTextLayoutCounts();

    // A transparent surface of w x h pixels, and the same pixels as a bitmap.
    static cairo_surface_t* createSurface(int width, int height);
    static std::shared_ptr<Bitmap> bitmapFromSurface(cairo_surface_t* surface, double scale);
    // The image as a premultiplied surface (cached with the bitmap).
    static cairo_surface_t* surfaceOf(const Bitmap& image);

private:
    void drawWrappedText(const std::string& text, const Font& font, const Color& color, const Rect& rect,
                         TextAlignment alignment, bool centerVertically);
    cairo_t* cr_;
};

}  // namespace stage::account
