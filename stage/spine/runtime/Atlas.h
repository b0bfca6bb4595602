#pragma once

// Texture atlases in the packer's text format: pages (one image each) holding named
// rectangular regions.
#ifdef __cplusplus
extern "C" {
#endif

typedef struct spAtlasPage spAtlasPage;
struct spAtlasPage {
    const char* name;
    int width, height;     // pixels; set by the texture hook (0 x 0 when the image failed)
    void* rendererObject;  // the engine's texture atlas of the page
    spAtlasPage* next;
};

typedef struct spAtlasRegion spAtlasRegion;
struct spAtlasRegion {
    const char* name;
    spAtlasPage* page;
    int x, y, width, height;  // in the page; width and height as drawn (before rotation)
    float u, v, u2, v2;
    int rotate;  // stored turned 90 degrees counter-clockwise in the page
    int offsetX, offsetY, originalWidth, originalHeight;
    int index;
    spAtlasRegion* next;
};

typedef struct spAtlas {
    spAtlasPage* pages;
    spAtlasRegion* regions;
} spAtlas;

// Null (with a log line) when the text is malformed. `dir` is the folder page images are
// named relative to ("" for none).
spAtlas* spAtlas_create(const char* text, int length, const char* dir);
// Reads the file through _spUtil_readFile; null when it cannot be read or parsed.
spAtlas* spAtlas_readAtlasFile(const char* path);
void spAtlas_dispose(spAtlas* atlas);
spAtlasRegion* spAtlas_findRegion(const spAtlas* atlas, const char* name);

#ifdef __cplusplus
}
#endif
