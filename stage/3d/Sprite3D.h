#pragma once

#include "stage/renderer/MeshCommand.h"
#include "stage/scene/BlendProtocol.h"
#include "stage/scene/Node.h"

#include <string>

namespace stage {

class GLProgram;
class Mesh;
class MeshSkin;
class Texture2D;

// Vertex attribute names by slot: position, colour, texture coordinate, normal, blend
// weight, blend index.
extern const std::string s_attributeNames[6];

// A node showing one 3D model (".obj", ".c3b" or ".c3t"): an indexed mesh, at most one
// texture and, for skinned bundles, its own skin. Every sprite of a model shares the
// cached mesh and texture; each keeps its own program state, since the vertex layout
// belongs to its mesh. Drawn with depth test and back-face culling.
class Sprite3D : public Node, public BlendProtocol {
public:
    static Sprite3D* create(const std::string& modelPath);
    static Sprite3D* create(const std::string& modelPath, const std::string& texturePath);

    // Drops the current mesh, skin and texture, then loads by extension (case ignored).
    bool initWithFile(const std::string& path);

    void setTexture(const std::string& texFile);
    void setTexture(Texture2D* texture);
    Texture2D* getTexture() const { return _texture; }
    Mesh* getMesh() const { return _mesh; }
    MeshSkin* getSkin() const { return _skin; }

    void setBlendFunc(const BlendFunc& blendFunc) override;
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }

    virtual GLProgram* getDefaultGLProgram(bool textured);

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

protected:
    Sprite3D();
    ~Sprite3D() override;

    // A later sprite of a loaded model: the cached mesh and texture, and for bundles
    // (skinnedPath given) a skin of its own. False when the model is not cached.
    bool useCachedModel(const std::string& key, const std::string* skinnedPath);
    bool loadFromObj(const std::string& path);
    bool loadFromC3x(const std::string& path);
    // A skin, and a mesh with blend weights and indices: what the skinned program needs.
    bool skinsVertices() const;
    void genGLProgramState();
    void genMaterialID();
    void releaseModel();

    Mesh* _mesh = nullptr;
    MeshSkin* _skin = nullptr;
    MeshCommand _meshCommand;
    Texture2D* _texture = nullptr;
    BlendFunc _blendFunc;
};

}  // namespace stage
