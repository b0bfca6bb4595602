/*
 * Defines the lazily opened GLib functions listed in STAGE_GLIB_FUNCTIONS.
 */
#include "ComPlatfrom/kit/GLibLibrary.h"

namespace stage::account::glib_library {

STAGE_LIBRARY_API("libglib-2.0.so.0", "glib", STAGE_GLIB_FUNCTIONS)

}  // namespace stage::account::glib_library
