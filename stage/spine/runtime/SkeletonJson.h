#pragma once

// Reads skeleton data from its JSON file, resolving region attachments in an atlas.
#include "stage/spine/runtime/SkeletonData.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct spSkeletonJson {
    float scale;  // positions, lengths and sizes are multiplied by it
    spAtlas* atlas;
    const char* error;  // why the last read failed
} spSkeletonJson;

spSkeletonJson* spSkeletonJson_create(spAtlas* atlas);
void spSkeletonJson_dispose(spSkeletonJson* json);
// Null (the error set and logged) for malformed or inconsistent data.
spSkeletonData* spSkeletonJson_readSkeletonData(spSkeletonJson* json, const char* text);
spSkeletonData* spSkeletonJson_readSkeletonDataFile(spSkeletonJson* json, const char* path);

#ifdef __cplusplus
}
#endif
