#pragma once

// The plain records a model bundle is read into, one per section.
#include "stage/3d/MeshVertexAttrib.h"
#include "stage/foundation/math/Mat4.h"
#include "stage/foundation/math/Quaternion.h"
#include "stage/foundation/math/Vec3.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace stage {

struct MeshData {
    std::vector<float> vertices;  // interleaved, attributes in `attributes` order
    int floatCount = 0;
    std::vector<uint16_t> indices;  // triangle list
    int indexCount = 0;
    std::vector<MeshVertexAttrib> attributes;
    int attributeCount = 0;

    void resetData() {
        vertices.clear();
        indices.clear();
        attributes.clear();
        floatCount = indexCount = attributeCount = 0;
    }
    ~MeshData() { resetData(); }
};

// One bone index space: skin bones 0..S-1 in skin order, then the node bones.
struct SkinData {
    std::vector<std::string> skinBoneList;
    std::vector<std::string> nodeBoneList;
    std::vector<Mat4> inverseBindPoses;  // per skin bone
    std::vector<Mat4> skinBonePoses;     // rest pose per skin bone
    std::vector<Mat4> nodeBonePoses;     // rest pose per node bone
    std::map<int, std::vector<int>> childIndices;
    int rootIndex = -1;

    void resetData() {
        skinBoneList.clear();
        nodeBoneList.clear();
        inverseBindPoses.clear();
        skinBonePoses.clear();
        nodeBonePoses.clear();
        childIndices.clear();
        rootIndex = -1;
    }
    void addSkinBoneNames(const std::string& name) {
        if (find(skinBoneList, name) < 0) skinBoneList.push_back(name);
    }
    void addNodeBoneNames(const std::string& name) {
        if (find(nodeBoneList, name) < 0) nodeBoneList.push_back(name);
    }
    int getSkinBoneNameIndex(const std::string& name) const { return find(skinBoneList, name); }
    int getBoneNameIndex(const std::string& name) const {
        const int skin = find(skinBoneList, name);
        if (skin >= 0) return skin;
        const int node = find(nodeBoneList, name);
        return node >= 0 ? static_cast<int>(skinBoneList.size()) + node : -1;
    }

private:
    static int find(const std::vector<std::string>& names, const std::string& name) {
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == name) return static_cast<int>(i);
        return -1;
    }
};

struct MaterialData {
    std::string textureFile;  // already prefixed with the model's folder
};

struct Animation3DData {
    struct Vec3Key {
        Vec3Key() = default;
        Vec3Key(float t, const Vec3& v) : time(t), value(v) {}
        float time = 0;  // fraction of the animation
        Vec3 value;
    };
    struct QuatKey {
        QuatKey() = default;
        QuatKey(float t, const Quaternion& q) : time(t), value(q) {}
        float time = 0;
        Quaternion value;
    };

    std::map<std::string, std::vector<Vec3Key>> translations;
    std::map<std::string, std::vector<QuatKey>> rotations;
    std::map<std::string, std::vector<Vec3Key>> scales;
    float duration = 0;  // seconds

    void resetData() {
        translations.clear();
        rotations.clear();
        scales.clear();
        duration = 0;
    }
};

}  // namespace stage
