/*
 * Turns shared setup data into a posed instance and derives what is needed to draw it. Creating a
 * skeleton allocates its bones and slots, links them by matching data pointers, applies the setup
 * pose and computes the world transforms. Afterwards local bone values change first,
 * spSkeleton_updateWorldTransform then derives the matrices, and
 * spRegionAttachment_computeWorldVertices reads those to place corners. Attachments are looked up
 * by slot index and name, in the current skin and then in the default one. Data, skins and
 * attachments are borrowed, so they must outlive the skeleton.
 */
#include "stage/spine/runtime/Skeleton.h"

#include "stage/spine/runtime/RuntimeStrings.h"

#include <cmath>

using spine::runtime::sameName;

namespace {

constexpr float kSkeletonDegrees = static_cast<float>(M_PI) / 180.0f;

// Reads the parent's world fields, so the parent must have been updated earlier in the same pass.
// With a parent at (10, 0) turned 90 degrees at scale 1, m00 is 0 and m10 is 1, so a child at
// local (5, 0) lands at (10, 5).
void updateBoneWorld(spBone* bone) {
    const spBoneData* data = bone->data;
    if (const spBone* parent = bone->parent) {
        bone->worldX = bone->x * parent->m00 + bone->y * parent->m01 + parent->worldX;
        bone->worldY = bone->x * parent->m10 + bone->y * parent->m11 + parent->worldY;
        // The inherit flags affect only scale and rotation; the position above still goes through
        // the parent's whole matrix.
        bone->worldScaleX = data->inheritScale ? parent->worldScaleX * bone->scaleX : bone->scaleX;
        bone->worldScaleY = data->inheritScale ? parent->worldScaleY * bone->scaleY : bone->scaleY;
        bone->worldRotation = data->inheritRotation ? parent->worldRotation + bone->rotation : bone->rotation;
    } else {
        bone->worldX = bone->x;
        bone->worldY = bone->y;
        bone->worldScaleX = bone->scaleX;
        bone->worldScaleY = bone->scaleY;
        bone->worldRotation = bone->rotation;
    }
    const float radians = bone->worldRotation * kSkeletonDegrees;
    const float c = std::cos(radians), s = std::sin(radians);
    // The first column is the bone's x axis and the second its y axis, so scale acts along the
    // bone's own axes before the rotation.
    bone->m00 = c * bone->worldScaleX;
    bone->m10 = s * bone->worldScaleX;
    bone->m01 = -s * bone->worldScaleY;
    bone->m11 = c * bone->worldScaleY;
}

}  // namespace

