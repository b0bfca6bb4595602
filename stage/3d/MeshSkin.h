#pragma once

#include "stage/3d/Bone3D.h"
#include "stage/foundation/Ref.h"
#include "stage/foundation/Vector.h"

#include <memory>
#include <string>

namespace stage {

struct SkinData;

// The skeleton of one skinned sprite: skin bones (index < S, they deform vertices) and
// node bones, linked into a tree, and the matrix palette the skinned program reads
// (three rows per skin bone).
class MeshSkin : public Ref {
public:
    // The skinned program has room for this many joints.
    static constexpr int kMaxSkinBones = 60;

    // Through the skeleton cache; null when the bundle has no skin or too many bones.
    static MeshSkin* create(const std::string& filename, const std::string& name);

    ~MeshSkin() override;

    bool initFromSkinData(const SkinData& skindata);

    ssize_t getBoneCount() const;
    Bone3D* getBoneByIndex(unsigned int index) const;
    Bone3D* getBoneByName(const std::string& id) const;
    ssize_t getSkinBoneCount() const { return _skinBones.size(); }
    void setRootBone(Bone3D* joint);
    Bone3D* getRootBone() const { return _rootBone; }

    // Recomputes the tree from the root and gives 3 × S rows.
    Vec4* getMatrixPalette();
    ssize_t getMatrixPaletteSize() const { return _skinBones.size() * 3; }

    void removeAllBones();

protected:
    MeshSkin() = default;

    Vector<Bone3D*> _skinBones;
    Vector<Bone3D*> _nodeBones;
    Bone3D* _rootBone = nullptr;
    std::unique_ptr<Vec4[]> _palette;
};

}  // namespace stage
