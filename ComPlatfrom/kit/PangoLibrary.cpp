/*
 * Expands the header's function list for the pangocairo library's lookups.
 */
#include "ComPlatfrom/kit/PangoLibrary.h"

namespace stage::account::pango_library {

STAGE_LIBRARY_API("libpangocairo-1.0.so.0", "pango", STAGE_PANGO_FUNCTIONS)

}  // namespace stage::account::pango_library
