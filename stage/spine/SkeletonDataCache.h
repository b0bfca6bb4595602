#pragma once

// Skeleton data and atlases shared by the nodes made from the same files: a crowd of one
// character reads its files once, and its timelines, attachments and page atlases stay in
// cache from one skeleton to the next as they update and draw. An entry lives while a node
// holds it. Files are matched by path, resolved scale and contents, so a file written
// anew loads anew.
#include "stage/spine/runtime/Runtime.h"

namespace spine {

struct SharedSkeletonData {
    spAtlas* atlas = nullptr;
    spSkeletonData* data = nullptr;
};

// The loaded files, shared; {null, null} when the atlas or the skeleton cannot be read
// (logged). Each successful acquire is matched by one release.
SharedSkeletonData acquireSkeletonData(const char* skeletonDataFile, const char* atlasFile, float scale);
void releaseSkeletonData(spSkeletonData* data);

}  // namespace spine
