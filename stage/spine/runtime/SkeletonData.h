#pragma once

// The setup pose and animations of a skeleton as read from its file.
#include "stage/spine/runtime/Atlas.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct spBoneData spBoneData;
struct spBoneData {
    const char* name;
    spBoneData* parent;
    float length;
    float x, y, rotation, scaleX, scaleY;  // rotation in degrees, counter-clockwise
    int inheritScale, inheritRotation;
};

typedef struct spSlotData {
    const char* name;
    spBoneData* boneData;
    const char* attachmentName;  // null for none
    int additiveBlending;
    float r, g, b, a;
} spSlotData;

// Region attachments are the only kind the runtime builds; readers skip the others.
typedef enum { SP_ATTACHMENT_REGION, SP_ATTACHMENT_BOUNDING_BOX, SP_ATTACHMENT_MESH, SP_ATTACHMENT_SKINNED_MESH } spAttachmentType;

typedef struct spAttachment {
    const char* name;
    spAttachmentType type;
} spAttachment;

typedef struct spRegionAttachment {
    spAttachment super;
    float x, y, scaleX, scaleY, rotation, width, height;
    float r, g, b, a;
    void* rendererObject;  // its spAtlasRegion
    float offset[8];       // corners around the bone: bottom-left, top-left, top-right, bottom-right
    float uvs[8];
} spRegionAttachment;

typedef struct spSkinEntry {
    int slotIndex;
    const char* name;
    spAttachment* attachment;
} spSkinEntry;

typedef struct spSkin {
    const char* name;
    int entriesCount;
    spSkinEntry* entries;
} spSkin;

typedef struct spEventData {
    const char* name;
    int intValue;
    float floatValue;
    const char* stringValue;
} spEventData;

typedef struct spEvent {
    spEventData* data;
    float time;
    int intValue;
    float floatValue;
    const char* stringValue;
} spEvent;

typedef struct spTimeline spTimeline;  // kept by the runtime

typedef struct spAnimation {
    const char* name;
    float duration;
    int timelinesCount;
    spTimeline** timelines;
    int eventKeysCount;  // keyed events over all its timelines
} spAnimation;

typedef struct spSkeletonData {
    const char* version;
    float width, height;
    int bonesCount;
    spBoneData** bones;  // parents before children
    int slotsCount;
    spSlotData** slots;
    int skinsCount;
    spSkin** skins;
    spSkin* defaultSkin;
    int eventsCount;
    spEventData** events;
    int animationsCount;
    spAnimation** animations;
} spSkeletonData;

void spSkeletonData_dispose(spSkeletonData* data);
spBoneData* spSkeletonData_findBone(const spSkeletonData* data, const char* name);
int spSkeletonData_findBoneIndex(const spSkeletonData* data, const char* name);
spSlotData* spSkeletonData_findSlot(const spSkeletonData* data, const char* name);
int spSkeletonData_findSlotIndex(const spSkeletonData* data, const char* name);
spSkin* spSkeletonData_findSkin(const spSkeletonData* data, const char* name);
spEventData* spSkeletonData_findEvent(const spSkeletonData* data, const char* name);
spAnimation* spSkeletonData_findAnimation(const spSkeletonData* data, const char* name);

spAttachment* spSkin_getAttachment(const spSkin* skin, int slotIndex, const char* name);

// Sets offset[] from the attachment's place, size and its region's packing, and uvs[]
// from the region.
void spRegionAttachment_updateOffset(spRegionAttachment* attachment);
void spRegionAttachment_setRegion(spRegionAttachment* attachment, spAtlasRegion* region);

#ifdef __cplusplus
}
#endif
