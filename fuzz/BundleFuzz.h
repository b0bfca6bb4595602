/*
 * Feeds one input to the bundle reader and then to the sprite code, aborting when the data read
 * contradicts itself. The input is first written to a file, because both stages load it by path.
 */
#pragma once

// A bundle in either encoding: loaded, every section read and checked, then built into a
// sprite that is animated and drawn.
#include "ModelFuzz.h"
#include "stage/3d/Bundle3D.h"

namespace stage::fuzz {

inline void exerciseBundle(const uint8_t* data, size_t size, const char* extension) {
    if (!modelContextReady()) std::abort();
    const std::string path = writeModelInput(data, size, extension);
    Bundle3D* bundle = Bundle3D::getInstance();
    if (bundle->load(path)) {
        MeshData mesh;
        if (bundle->loadMeshData("", &mesh)) {
            // The counts stored beside the arrays must match what was actually read.
            if (mesh.vertices.size() != static_cast<size_t>(mesh.floatCount) ||
                mesh.indices.size() != static_cast<size_t>(mesh.indexCount) ||
                mesh.attributes.size() != static_cast<size_t>(mesh.attributeCount))
                std::abort();
        }
        SkinData skin;
        if (bundle->loadSkinData("", &skin)) {
            // Each bone needs its own pose, so the lists must agree in length.
            if (skin.inverseBindPoses.size() != skin.skinBoneList.size() ||
                skin.skinBonePoses.size() != skin.skinBoneList.size() ||
                skin.nodeBonePoses.size() != skin.nodeBoneList.size())
                std::abort();
        }
        MaterialData material;
        bundle->loadMaterialData("", &material);
        Animation3DData animation;
        bundle->loadAnimationData("", &animation);
    }
    // Runs even when the load failed, so sprite creation also meets rejected files.
    exerciseSprite(path);
}

}  // namespace stage::fuzz
