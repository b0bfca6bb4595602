/*
 * Keeps a tree of bones and computes their matrices on demand. Animations post blend states
 * through setAnimationValue; once a bone is marked dirty, getWorldMat folds the states into the
 * local matrix and multiplies it by the parent's world matrix. updateJointMatrix then reads that
 * cached world matrix, so the update has to run before it. The tree walk and the ancestor chain
 * use static buffers, which ties all of this to one thread.
 */
#include "stage/3d/Bone3D.h"

#include <cmath>

namespace stage {

namespace {

// Bones of one tree, visited without recursion: a skeleton's depth comes from its file.
template <class Visit>
void forEachInTree(Bone3D* root, Visit visit) {
    static std::vector<Bone3D*> stack;
    // The stack is shared by nested walks: a visit that starts another walk works above this mark
    // and leaves the outer entries in place.
    const size_t base = stack.size();
    stack.push_back(root);
    while (stack.size() > base) {
        Bone3D* bone = stack.back();
        stack.pop_back();
        visit(bone);
        // Pushed last to first so that the first child is popped first. A root with children A and
        // B, where A has child C, is visited as root, A, C, B.
        for (ssize_t i = bone->getChildBoneCount() - 1; i >= 0; --i)
            stack.push_back(bone->getChildBoneByIndex(static_cast<int>(i)));
    }
}

}  // namespace

Bone3D* Bone3D::create(const std::string& id) {
    auto* bone = new Bone3D(id);
    bone->autorelease();
    return bone;
}

Bone3D::Bone3D(const std::string& id) : _boneName(id) {}

Bone3D::~Bone3D() = default;

Bone3D* Bone3D::getChildBoneByIndex(int index) const {
    return index >= 0 && index < _childBones.size() ? _childBones.at(index) : nullptr;
}

bool Bone3D::addChildBone(Bone3D* bone) {
    if (bone == nullptr || bone->_parentBone != nullptr) return false;
    // Climbs from this bone to the root, so the bone itself and each of its ancestors are refused
    // as a child.
    for (Bone3D* b = this; b != nullptr; b = b->_parentBone)
        if (b == bone) return false;
    bone->_parentBone = this;
    _childBones.pushBack(bone);
    return true;
}

void Bone3D::resetPose() {
    // Changes local matrices and nothing else. A bone with no posted states keeps the rest pose
    // through updateLocalMat, and world matrices follow once they are dirty.
    forEachInTree(this, [](Bone3D* b) { b->_localMatrix = b->_restPose; });
}

void Bone3D::setWorldMatDirty(bool dirty) {
    // Descendants have to be marked too: getWorldMat returns the cached matrix of a clean bone
    // without looking at its parents.
    forEachInTree(this, [dirty](Bone3D* b) { b->_worldDirty = dirty; });
}

void Bone3D::updateWorldMat() {
    // Pre-order: a parent is clean before its children ask for its matrix.
    forEachInTree(this, [](Bone3D* b) { b->getWorldMat(); });
}

const Mat4& Bone3D::getWorldMat() {
    if (!_worldDirty) return _worldMatrix;
    // The dirty ancestors first, root-most first, without recursion.
    static std::vector<Bone3D*> chain;
    chain.clear();
    // Stops at the first clean ancestor, whose world matrix is still valid. If B is below A and
    // both are dirty, the chain is B, A and is worked off as A, then B.
    for (Bone3D* b = this; b != nullptr && b->_worldDirty; b = b->_parentBone) chain.push_back(b);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        Bone3D* b = *it;
        b->updateLocalMat();
        if (b->_parentBone != nullptr)
            Mat4::multiply(b->_parentBone->_worldMatrix, b->_localMatrix, &b->_worldMatrix);
        else
            b->_worldMatrix = b->_localMatrix;
        b->_worldDirty = false;
    }
    return _worldMatrix;
}

void Bone3D::updateLocalMat() {
    // With nothing posted the local matrix stays as resetPose or the last fold left it.
    if (_blendStates.empty()) return;
    Vec3 translate, scale;
    Quaternion quat(0, 0, 0, 0);
    float total = 0;
    for (const auto& s : _blendStates) total += s.weight;
    if (total != 0) {
        if (_blendStates.size() == 1) {
            translate = _blendStates[0].translation;
            scale = _blendStates[0].scale;
            quat = _blendStates[0].rotation;
        } else {
            const Quaternion& first = _blendStates[0].rotation;
            for (const auto& s : _blendStates) {
                // Weights are relative: 1 and 3 become 0.25 and 0.75, so translations of 4 and 8
                // blend to 1 + 6 = 7.
                float w = s.weight / total;
                translate.x += s.translation.x * w;
                translate.y += s.translation.y * w;
                translate.z += s.translation.z * w;
                scale.x += s.scale.x * w;
                scale.y += s.scale.y * w;
                scale.z += s.scale.z * w;
                if (!quat.isZero() && first.x * quat.x + first.y * quat.y + first.z * quat.z + first.w * quat.w < 0)
                    w = -w;
                quat.x += s.rotation.x * w;
                quat.y += s.rotation.y * w;
                quat.z += s.rotation.z * w;
                quat.w += s.rotation.w * w;
            }
            // A sum of unit rotations is shorter than one: unnormalised it would shrink and
            // shear the bone.
            const float length = std::sqrt(quat.x * quat.x + quat.y * quat.y + quat.z * quat.z + quat.w * quat.w);
            if (length > 0) quat.set(quat.x / length, quat.y / length, quat.z / length, quat.w / length);
        }
    }
    Mat4::createTranslation(translate, &_localMatrix);
    _localMatrix.rotate(quat);
    _localMatrix.scale(scale);
    // States count for one fold, so owners post again for the next one.
    _blendStates.clear();
}

void Bone3D::setAnimationValue(float* trans, float* rot, float* scale, void* tag, float weight) {
    // One state per owner: posting again replaces the given channels and the weight, and null
    // channels keep their earlier values. Calls without a tag share the null owner.
    for (auto& s : _blendStates) {
        if (s.owner != tag) continue;
        if (trans != nullptr) s.translation.set(trans[0], trans[1], trans[2]);
        if (rot != nullptr) s.rotation.set(rot);
        if (scale != nullptr) s.scale.set(scale[0], scale[1], scale[2]);
        s.weight = weight;
        return;
    }
    // Channels not given keep the defaults of BoneBlendState, such as scale 1, and not those of
    // the rest pose.
    BoneBlendState state;
    if (trans != nullptr) state.translation.set(trans[0], trans[1], trans[2]);
    if (rot != nullptr) state.rotation.set(rot);
    if (scale != nullptr) state.scale.set(scale[0], scale[1], scale[2]);
    state.weight = weight;
    state.owner = tag;
    _blendStates.push_back(state);
}

void Bone3D::updateJointMatrix(Vec4* matrixPalette) {
    static Mat4 t;
    Mat4::multiply(_worldMatrix, _inverseBindPose, &t);
    // The matrix is stored by columns, so a row takes every fourth element and its translation
    // lands in w. The fourth row is left out, and the palette needs room for three Vec4 per bone.
    matrixPalette[0].set(t.m[0], t.m[4], t.m[8], t.m[12]);
    matrixPalette[1].set(t.m[1], t.m[5], t.m[9], t.m[13]);
    matrixPalette[2].set(t.m[2], t.m[6], t.m[8 + 2], t.m[14]);
}

}  // namespace stage
