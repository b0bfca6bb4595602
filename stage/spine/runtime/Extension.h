#pragma once

// What the runtime asks of the engine that hosts it.
#include "stage/spine/runtime/Atlas.h"

#ifdef __cplusplus
extern "C" {
#endif

// Gives the page its texture (renderer object) and the texture's pixel size.
void _spAtlasPage_createTexture(spAtlasPage* page, const char* path);
void _spAtlasPage_disposeTexture(spAtlasPage* page);
// A malloc'd copy of the file with a zero byte after it and its length; null (length
// untouched) when it cannot be read. The runtime frees it.
char* _spUtil_readFile(const char* path, int* length);

#ifdef __cplusplus
}
#endif
