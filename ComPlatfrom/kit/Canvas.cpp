#include "ComPlatfrom/kit/Canvas.h"

#include "ComPlatfrom/kit/Bitmap.h"

#include "ComPlatfrom/kit/CairoLibrary.h"
#include "ComPlatfrom/kit/GLibLibrary.h"
#include "ComPlatfrom/kit/PangoLibrary.h"
#include "ComPlatfrom/kit/Utf16.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace stage::account {

namespace {

void roundedRectPath(cairo_t* cr, const Rect& r, double radius) {
    radius = std::max(0.0, std::min(radius, std::min(r.size.width, r.size.height) / 2));
    if (radius <= 0) {
        cairo_library::cairo_rectangle(cr, r.minX(), r.minY(), r.size.width, r.size.height);
        return;
    }
    cairo_library::cairo_new_sub_path(cr);
    cairo_library::cairo_arc(cr, r.maxX() - radius, r.minY() + radius, radius, -M_PI / 2, 0);
    cairo_library::cairo_arc(cr, r.maxX() - radius, r.maxY() - radius, radius, 0, M_PI / 2);
    cairo_library::cairo_arc(cr, r.minX() + radius, r.maxY() - radius, radius, M_PI / 2, M_PI);
    cairo_library::cairo_arc(cr, r.minX() + radius, r.minY() + radius, radius, M_PI, 3 * M_PI / 2);
    cairo_library::cairo_close_path(cr);
}

void setColor(cairo_t* cr, const Color& c, double alpha = 1) {
    cairo_library::cairo_set_source_rgba(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a * alpha);
}

// Text metrics must not depend on the pixel scale: no hinting of metrics.
void configureTextContext(PangoContext* context) {
    cairo_font_options_t* options = cairo_library::cairo_font_options_create();
    cairo_library::cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_library::cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    pango_library::pango_cairo_context_set_font_options(context, options);
    cairo_library::cairo_font_options_destroy(options);
}

void configureLayout(PangoLayout* layout, const std::string& text, const Font& font, double width, int lines,
                     TextAlignment alignment) {
    PangoFontDescription* description = pango_library::pango_font_description_new();
    pango_library::pango_font_description_set_family(description, "Sans");
    pango_library::pango_font_description_set_weight(description, font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_library::pango_font_description_set_absolute_size(description, std::max(1.0, font.size) * PANGO_SCALE);
    pango_library::pango_layout_set_font_description(layout, description);
    pango_library::pango_font_description_free(description);
    pango_library::pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
    if (width > 0) {
        pango_library::pango_layout_set_width(layout, static_cast<int>(width * PANGO_SCALE));
        pango_library::pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    }
    if (lines == 1) {
        pango_library::pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    } else if (lines > 1) {
        pango_library::pango_layout_set_height(layout, -lines);
        pango_library::pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    }
    pango_library::pango_layout_set_alignment(layout, alignment == TextAlignment::Center  ? PANGO_ALIGN_CENTER
                                       : alignment == TextAlignment::Right ? PANGO_ALIGN_RIGHT
                                                                           : PANGO_ALIGN_LEFT);
}

// Pango wants valid UTF-8: bad bytes become U+FFFD.
std::string validUTF8(const std::string& text) {
    if (glib_library::g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return text;
    gchar* fixed = glib_library::g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    if (fixed == nullptr) return {};
    std::string out(fixed);
    glib_library::g_free(fixed);
    return out;
}

// The text libraries' shared state; the context and this thread's font map are let go at
// exit. The drawing and font configuration libraries' own caches are left alone: resetting
// them while a font is still held elsewhere (a window or a thread that outlives this object)
// aborts the process.
struct TextLayoutLibraries {
    PangoContext* measuring = nullptr;
    TextLayoutLibraries() {
        measuring = pango_library::pango_font_map_create_context(pango_library::pango_cairo_font_map_get_default());
        configureTextContext(measuring);
    }
    ~TextLayoutLibraries() {
        pango_library::g_object_unref(measuring);
        pango_library::pango_cairo_font_map_set_default(nullptr);
    }
};

TextLayoutLibraries& textLayoutLibraries() {
    static TextLayoutLibraries libraries;
    return libraries;
}

Canvas::TextLayoutCounts& layoutCounts() {
    static Canvas::TextLayoutCounts counts;
    return counts;
}

// The text library breaks a paragraph into lines by shaping what is left of it again for
// every line, which costs the square of the paragraph's length when a word runs over many
// lines. A wrapped text is therefore laid out a window of it at a time: a window's lines
// but its last are the text's own (a greedy line break depends only on the text from the
// line's start), and the next window starts where that last line did. After the first, a
// window holds a few lines, so the whole costs time in proportion to the text's length.
constexpr size_t kFirstWindowBytes = 1024;  // a text up to this long is one layout, as ever
constexpr size_t kLeastWindowBytes = 128;
constexpr size_t kLinesPerWindow = 4;

// The extents of a wrapped text's lines, in the text library's units.
struct WrappedExtents {
    int left = 0, right = 0, height = 0;
};

// Where a window may end at or before `at`: not inside a UTF-8 sequence, nor between a
// carriage return and its line feed.
size_t windowEnd(const std::string& text, size_t at) {
    while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
    if (at > 0 && text[at - 1] == '\r' && text[at] == '\n') --at;
    return at;
}

// Where in text[from, to) letters stand that set a paragraph's direction (those of a
// script of their own: Latin, Hebrew, Han; not digits, marks or punctuation): in the
// paragraph it starts in, in the one it ends in, and whether a paragraph ends inside.
struct DirectionLetters {
    bool first = false, last = false, broken = false;
};

DirectionLetters directionLetters(const std::string& text, size_t from, size_t to) {
    DirectionLetters found;
    for (size_t i = from; i < to;) {
        const CodePoint cp = codePointAt(text, i);
        i += cp.length;
        if (cp.value == '\n' || cp.value == '\r' || cp.value == 0x2029) {
            found.broken = true;
            found.last = false;
            continue;
        }
        const GUnicodeScript script = glib_library::g_unichar_get_script(cp.value);
        if (script != G_UNICODE_SCRIPT_COMMON && script != G_UNICODE_SCRIPT_INHERITED &&
            script != G_UNICODE_SCRIPT_UNKNOWN) {
            found.last = true;
            found.first = found.first || !found.broken;
        }
    }
    return found;
}

// Lays the text out window by window in one layout, calling visit(layout, lines, top)
// while a window is in it: its first `lines` lines are the text's, `top` is where they
// start below the text's top.
template <class Visit>
WrappedExtents layOutWrapped(PangoContext* context, const std::string& text, const Font& font, double width,
                             TextAlignment alignment, Visit visit) {
    WrappedExtents extents;
    PangoLayout* layout = pango_library::pango_layout_new(context);
    if (layout == nullptr) return extents;
    configureLayout(layout, std::string(), font, width, 0, alignment);
    size_t window = kFirstWindowBytes;
    size_t start = 0;
    bool first = true;
    // The direction of the paragraph the window starts in. The text library takes a
    // paragraph's direction from its first letter of a direction, which may lie before the
    // window (a paragraph of Latin words that goes on in Hebrew), or from the paragraph
    // before when it has none: the window then starts with a mark of that direction, which
    // shows nothing, so that its lines are aligned and ordered as in the whole text.
    std::optional<PangoDirection> direction;
    bool settled = false;  // a letter of the paragraph the window starts in lies before it
    std::string marked;
    while (start < text.size()) {
        const bool last = text.size() - start <= window;
        size_t end = last ? text.size() : windowEnd(text, start + window);
        if (end <= start) end = start + window;  // no boundary in reach: bytes that are no UTF-8
        size_t mark = 0;
        pango_library::pango_layout_set_text(layout, text.data() + start, static_cast<int>(end - start));
        if (direction && pango_library::pango_layout_get_line_readonly(layout, 0)->resolved_dir != *direction &&
            (settled || !directionLetters(text, start, end).first)) {
            marked.assign(*direction == PANGO_DIRECTION_RTL ? "\u200F" : "\u200E");
            mark = marked.size();
            marked.append(text, start, end - start);
            pango_library::pango_layout_set_text(layout, marked.data(), static_cast<int>(marked.size()));
        }
        layoutCounts().bytes += end - start;
        layoutCounts().largest = std::max(layoutCounts().largest, end - start);
        const int count = pango_library::pango_layout_get_line_count(layout);
        const PangoLayoutLine* next =
            last || count < 2 ? nullptr : pango_library::pango_layout_get_line_readonly(layout, count - 1);
        if (!last && (next == nullptr || next->start_index <= static_cast<int>(mark))) {
            window *= 2;  // one line longer than the window: a larger one
            continue;
        }
        const bool whole = next == nullptr;
        const int lines = whole ? count : count - 1;
        PangoLayoutIter* iter = pango_library::pango_layout_get_iter(layout);
        int bottom = 0;
        for (int i = 0; iter && i < lines; ++i) {
            PangoRectangle logical{};
            pango_library::pango_layout_iter_get_line_extents(iter, nullptr, &logical);
            extents.left = first ? logical.x : std::min(extents.left, logical.x);
            extents.right = first ? logical.x + logical.width : std::max(extents.right, logical.x + logical.width);
            first = false;
            bottom = logical.y + logical.height;
            if (!pango_library::pango_layout_iter_next_line(iter)) break;
        }
        if (iter) pango_library::pango_layout_iter_free(iter);
        visit(layout, lines, extents.height);
        extents.height += bottom;
        if (whole) break;
        const size_t taken = static_cast<size_t>(next->start_index) - mark;
        const DirectionLetters passed = directionLetters(text, start, start + taken);
        settled = passed.last || (settled && !passed.broken);
        start += taken;
        window = std::max(kLeastWindowBytes, taken / lines * kLinesPerWindow);
        direction = static_cast<PangoDirection>(next->resolved_dir);
    }
    pango_library::g_object_unref(layout);
    return extents;
}

}  // namespace

void Canvas::fillRoundedRect(const Rect& rect, double radius, const Color& color) {
    if (color.isClear() || rect.isEmpty()) return;
    roundedRectPath(cr_, rect, radius);
    setColor(cr_, color);
    cairo_library::cairo_fill(cr_);
}

void Canvas::strokeRoundedRect(const Rect& rect, double radius, double width, const Color& color) {
    if (color.isClear() || width <= 0 || rect.isEmpty()) return;
    const Rect inner(rect.minX() + width / 2, rect.minY() + width / 2, rect.size.width - width,
                     rect.size.height - width);
    roundedRectPath(cr_, inner, std::max(0.0, radius - width / 2));
    setColor(cr_, color);
    cairo_library::cairo_set_line_width(cr_, width);
    cairo_library::cairo_stroke(cr_);
}

void Canvas::clipRoundedRect(const Rect& rect, double radius) {
    roundedRectPath(cr_, rect, radius);
    cairo_library::cairo_clip(cr_);
}

cairo_surface_t* Canvas::createSurface(int width, int height) {
    return cairo_library::cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(1, width), std::max(1, height));
}

cairo_surface_t* Canvas::surfaceOf(const Bitmap& image) {
    if (image.surface_) return static_cast<cairo_surface_t*>(image.surface_.get());
    cairo_surface_t* surface = createSurface(image.pixelWidth(), image.pixelHeight());
    cairo_library::cairo_surface_flush(surface);
    unsigned char* dst = cairo_library::cairo_image_surface_get_data(surface);
    // No pixels when the surface could not be made (too large, or no drawing library):
    // nothing is copied and the image draws as nothing.
    if (dst == nullptr) return surface;
    const int stride = cairo_library::cairo_image_surface_get_stride(surface);
    const uint8_t* src = image.rgba().data();
    for (int y = 0; y < image.pixelHeight(); ++y) {
        auto* row = reinterpret_cast<uint32_t*>(dst + static_cast<size_t>(y) * stride);
        for (int x = 0; x < image.pixelWidth(); ++x) {
            const uint8_t* p = src + (static_cast<size_t>(y) * image.pixelWidth() + x) * 4;
            const uint32_t a = p[3];
            const auto pre = [a](uint32_t c) { return (c * a + 127) / 255; };
            row[x] = a << 24 | pre(p[0]) << 16 | pre(p[1]) << 8 | pre(p[2]);
        }
    }
    cairo_library::cairo_surface_mark_dirty(surface);
    image.surface_ = std::shared_ptr<void>(surface, [](void* s) { cairo_library::cairo_surface_destroy(static_cast<cairo_surface_t*>(s)); });
    return surface;
}

std::shared_ptr<Bitmap> Canvas::bitmapFromSurface(cairo_surface_t* surface, double scale) {
    // c * 255 / a by one multiply: (c * reciprocal[a]) >> 16, rounded.
    static const std::array<uint32_t, 256> reciprocal = [] {
        std::array<uint32_t, 256> table{};
        for (uint32_t a = 1; a < 256; ++a) table[a] = (255u << 16) / a;
        return table;
    }();
    cairo_library::cairo_surface_flush(surface);
    const int w = cairo_library::cairo_image_surface_get_width(surface), h = cairo_library::cairo_image_surface_get_height(surface);
    const int stride = cairo_library::cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_library::cairo_image_surface_get_data(surface);
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
    uint8_t* p = rgba.data();
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
        for (int x = 0; x < w; ++x, p += 4) {
            const uint32_t v = row[x];
            const uint32_t a = v >> 24;
            if (a == 255) {
                p[0] = static_cast<uint8_t>(v >> 16), p[1] = static_cast<uint8_t>(v >> 8), p[2] = static_cast<uint8_t>(v);
            } else if (a == 0) {
                p[0] = p[1] = p[2] = 0;
            } else {
                const uint32_t k = reciprocal[a];
                const auto straight = [k](uint32_t c) { return static_cast<uint8_t>(std::min(255u, (c * k + 0x8000) >> 16)); };
                p[0] = straight((v >> 16) & 0xFF), p[1] = straight((v >> 8) & 0xFF), p[2] = straight(v & 0xFF);
            }
            p[3] = static_cast<uint8_t>(a);
        }
    }
    return Bitmap::fromRGBA(w, h, std::move(rgba), scale);
}

