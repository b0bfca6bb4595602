/*
 * Frees, searches and prepares the setup data that skeletons share. Lookups are linear scans by
 * name that stop at the first match, and a null name matches nothing. Disposal follows the counts
 * stored beside the arrays, so it also handles data that was only partly filled in. For a region
 * attachment the region is set first, which picks the texture coordinates, and the corner offsets
 * are computed after it, since that step reads the region's packing.
 */
#include "stage/spine/runtime/SkeletonData.h"

#include "stage/spine/runtime/Animation.h"
#include "stage/spine/runtime/RuntimeStrings.h"

#include <cmath>

using spine::runtime::freeString;
using spine::runtime::sameName;

namespace {

void disposeAttachment(spAttachment* attachment) {
    if (attachment == nullptr) return;
    freeString(attachment->name);
    // The cast back works because the spAttachment is the first member and so shares the address.
    // Another kind of attachment would need its own branch here, chosen by type.
    delete reinterpret_cast<spRegionAttachment*>(attachment);  // the only kind made
}

void disposeSkin(spSkin* skin) {
    if (skin == nullptr) return;
    for (int i = 0; i < skin->entriesCount; ++i) {
        // The entry's name and the attachment's name are separate copies, so both are freed.
        freeString(skin->entries[i].name);
        disposeAttachment(skin->entries[i].attachment);
    }
    delete[] skin->entries;
    freeString(skin->name);
    delete skin;
}

// Writes the index on both outcomes: the position of the first match, or -1 when nothing matches.
template <class T, class F>
T* findNamed(T* const* items, int count, const char* name, F nameOf, int* index = nullptr) {
    for (int i = 0; i < count; ++i) {
        if (sameName(nameOf(items[i]), name)) {
            if (index) *index = i;
            return items[i];
        }
    }
    if (index) *index = -1;
    return nullptr;
}

}  // namespace

