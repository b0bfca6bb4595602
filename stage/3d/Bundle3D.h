#pragma once

#include "stage/3d/Bundle3DData.h"
#include "stage/3d/BundleReader.h"
#include "stage/foundation/Data.h"

#include <rapidjson/document.h>

#include <cstdint>
#include <memory>
#include <string>

namespace stage {

// The one reader of model bundles, ".c3b" (packed) and ".c3t" (JSON): loads one file and
// fills the records section by section. Files come from outside: every count, offset and
// index is checked before use, and a bad section gives false with a log line.
// Main thread only.
class Bundle3D {
public:
    static Bundle3D* getInstance();

    // Loads a full path (the extension chooses the encoding, case ignored). Loading the
    // path already loaded reads nothing.
    bool load(const std::string& path);

    // The id selects nothing: a bundle's first (packed) or only (JSON) section of a kind.
    bool loadMeshData(const std::string& id, MeshData* meshdata);
    bool loadSkinData(const std::string& id, SkinData* skindata);
    bool loadMaterialData(const std::string& id, MaterialData* materialdata);
    bool loadAnimationData(const std::string& id, Animation3DData* animationdata);

    // Frees what the current encoding holds.
    void clear();

    static unsigned int parseGLType(const std::string& str);
    static unsigned int parseGLProgramAttribute(const std::string& str);

    const std::string& getModelFolder() const { return _modelFolder; }

protected:
    struct BundleReference {
        std::string id;
        uint32_t type = 0;
        uint32_t offset = 0;
    };

    Bundle3D() = default;

    bool loadJson(const std::string& path);
    bool loadBinary(const std::string& path);
    void getModelRelativePath(const std::string& path);
    BundleReference* seekToFirstType(uint32_t type);

    bool loadMeshDataJson(MeshData* meshdata);
    bool loadSkinDataJson(SkinData* skindata);
    bool loadMaterialDataJson(MaterialData* materialdata);
    bool loadAnimationDataJson(Animation3DData* animationdata);
    bool loadMeshDataBinary(MeshData* meshdata);
    bool loadSkinDataBinary(SkinData* skindata);
    bool loadMaterialDataBinary(MaterialData* materialdata);
    bool loadAnimationDataBinary(Animation3DData* animationdata);

    std::string _modelFolder;
    std::string _loadedPath;
    std::unique_ptr<char[]> _jsonText;
    rapidjson::Document _document;
    Data _packedData;
    BundleReader _reader;
    uint32_t _referenceCount = 0;
    std::unique_ptr<BundleReference[]> _references;
    bool _isPacked = false;
};

}  // namespace stage
