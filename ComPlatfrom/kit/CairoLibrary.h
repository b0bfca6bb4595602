#pragma once

// The drawing library, opened when the kit first draws rather than loaded with the program
// (a game that never shows an account screen needs none of it). Callers reach its
// functions through `cairo_library::`, with the library's own names and signatures; when
// it cannot be opened (logged once) they do nothing and return zero, so no surface is made
// and the callers' checks for a missing surface take over.
#include "stage/platform/linux/LibrarySymbol.h"

#include <cairo.h>

#define STAGE_CAIRO_FUNCTIONS(X)                                                                \
    X(cairo_arc) X(cairo_clip) X(cairo_clip_extents) X(cairo_close_path) X(cairo_create)        \
    X(cairo_destroy) X(cairo_fill) X(cairo_font_options_create) X(cairo_font_options_destroy)   \
    X(cairo_font_options_set_hint_metrics) X(cairo_font_options_set_hint_style)                 \
    X(cairo_get_source) X(cairo_image_surface_create) X(cairo_image_surface_get_data)           \
    X(cairo_image_surface_get_height) X(cairo_image_surface_get_stride)                         \
    X(cairo_image_surface_get_width) X(cairo_line_to) X(cairo_matrix_init) X(cairo_move_to)     \
    X(cairo_new_sub_path) X(cairo_paint) X(cairo_paint_with_alpha) X(cairo_pattern_set_extend)  \
    X(cairo_pop_group_to_source) X(cairo_push_group) X(cairo_rectangle) X(cairo_restore)        \
    X(cairo_rotate) X(cairo_save) X(cairo_scale) X(cairo_set_line_cap) X(cairo_set_line_width)  \
    X(cairo_set_source_rgb) X(cairo_set_source_rgba) X(cairo_set_source_surface)                \
    X(cairo_stroke) X(cairo_surface_destroy) X(cairo_surface_flush) X(cairo_surface_mark_dirty) \
    X(cairo_transform) X(cairo_translate) X(cairo_user_to_device_distance)

namespace stage::account::cairo_library {

STAGE_LIBRARY_DECLARE(STAGE_CAIRO_FUNCTIONS)

}  // namespace stage::account::cairo_library
