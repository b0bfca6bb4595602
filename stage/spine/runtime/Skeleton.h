#pragma once

// A posed instance of skeleton data: bones with local and world transforms, slots with
// colours and attachments, a draw order and a skin.
#include "stage/spine/runtime/SkeletonData.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct spBone spBone;
struct spBone {
    spBoneData* data;
    spBone* parent;
    float x, y, rotation, scaleX, scaleY;
    float m00, m01, m10, m11;
    float worldX, worldY, worldRotation, worldScaleX, worldScaleY;
};

typedef struct spSkeleton spSkeleton;

typedef struct spSlot {
    spSlotData* data;
    spSkeleton* skeleton;
    spBone* bone;
    float r, g, b, a;
    spAttachment* attachment;
} spSlot;

struct spSkeleton {
    spSkeletonData* data;
    int bonesCount;
    spBone** bones;
    spBone* root;
    int slotsCount;
    spSlot** slots;
    spSlot** drawOrder;
    spSkin* skin;
    float r, g, b, a;
    float time;
    float x, y;
};

// Null when the data is null.
spSkeleton* spSkeleton_create(spSkeletonData* data);
void spSkeleton_dispose(spSkeleton* skeleton);
void spSkeleton_update(spSkeleton* skeleton, float deltaTime);
void spSkeleton_updateWorldTransform(const spSkeleton* skeleton);
void spSkeleton_setToSetupPose(const spSkeleton* skeleton);
void spSkeleton_setBonesToSetupPose(const spSkeleton* skeleton);
void spSkeleton_setSlotsToSetupPose(const spSkeleton* skeleton);
// True when the skin exists (a null name takes the skin off).
int spSkeleton_setSkinByName(spSkeleton* skeleton, const char* skinName);
void spSkeleton_setSkin(spSkeleton* skeleton, spSkin* skin);
spBone* spSkeleton_findBone(const spSkeleton* skeleton, const char* name);
spSlot* spSkeleton_findSlot(const spSkeleton* skeleton, const char* name);
// The attachment of that name for the slot, from the skin, else from the default skin.
spAttachment* spSkeleton_getAttachmentForSlotIndex(const spSkeleton* skeleton, int slotIndex, const char* name);
// True when the slot exists and the attachment is found (or the name is null).
int spSkeleton_setAttachment(spSkeleton* skeleton, const char* slotName, const char* attachmentName);

void spBone_setToSetupPose(spBone* bone);
void spSlot_setToSetupPose(spSlot* slot, const spSkeleton* skeleton, int slotIndex);

// The four corners (x, y pairs: bottom-left, top-left, top-right, bottom-right) of the
// attachment on the bone, moved by the skeleton's position.
void spRegionAttachment_computeWorldVertices(const spRegionAttachment* attachment, float skeletonX, float skeletonY,
                                             const spBone* bone, float vertices[8]);

#ifdef __cplusplus
}
#endif