extern "C" {

// The result is ready to draw, with its setup pose and world transforms in place. The data is kept
// by pointer, not copied.
spSkeleton* spSkeleton_create(spSkeletonData* data) {
    if (data == nullptr) return nullptr;
    auto* skeleton = new spSkeleton{};
    skeleton->data = data;
    skeleton->bonesCount = data->bonesCount;
    // Bones and slots each in one block: a pass over the pose walks memory in order.
    auto* boneStore = new spBone[static_cast<size_t>(data->bonesCount) + 1]();
    skeleton->bones = new spBone*[static_cast<size_t>(data->bonesCount) + 1];
    // Set before the loop so that a skeleton without bones still holds the block's address, which
    // dispose needs. The spare element keeps index 0 valid in that case.
    skeleton->bones[0] = boneStore;
    for (int i = 0; i < data->bonesCount; ++i) {
        spBone* bone = &boneStore[i];
        bone->data = data->bones[i];
        // Parents come first in the data, so the parent's bone is already made.
        for (int p = 0; p < i; ++p)
            if (data->bones[p] == bone->data->parent) bone->parent = skeleton->bones[p];
        spBone_setToSetupPose(bone);
        skeleton->bones[i] = bone;
    }
    skeleton->root = data->bonesCount > 0 ? skeleton->bones[0] : nullptr;
    skeleton->slotsCount = data->slotsCount;
    skeleton->slots = new spSlot*[static_cast<size_t>(data->slotsCount) + 1];
    skeleton->drawOrder = new spSlot*[static_cast<size_t>(data->slotsCount) + 1];
    auto* slotStore = new spSlot[static_cast<size_t>(data->slotsCount) + 1]();
    // As with the bones, slots[0] must hold the block even when there are no slots.
    skeleton->slots[0] = slotStore;
    for (int i = 0; i < data->slotsCount; ++i) {
        spSlot* slot = &slotStore[i];
        slot->data = data->slots[i];
        slot->skeleton = skeleton;
        // Matched by the address of the bone data, so slots and bones must come from the same
        // skeleton data.
        for (int b = 0; b < data->bonesCount; ++b)
            if (data->bones[b] == slot->data->boneData) slot->bone = skeleton->bones[b];
        skeleton->slots[i] = slot;
        skeleton->drawOrder[i] = slot;
    }
    skeleton->r = skeleton->g = skeleton->b = skeleton->a = 1;
    // No skin is set yet, so setup attachments come from the default skin alone.
    spSkeleton_setSlotsToSetupPose(skeleton);
    spSkeleton_updateWorldTransform(skeleton);
    return skeleton;
}

// Leaves the skeleton data and skins alone, since other skeletons may share them.
void spSkeleton_dispose(spSkeleton* skeleton) {
    if (skeleton == nullptr) return;
    delete[] skeleton->bones[0];  // the block of all bones
    delete[] skeleton->bones;
    // The slot block is freed through slots[0], not drawOrder[0]: the draw order holds the same
    // pointers but may list them in another sequence.
    delete[] skeleton->slots[0];
    delete[] skeleton->slots;
    delete[] skeleton->drawOrder;
    delete skeleton;
}

// Advances the clock alone; the pose and the world transforms stay as they are.
void spSkeleton_update(spSkeleton* skeleton, float deltaTime) {
    if (skeleton) skeleton->time += deltaTime;
}

// Index order is enough because parents precede children. The const covers the skeleton struct,
// not the bones it points to, which are written here.
void spSkeleton_updateWorldTransform(const spSkeleton* skeleton) {
    if (skeleton == nullptr) return;
    for (int i = 0; i < skeleton->bonesCount; ++i) updateBoneWorld(skeleton->bones[i]);
}

void spSkeleton_setToSetupPose(const spSkeleton* skeleton) {
    spSkeleton_setBonesToSetupPose(skeleton);
    spSkeleton_setSlotsToSetupPose(skeleton);
}

void spSkeleton_setBonesToSetupPose(const spSkeleton* skeleton) {
    if (skeleton == nullptr) return;
    for (int i = 0; i < skeleton->bonesCount; ++i) spBone_setToSetupPose(skeleton->bones[i]);
}

// Also undoes any change of draw order by copying the slot order back.
void spSkeleton_setSlotsToSetupPose(const spSkeleton* skeleton) {
    if (skeleton == nullptr) return;
    for (int i = 0; i < skeleton->slotsCount; ++i) {
        skeleton->drawOrder[i] = skeleton->slots[i];
        spSlot_setToSetupPose(skeleton->slots[i], skeleton, i);
    }
}

// A null skin leaves the attachments now showing in place. The skin is not owned, and dispose does
// not free it.
void spSkeleton_setSkin(spSkeleton* skeleton, spSkin* skin) {
    if (skeleton == nullptr) return;
    // Slots showing an attachment of the old skin take the new skin's of the same name.
    if (skin && skeleton->skin) {
        for (int i = 0; i < skeleton->slotsCount; ++i) {
            spSlot* slot = skeleton->slots[i];
            if (slot->attachment == nullptr) continue;
            for (int e = 0; e < skeleton->skin->entriesCount; ++e) {
                const spSkinEntry& entry = skeleton->skin->entries[e];
                // Compared by pointer, so an attachment that came from the default skin or was set
                // by other means is not swapped. If the new skin lacks the name, the slot keeps
                // the old attachment.
                if (entry.slotIndex == i && entry.attachment == slot->attachment) {
                    if (spAttachment* replacement = spSkin_getAttachment(skin, i, entry.name))
                        slot->attachment = replacement;
                    break;
                }
            }
        }
    } else if (skin) {
        // No skin before: slots take their setup attachment from the new skin.
        for (int i = 0; i < skeleton->slotsCount; ++i) {
            spSlot* slot = skeleton->slots[i];
            if (const char* name = slot->data->attachmentName)
                if (spAttachment* attachment = spSkin_getAttachment(skin, i, name)) slot->attachment = attachment;
        }
    }
    skeleton->skin = skin;
}

// An unknown name returns 0 and leaves the current skin and attachments untouched.
int spSkeleton_setSkinByName(spSkeleton* skeleton, const char* skinName) {
    if (skeleton == nullptr) return 0;
    if (skinName == nullptr) {
        spSkeleton_setSkin(skeleton, nullptr);
        return 1;
    }
    spSkin* skin = spSkeletonData_findSkin(skeleton->data, skinName);
    if (skin == nullptr) return 0;
    spSkeleton_setSkin(skeleton, skin);
    return 1;
}

spBone* spSkeleton_findBone(const spSkeleton* skeleton, const char* name) {
    if (skeleton == nullptr) return nullptr;
    for (int i = 0; i < skeleton->bonesCount; ++i)
        if (sameName(skeleton->bones[i]->data->name, name)) return skeleton->bones[i];
    return nullptr;
}

spSlot* spSkeleton_findSlot(const spSkeleton* skeleton, const char* name) {
    if (skeleton == nullptr) return nullptr;
    for (int i = 0; i < skeleton->slotsCount; ++i)
        if (sameName(skeleton->slots[i]->data->name, name)) return skeleton->slots[i];
    return nullptr;
}

spAttachment* spSkeleton_getAttachmentForSlotIndex(const spSkeleton* skeleton, int slotIndex, const char* name) {
    if (skeleton == nullptr || name == nullptr) return nullptr;
    if (spAttachment* attachment = spSkin_getAttachment(skeleton->skin, slotIndex, name)) return attachment;
    return spSkin_getAttachment(skeleton->data->defaultSkin, slotIndex, name);
}

// A failed lookup returns 0 without clearing what the slot shows; a null attachment name clears it
// and counts as success.
int spSkeleton_setAttachment(spSkeleton* skeleton, const char* slotName, const char* attachmentName) {
    if (skeleton == nullptr) return 0;
    for (int i = 0; i < skeleton->slotsCount; ++i) {
        spSlot* slot = skeleton->slots[i];
        if (!sameName(slot->data->name, slotName)) continue;
        if (attachmentName == nullptr) {
            slot->attachment = nullptr;
            return 1;
        }
        spAttachment* attachment = spSkeleton_getAttachmentForSlotIndex(skeleton, i, attachmentName);
        if (attachment == nullptr) return 0;
        slot->attachment = attachment;
        return 1;
    }
    return 0;
}

// Resets local values only, so the world matrix is stale until the next
// spSkeleton_updateWorldTransform.
void spBone_setToSetupPose(spBone* bone) {
    const spBoneData* data = bone->data;
    bone->x = data->x;
    bone->y = data->y;
    bone->rotation = data->rotation;
    bone->scaleX = data->scaleX;
    bone->scaleY = data->scaleY;
}

// The index must be the slot's place in the skeleton data, because skin entries are keyed by it.
void spSlot_setToSetupPose(spSlot* slot, const spSkeleton* skeleton, int slotIndex) {
    const spSlotData* data = slot->data;
    slot->r = data->r;
    slot->g = data->g;
    slot->b = data->b;
    slot->a = data->a;
    slot->attachment = data->attachmentName
                           ? spSkeleton_getAttachmentForSlotIndex(skeleton, slotIndex, data->attachmentName)
                           : nullptr;
}

void spRegionAttachment_computeWorldVertices(const spRegionAttachment* attachment, float skeletonX, float skeletonY,
                                             const spBone* bone, float vertices[8]) {
    const float* offset = attachment->offset;
    // Bone world positions do not include the skeleton's position, so it is added here. With an
    // unrotated bone of scale 1 at (100, 50), a skeleton at (10, 0) and an offset of (-16, -16),
    // the corner is (94, 34).
    const float x = skeletonX + bone->worldX, y = skeletonY + bone->worldY;
    for (int i = 0; i < 8; i += 2) {
        vertices[i] = offset[i] * bone->m00 + offset[i + 1] * bone->m01 + x;
        vertices[i + 1] = offset[i] * bone->m10 + offset[i + 1] * bone->m11 + y;
    }
}

}  // extern "C"