void Canvas::drawImage(const Bitmap& image, const Rect& rect, ImageFit fit, double alpha) {
    if (rect.isEmpty() || image.pixelWidth() <= 0) return;
    cairo_surface_t* surface = surfaceOf(image);
    const Size imageSize = image.size();
    Rect target = rect;
    if (fit == ImageFit::AspectFill || fit == ImageFit::AspectFit) {
        const double sx = rect.size.width / imageSize.width, sy = rect.size.height / imageSize.height;
        const double s = fit == ImageFit::AspectFill ? std::max(sx, sy) : std::min(sx, sy);
        const Size size(imageSize.width * s, imageSize.height * s);
        target = Rect(rect.midX() - size.width / 2, rect.midY() - size.height / 2, size.width, size.height);
    } else if (fit == ImageFit::Center) {
        target = Rect(rect.midX() - imageSize.width / 2, rect.midY() - imageSize.height / 2, imageSize.width,
                      imageSize.height);
    }
    cairo_library::cairo_save(cr_);
    if (fit == ImageFit::AspectFill) {
        cairo_library::cairo_rectangle(cr_, rect.minX(), rect.minY(), rect.size.width, rect.size.height);
        cairo_library::cairo_clip(cr_);
    }
    cairo_library::cairo_translate(cr_, target.midX(), target.midY());
    // The orientation tag turns the pixels as they are shown.
    const int o = image.orientation();
    if (o == 1) cairo_library::cairo_rotate(cr_, M_PI);
    if (o == 2) cairo_library::cairo_rotate(cr_, -M_PI / 2);
    if (o == 3) cairo_library::cairo_rotate(cr_, M_PI / 2);
    const bool sideways = o == 2 || o == 3;
    const double w = sideways ? target.size.height : target.size.width;
    const double h = sideways ? target.size.width : target.size.height;
    cairo_library::cairo_scale(cr_, w / image.pixelWidth(), h / image.pixelHeight());
    cairo_library::cairo_set_source_surface(cr_, surface, -image.pixelWidth() / 2.0, -image.pixelHeight() / 2.0);
    cairo_library::cairo_pattern_set_extend(cairo_library::cairo_get_source(cr_), CAIRO_EXTEND_PAD);
    cairo_library::cairo_rectangle(cr_, -image.pixelWidth() / 2.0, -image.pixelHeight() / 2.0, image.pixelWidth(),
                    image.pixelHeight());
    cairo_library::cairo_clip(cr_);
    cairo_library::cairo_paint_with_alpha(cr_, alpha);
    cairo_library::cairo_restore(cr_);
}

