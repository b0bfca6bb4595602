#pragma once

// The text layout library with its drawing glue, opened when the kit first lays out text.
// Opening the glue library brings the layout and object libraries it depends on, and its
// functions are looked up through them, so one table covers all three. Callers reach them
// through `pango_library::`; when the library cannot be opened (logged once) they do
// nothing and return zero: no layout is made and text measures as empty.
#include "stage/platform/linux/LibrarySymbol.h"

#include <pango/pangocairo.h>

#define STAGE_PANGO_FUNCTIONS(X)                                                                      \
    X(g_object_unref) X(pango_cairo_context_set_font_options) X(pango_cairo_create_layout)            \
    X(pango_cairo_font_map_get_default) X(pango_cairo_font_map_set_default)                           \
    X(pango_cairo_show_layout) X(pango_font_description_free) X(pango_font_description_new)           \
    X(pango_font_description_set_absolute_size) X(pango_font_description_set_family)                 \
    X(pango_font_description_set_weight) X(pango_font_map_create_context)                             \
    X(pango_layout_context_changed) X(pango_layout_get_context) X(pango_layout_get_extents)           \
    X(pango_layout_new) X(pango_layout_set_alignment) X(pango_layout_set_ellipsize)                   \
    X(pango_layout_set_font_description) X(pango_layout_set_height) X(pango_layout_set_text)          \
    X(pango_layout_set_width) X(pango_layout_set_wrap) X(pango_cairo_create_context)                 \
    X(pango_cairo_show_layout_line) X(pango_layout_get_line_count) X(pango_layout_get_line_readonly)  \
    X(pango_layout_get_iter) X(pango_layout_iter_free) X(pango_layout_iter_next_line)                 \
    X(pango_layout_iter_get_line_extents) X(pango_layout_iter_get_baseline)                           \
    X(pango_layout_iter_get_line_readonly)

namespace stage::account::pango_library {

STAGE_LIBRARY_DECLARE(STAGE_PANGO_FUNCTIONS)

}  // namespace stage::account::pango_library
