/*
 * Binds the header's list of drawing functions to libcairo.so.2.
 */
#include "ComPlatfrom/kit/CairoLibrary.h"

namespace stage::account::cairo_library {

STAGE_LIBRARY_API("libcairo.so.2", "cairo", STAGE_CAIRO_FUNCTIONS)

}  // namespace stage::account::cairo_library