extern "C" {

// Null arrays with zero counts are fine, so a failed read can be cleaned up here. Skeletons
// created from this data point into it and must be gone first.
void spSkeletonData_dispose(spSkeletonData* data) {
    if (data == nullptr) return;
    for (int i = 0; i < data->bonesCount; ++i) {
        freeString(data->bones[i]->name);
        delete data->bones[i];
    }
    delete[] data->bones;
    for (int i = 0; i < data->slotsCount; ++i) {
        freeString(data->slots[i]->name);
        freeString(data->slots[i]->attachmentName);
        delete data->slots[i];
    }
    delete[] data->slots;
    // The default skin is one of these skins, so it gets no separate delete.
    for (int i = 0; i < data->skinsCount; ++i) disposeSkin(data->skins[i]);
    delete[] data->skins;
    for (int i = 0; i < data->eventsCount; ++i) {
        freeString(data->events[i]->name);
        freeString(data->events[i]->stringValue);
        delete data->events[i];
    }
    delete[] data->events;
    for (int i = 0; i < data->animationsCount; ++i) spAnimation_dispose(data->animations[i]);
    delete[] data->animations;
    freeString(data->version);
    delete data;
}

spBoneData* spSkeletonData_findBone(const spSkeletonData* data, const char* name) {
    return data ? findNamed(data->bones, data->bonesCount, name, [](spBoneData* b) { return b->name; }) : nullptr;
}

// Gives -1 for null data as well as for an unknown name.
int spSkeletonData_findBoneIndex(const spSkeletonData* data, const char* name) {
    int index = -1;
    if (data) findNamed(data->bones, data->bonesCount, name, [](spBoneData* b) { return b->name; }, &index);
    return index;
}

spSlotData* spSkeletonData_findSlot(const spSkeletonData* data, const char* name) {
    return data ? findNamed(data->slots, data->slotsCount, name, [](spSlotData* s) { return s->name; }) : nullptr;
}

int spSkeletonData_findSlotIndex(const spSkeletonData* data, const char* name) {
    int index = -1;
    if (data) findNamed(data->slots, data->slotsCount, name, [](spSlotData* s) { return s->name; }, &index);
    return index;
}

spSkin* spSkeletonData_findSkin(const spSkeletonData* data, const char* name) {
    return data ? findNamed(data->skins, data->skinsCount, name, [](spSkin* s) { return s->name; }) : nullptr;
}

spEventData* spSkeletonData_findEvent(const spSkeletonData* data, const char* name) {
    return data ? findNamed(data->events, data->eventsCount, name, [](spEventData* e) { return e->name; }) : nullptr;
}

spAnimation* spSkeletonData_findAnimation(const spSkeletonData* data, const char* name) {
    return data ? findNamed(data->animations, data->animationsCount, name, [](spAnimation* a) { return a->name; })
                : nullptr;
}

// Slot and name must both match, since two slots may use the same attachment name. Accepting a
// null skin lets callers pass a skeleton's unset skin directly.
spAttachment* spSkin_getAttachment(const spSkin* skin, int slotIndex, const char* name) {
    if (skin == nullptr || name == nullptr) return nullptr;
    for (int i = 0; i < skin->entriesCount; ++i)
        if (skin->entries[i].slotIndex == slotIndex && sameName(skin->entries[i].name, name))
            return skin->entries[i].attachment;
    return nullptr;
}

// The region is kept by pointer, so the atlas must outlive the attachment. A null region leaves
// the previous uvs in place.
void spRegionAttachment_setRegion(spRegionAttachment* attachment, spAtlasRegion* region) {
    attachment->rendererObject = region;
    if (region == nullptr) return;
    const float u = region->u, v = region->v, u2 = region->u2, v2 = region->v2;
    float* uvs = attachment->uvs;
    if (region->rotate) {
        // Stored turned a quarter counter-clockwise: the image's top edge runs up the left side.
        const float rotated[8] = {u2, v2, u, v2, u, v, u2, v};
        for (int i = 0; i < 8; ++i) uvs[i] = rotated[i];
    } else {
        // Corners run in the same order as offset[], so index i of both arrays describes the same
        // corner; v2 belongs to the bottom edge.
        const float upright[8] = {u, v2, u, v, u2, v, u2, v2};
        for (int i = 0; i < 8; ++i) uvs[i] = upright[i];
    }
}

// Needs rendererObject to be set already, and must run again after a change of place, size, scale,
// rotation or region.
void spRegionAttachment_updateOffset(spRegionAttachment* a) {
    float left = -a->width / 2 * a->scaleX, bottom = -a->height / 2 * a->scaleY;
    float right = -left, top = -bottom;
    // A region packed without its blank border keeps its place inside the original size.
    const auto* region = static_cast<const spAtlasRegion*>(a->rendererObject);
    if (region && region->originalWidth > 0 && region->originalHeight > 0) {
        // Units per original pixel: a width of 50 over 100 original pixels at scaleX 2 gives 1.
        const float sx = a->width / static_cast<float>(region->originalWidth) * a->scaleX;
        const float sy = a->height / static_cast<float>(region->originalHeight) * a->scaleY;
        // For a 100 by 100 original at one unit per pixel, left and bottom start at -50. A 40 by
        // 20 region with offsets 10 and 30 then spans -40 to 0 across and -20 to 0 up.
        left += static_cast<float>(region->offsetX) * sx;
        bottom += static_cast<float>(region->offsetY) * sy;
        right = left + static_cast<float>(region->width) * sx;
        top = bottom + static_cast<float>(region->height) * sy;
    }
    const float radians = a->rotation * static_cast<float>(M_PI) / 180.0f;
    const float c = std::cos(radians), s = std::sin(radians);
    const float corners[8] = {left, bottom, left, top, right, top, right, bottom};
    for (int i = 0; i < 8; i += 2) {
        // Scale is already in the corners, so the order is scale, rotate counter-clockwise, then
        // move to the attachment's place on the bone.
        a->offset[i] = corners[i] * c - corners[i + 1] * s + a->x;
        a->offset[i + 1] = corners[i] * s + corners[i + 1] * c + a->y;
    }
}

}  // extern "C"
