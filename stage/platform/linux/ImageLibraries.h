#pragma once

// The TIFF and WebP decoders, opened when the first image of their kind is decoded rather
// than loaded with the program (a game whose images are PNG or JPEG never needs them).
// Callers reach their functions through `tiff_library::` and `webp_library::`, with the
// libraries' own names and signatures; when one cannot be opened (logged once) its
// functions do nothing and return zero, which the decoders already treat as bad data.
#include "stage/platform/linux/LibrarySymbol.h"

#include <tiffio.h>
#include <webp/decode.h>

#define STAGE_TIFF_FUNCTIONS(X)                                                              \
    X(TIFFOpenOptionsAlloc) X(TIFFOpenOptionsFree) X(TIFFOpenOptionsSetErrorHandlerExtR)     \
    X(TIFFOpenOptionsSetWarningHandlerExtR) X(TIFFOpenOptionsSetMaxSingleMemAlloc)           \
    X(TIFFClientOpenExt) X(TIFFClose) X(TIFFGetField) X(TIFFGetFieldDefaulted)               \
    X(TIFFReadRGBAImageOriented)

// The header's inline helpers call these with its ABI version; the decoder calls them
// itself so that nothing refers to the library directly.
#define STAGE_WEBP_FUNCTIONS(X) \
    X(WebPInitDecoderConfigInternal) X(WebPGetFeaturesInternal) X(WebPDecode) X(WebPFreeDecBuffer)

namespace stage::tiff_library {

STAGE_LIBRARY_DECLARE(STAGE_TIFF_FUNCTIONS)

}  // namespace stage::tiff_library

namespace stage::webp_library {

STAGE_LIBRARY_DECLARE(STAGE_WEBP_FUNCTIONS)

}  // namespace stage::webp_library
