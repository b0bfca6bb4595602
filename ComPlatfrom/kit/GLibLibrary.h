#pragma once

// The utility library's text functions (UTF-8 checks and case mapping), opened when first
// needed rather than loaded with the program. Callers reach them through `glib_library::`;
// when the library cannot be opened (logged once) they do nothing and return zero, which
// reads as invalid text or an undecodable character.
#include "stage/platform/linux/LibrarySymbol.h"

#include <glib.h>

#define STAGE_GLIB_FUNCTIONS(X)                                                    \
    X(g_free) X(g_unichar_to_utf8) X(g_unichar_tolower) X(g_utf8_get_char_validated) \
    X(g_utf8_make_valid) X(g_utf8_validate) X(g_unichar_get_script)

namespace stage::account::glib_library {

STAGE_LIBRARY_DECLARE(STAGE_GLIB_FUNCTIONS)

}  // namespace stage::account::glib_library
