/*
 * Defines the two `api()` functions that open libtiff and libwebp at their first use.
 */
#include "stage/platform/linux/ImageLibraries.h"

namespace stage::tiff_library {

STAGE_LIBRARY_API("libtiff.so.6", "TIFF", STAGE_TIFF_FUNCTIONS)

}  // namespace stage::tiff_library

namespace stage::webp_library {

STAGE_LIBRARY_API("libwebp.so.7", "WebP", STAGE_WEBP_FUNCTIONS)

}  // namespace stage::webp_library