void Canvas::drawText(const std::string& text, const Font& font, const Color& color, const Rect& rect,
                      TextAlignment alignment, int lines, bool centerVertically) {
    if (text.empty() || color.isClear() || rect.size.width <= 0) return;
    textLayoutLibraries();
    if (lines == 0) {
        drawWrappedText(text, font, color, rect, alignment, centerVertically);
        return;
    }
    PangoLayout* layout = pango_library::pango_cairo_create_layout(cr_);
    configureTextContext(pango_library::pango_layout_get_context(layout));
    pango_library::pango_layout_context_changed(layout);
    configureLayout(layout, validUTF8(text), font, rect.size.width, lines, alignment);
    PangoRectangle logical{};  // stays empty when no layout could be made
    pango_library::pango_layout_get_extents(layout, nullptr, &logical);
    const double height = logical.height / double(PANGO_SCALE);
    const double y = centerVertically ? rect.midY() - height / 2 : rect.minY();
    cairo_library::cairo_save(cr_);
    setColor(cr_, color);
    cairo_library::cairo_move_to(cr_, rect.minX(), y);
    pango_library::pango_cairo_show_layout(cr_, layout);
    cairo_library::cairo_restore(cr_);
    pango_library::g_object_unref(layout);
}

void Canvas::drawWrappedText(const std::string& text, const Font& font, const Color& color, const Rect& rect,
                             TextAlignment alignment, bool centerVertically) {
    PangoContext* context = pango_library::pango_cairo_create_context(cr_);
    if (context == nullptr) return;
    configureTextContext(context);
    const std::string valid = validUTF8(text);
    const auto ignore = [](PangoLayout*, int, int) {};
    // Centred: the height first, from a pass that only measures.
    const double height = centerVertically
                              ? layOutWrapped(context, valid, font, rect.size.width, alignment, ignore).height /
                                    double(PANGO_SCALE)
                              : 0;
    const double top = centerVertically ? rect.midY() - height / 2 : rect.minY();
    cairo_library::cairo_save(cr_);
    setColor(cr_, color);
    layOutWrapped(context, valid, font, rect.size.width, alignment, [this, &rect, top](PangoLayout* layout, int lines, int below) {
        PangoLayoutIter* iter = pango_library::pango_layout_get_iter(layout);
        for (int i = 0; iter && i < lines; ++i) {
            PangoRectangle logical{};
            pango_library::pango_layout_iter_get_line_extents(iter, nullptr, &logical);
            const int baseline = pango_library::pango_layout_iter_get_baseline(iter);
            cairo_library::cairo_move_to(cr_, rect.minX() + logical.x / double(PANGO_SCALE),
                                         top + (below + baseline) / double(PANGO_SCALE));
            pango_library::pango_cairo_show_layout_line(cr_, pango_library::pango_layout_iter_get_line_readonly(iter));
            if (!pango_library::pango_layout_iter_next_line(iter)) break;
        }
        if (iter) pango_library::pango_layout_iter_free(iter);
    });
    cairo_library::cairo_restore(cr_);
    pango_library::g_object_unref(context);
}

