#pragma once

// The engine's side of the skeletal runtime: file reading and page textures (declared in
// runtime/Extension.h) and filling a render quad from a region attachment.
#include "stage/foundation/Types.h"
#include "stage/spine/runtime/Extension.h"
#include "stage/spine/runtime/Skeleton.h"

// One quad from the attachment on its slot's bone, coloured by skeleton, slot and
// attachment colour; with premultiplied alpha the colour bytes are scaled by the alpha.
void spRegionAttachment_updateQuad(spRegionAttachment* attachment, spSlot* slot, stage::V3F_C4B_T2F_Quad* quad,
                                   bool premultipliedAlpha = false);
