#pragma once

#include "stage/foundation/Ref.h"
#include "stage/foundation/Vector.h"
#include "stage/foundation/math/Mat4.h"
#include "stage/foundation/math/Quaternion.h"
#include "stage/foundation/math/Vec3.h"
#include "stage/foundation/math/Vec4.h"

#include <string>
#include <vector>

namespace stage {

// One bone of a skeleton. Animations post weighted blend states (one per owner); the bone
// folds them into its local matrix when its world matrix is next computed.
class Bone3D : public Ref {
public:
    struct BoneBlendState {
        Vec3 translation;
        Quaternion rotation;
        Vec3 scale{1, 1, 1};
        float weight = 1;
        void* owner = nullptr;
    };

    static Bone3D* create(const std::string& id);
    ~Bone3D() override;

    const std::string& getName() const { return _boneName; }
    void setInverseBindPose(const Mat4& m) { _inverseBindPose = m; }
    const Mat4& getInverseBindPose() const { return _inverseBindPose; }
    void setOriPose(const Mat4& m) { _restPose = m; }
    const Mat4& getOriPose() const { return _restPose; }
    Bone3D* getParentBone() const { return _parentBone; }
    ssize_t getChildBoneCount() const { return _childBones.size(); }
    Bone3D* getChildBoneByIndex(int index) const;
    const Mat4& getLocalMat() const { return _localMatrix; }
    size_t getBlendStateCount() const { return _blendStates.size(); }

    // Links a child below this bone. A link that would close a loop, or give a bone a
    // second parent, is refused (false).
    bool addChildBone(Bone3D* bone);

    // Local matrix back to the rest pose, here and in every descendant.
    void resetPose();
    void setWorldMatDirty(bool dirty = true);
    // This bone's world matrix, then its descendants', parents first.
    void updateWorldMat();
    const Mat4& getWorldMat();
    // Folds the posted blend states into the local matrix and forgets them.
    void updateLocalMat();
    // Null channels are not given. Rotation is x, y, z, w.
    void setAnimationValue(float* trans, float* rot, float* scale, void* tag = nullptr, float weight = 1.0f);
    // Three rows of world × inverse bind pose.
    void updateJointMatrix(Vec4* matrixPalette);

protected:
    explicit Bone3D(const std::string& id);

    std::string _boneName;
    Mat4 _inverseBindPose;
    Mat4 _restPose;
    Bone3D* _parentBone = nullptr;
    Vector<Bone3D*> _childBones;
    bool _worldDirty = true;
    Mat4 _worldMatrix;
    Mat4 _localMatrix;
    std::vector<BoneBlendState> _blendStates;
};

}  // namespace stage