Size Canvas::measureText(const std::string& text, const Font& font, double maxWidth, int lines) {
    if (text.empty()) return Size(0, 0);
    PangoContext* context = textLayoutLibraries().measuring;
    if (lines == 0 && maxWidth > 0) {
        const WrappedExtents wrapped = layOutWrapped(context, validUTF8(text), font, maxWidth, TextAlignment::Left,
                                                     [](PangoLayout*, int, int) {});
        return Size(std::ceil((wrapped.right - wrapped.left) / double(PANGO_SCALE)),
                    std::ceil(wrapped.height / double(PANGO_SCALE)));
    }
    PangoLayout* layout = pango_library::pango_layout_new(context);
    configureLayout(layout, validUTF8(text), font, maxWidth, lines, TextAlignment::Left);
    PangoRectangle logical{};  // stays empty when no layout could be made
    pango_library::pango_layout_get_extents(layout, nullptr, &logical);
    pango_library::g_object_unref(layout);
    return Size(std::ceil(logical.width / double(PANGO_SCALE)), std::ceil(logical.height / double(PANGO_SCALE)));
}

Canvas::TextLayoutCounts Canvas::textLayoutCounts() { return layoutCounts(); }

void Canvas::resetTextLayoutCounts() { layoutCounts() = TextLayoutCounts(); }

}  // namespace stage::account
