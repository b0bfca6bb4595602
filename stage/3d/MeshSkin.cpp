/*
 * Builds a skeleton from parsed skin data and computes the matrices for its skin bones. create()
 * takes the data from the cache or the bundle, and initFromSkinData() turns it into bones, links
 * them by index and sets the root. getMatrixPalette() then updates the tree from that root and has
 * each skin bone write its rows. Skin bones come first in the shared index space, so list order
 * must be kept throughout.
 */
#include "stage/3d/MeshSkin.h"

#include "stage/3d/Bundle3D.h"
#include "stage/3d/MeshSkinDataCache.h"
#include "stage/foundation/Log.h"
#include "stage/foundation/Macros.h"
#include "stage/platform/FileUtils.h"

namespace stage {

MeshSkin* MeshSkin::create(const std::string& filename, const std::string& name) {
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(filename);
    const std::string key = fullPath + "#" + name;
    MeshSkinDataCache* cache = MeshSkinDataCache::getInstance();
    const SkinData* data = cache->getMeshSkinData(key);
    SkinData loaded;
    if (data == nullptr) {
        Bundle3D* bundle = Bundle3D::getInstance();
        // The bundle holds one loaded file at a time, so load() must come just before the section
        // is read.
        if (!bundle->load(fullPath) || !bundle->loadSkinData(name, &loaded)) return nullptr;
        data = &loaded;
    }
    // Checked before any bone is made; a skeleton refused here is not cached either.
    if (data->skinBoneList.size() > static_cast<size_t>(kMaxSkinBones)) {
        log("MeshSkin: \"%s\" has %zu skin bones; the skinned program takes at most %d", fullPath.c_str(),
            data->skinBoneList.size(), kMaxSkinBones);
        return nullptr;
    }
    auto* skin = new MeshSkin();
    skin->initFromSkinData(*data);
    skin->autorelease();
    // The address tells freshly parsed data from a cached record, which needs no second insertion.
    if (data == &loaded) cache->addMeshSkinData(key, loaded);
    return skin;
}

MeshSkin::~MeshSkin() {
    removeAllBones();
}

bool MeshSkin::initFromSkinData(const SkinData& skindata) {
    removeAllBones();
    for (size_t i = 0; i < skindata.skinBoneList.size(); ++i) {
        Bone3D* bone = Bone3D::create(skindata.skinBoneList[i]);
        // A pose list shorter than the bone list leaves the remaining bones with the pose they
        // were created with.
        if (i < skindata.inverseBindPoses.size()) bone->setInverseBindPose(skindata.inverseBindPoses[i]);
        if (i < skindata.skinBonePoses.size()) bone->setOriPose(skindata.skinBonePoses[i]);
        _skinBones.pushBack(bone);
    }
    for (size_t j = 0; j < skindata.nodeBoneList.size(); ++j) {
        Bone3D* bone = Bone3D::create(skindata.nodeBoneList[j]);
        if (j < skindata.nodeBonePoses.size()) bone->setOriPose(skindata.nodeBonePoses[j]);
        _nodeBones.pushBack(bone);
    }
    // Linking waits until both lists are full, because a parent or child index may point into
    // either one.
    for (const auto& [parentIndex, children] : skindata.childIndices) {
        Bone3D* parent = parentIndex >= 0 ? getBoneByIndex(static_cast<unsigned>(parentIndex)) : nullptr;
        if (parent == nullptr) {
            log("MeshSkin: bone index %d names no bone; its children stay unlinked", parentIndex);
            continue;
        }
        for (int childIndex : children) {
            Bone3D* child = childIndex >= 0 ? getBoneByIndex(static_cast<unsigned>(childIndex)) : nullptr;
            if (child == nullptr || !parent->addChildBone(child))
                log("MeshSkin: bone %d cannot be a child of bone %d", childIndex, parentIndex);
        }
    }
    Bone3D* root = skindata.rootIndex >= 0 ? getBoneByIndex(static_cast<unsigned>(skindata.rootIndex)) : nullptr;
    setRootBone(root);
    if (root != nullptr) root->resetPose();
    return true;
}

ssize_t MeshSkin::getBoneCount() const {
    return _skinBones.size() + _nodeBones.size();
}

Bone3D* MeshSkin::getBoneByIndex(unsigned int index) const {
    const auto i = static_cast<ssize_t>(index);
    if (i < _skinBones.size()) return _skinBones.at(i);
    // With 3 skin bones and 2 node bones, index 4 gives node bone 1 and index 5 gives null.
    if (i - _skinBones.size() < _nodeBones.size()) return _nodeBones.at(i - _skinBones.size());
    return nullptr;
}

Bone3D* MeshSkin::getBoneByName(const std::string& id) const {
    for (Bone3D* b : _skinBones)
        if (b->getName() == id) return b;
    for (Bone3D* b : _nodeBones)
        if (b->getName() == id) return b;
    return nullptr;
}

void MeshSkin::setRootBone(Bone3D* joint) {
    // Retaining before releasing keeps the bone alive when it is already the root.
    STAGE_SAFE_RETAIN(joint);
    STAGE_SAFE_RELEASE(_rootBone);
    _rootBone = joint;
}

Vec4* MeshSkin::getMatrixPalette() {
    if (_rootBone != nullptr) {
        _rootBone->setWorldMatDirty(true);
        _rootBone->updateWorldMat();
    }
    // Allocated once and reused, so a later call overwrites the rows given earlier. The extra
    // element keeps the array non-empty when there are no skin bones.
    if (!_palette) _palette.reset(new Vec4[static_cast<size_t>(getMatrixPaletteSize()) + 1]());
    // Bone i starts at row 3 * i: bone 2 fills rows 6 to 8.
    for (ssize_t i = 0; i < _skinBones.size(); ++i) _skinBones.at(i)->updateJointMatrix(&_palette[static_cast<size_t>(i) * 3]);
    return _palette.get();
}

void MeshSkin::removeAllBones() {
    _skinBones.clear();
    _nodeBones.clear();
    // The palette is sized by the skin bone count, so it must go with the bones; pointers from
    // getMatrixPalette() end here.
    _palette.reset();
    STAGE_SAFE_RELEASE_NULL(_rootBone);
}

}  // namespace stage
