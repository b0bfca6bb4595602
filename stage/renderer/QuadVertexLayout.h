#pragma once

// The vertex layout of the quads that the renderer's batches and texture atlases upload.
#include <cstddef>

#include "stage/foundation/Types.h"

namespace stage::detail {

constexpr size_t kQuadBytes = sizeof(V3F_C4B_T2F_Quad);
static_assert(kQuadBytes == 96, "quads are 4 vertices of 24 bytes");

// Points the position, colour and texture-coordinate attributes at the bound array buffer
// of quads.
void setQuadAttribPointers();

}  // namespace stage::detail
