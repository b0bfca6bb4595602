/*
 * Supplies the skeletal runtime with what it needs from the engine: page textures, file contents
 * and render quads. Loading an atlas calls the page and file hooks, and the texture made there is
 * later picked up by Skeleton::getTextureAtlas. The quad function is called for each drawn slot
 * and turns bone placement and colours into vertices.
 */
#include "stage/spine/SkeletonHooks.h"

#include "stage/foundation/Data.h"
#include "stage/foundation/Log.h"
#include "stage/platform/FileUtils.h"
#include "stage/renderer/Texture2D.h"
#include "stage/renderer/TextureAtlas.h"
#include "stage/renderer/TextureCache.h"
#include "stage/scene/Director.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

void _spAtlasPage_createTexture(spAtlasPage* page, const char* path) {
    stage::Texture2D* texture = stage::Director::getInstance()->getTextureCache()->addImage(path);
    if (texture == nullptr) {
        // No image: the page draws nothing and maps nothing.
        stage::log("Spine: cannot load atlas page image %s", path);
        page->rendererObject = nullptr;
        page->width = page->height = 0;
        return;
    }
    stage::TextureAtlas* atlas = stage::TextureAtlas::createWithTexture(texture, 4);
    // The page holds a plain pointer, so it needs a reference of its own, given back in
    // _spAtlasPage_disposeTexture.
    if (atlas) atlas->retain();
    page->rendererObject = atlas;
    page->width = texture->getPixelsWide();
    page->height = texture->getPixelsHigh();
}

// A page whose image failed to load has no atlas to release.
void _spAtlasPage_disposeTexture(spAtlasPage* page) {
    if (auto* atlas = static_cast<stage::TextureAtlas*>(page->rendererObject)) atlas->release();
    page->rendererObject = nullptr;
}

// The buffer comes from malloc and passes to the caller. It has one zero byte more than the length
// reports, so text can be read as a C string. On failure the length is left unset.
char* _spUtil_readFile(const char* path, int* length) {
    const stage::Data data = stage::FileUtils::getInstance()->getDataFromFile(path);
    if (data.isNull() || data.getSize() < 0 || data.getSize() >= INT_MAX) return nullptr;
    const size_t size = static_cast<size_t>(data.getSize());
    auto* bytes = static_cast<char*>(std::malloc(size + 1));
    if (bytes == nullptr) return nullptr;
    std::memcpy(bytes, data.getBytes(), size);
    bytes[size] = '\0';
    *length = static_cast<int>(size);
    return bytes;
}

void spRegionAttachment_updateQuad(spRegionAttachment* attachment, spSlot* slot, stage::V3F_C4B_T2F_Quad* quad,
                                   bool premultipliedAlpha) {
    const spSkeleton* skeleton = slot->skeleton;
    float vertices[8];
    spRegionAttachment_computeWorldVertices(attachment, skeleton->x, skeleton->y, slot->bone, vertices);

    // Bytes truncated, not rounded; premultiplying scales the truncated value again.
    const float a = skeleton->a * slot->a;
    auto channel = [&](float skeletonValue, float slotValue) {
        // Clamped first, since converting an out-of-range float to a byte is undefined. Skeleton
        // 0.5 times slot 1 gives 127.5, cut to 127; premultiplied with an alpha of 0.5 that
        // becomes 63.5, cut to 63.
        const float value = static_cast<float>(static_cast<uint8_t>(std::clamp(skeletonValue * slotValue * 255, 0.0f, 255.0f)));
        return static_cast<uint8_t>(premultipliedAlpha ? value * std::clamp(a, 0.0f, 1.0f) : value);
    };
    const stage::Color4B color(channel(skeleton->r, slot->r), channel(skeleton->g, slot->g),
                               channel(skeleton->b, slot->b), static_cast<uint8_t>(std::clamp(a * 255, 0.0f, 255.0f)));

    // Must match the corner order of the world vertices and uvs, which differs from the quad's
    // field order: corner 2, the top right, reads elements 4 and 5.
    stage::V3F_C4B_T2F* corners[4] = {&quad->bl, &quad->tl, &quad->tr, &quad->br};
    for (int i = 0; i < 4; ++i) {
        corners[i]->vertices = stage::Vec3(vertices[i * 2], vertices[i * 2 + 1], 0);
        corners[i]->colors = color;
        corners[i]->texCoords = stage::Tex2F(attachment->uvs[i * 2], attachment->uvs[i * 2 + 1]);
    }
}
