/*
 * Loads a model file into a mesh, an optional skin and a texture, and queues one mesh command each
 * time it is drawn. initWithFile picks a loader by extension; each loader first tries the shared
 * caches, then reads the file, and stores its results only after the load has succeeded. Mesh and
 * texture are shared between sprites, while the program state belongs to one sprite.
 * genGLProgramState needs mesh and skin in place, since they decide the program and the vertex
 * pointers. Later changes of texture or blending only renew the material ID.
 */
#include "stage/3d/Sprite3D.h"

#include "stage/3d/Bundle3D.h"
#include "stage/3d/Mesh.h"
#include "stage/3d/MeshCache.h"
#include "stage/3d/MeshSkin.h"
#include "stage/3d/ModelPath.h"
#include "stage/3d/ObjLoader.h"
#include "stage/3d/RenderMeshData.h"
#include "stage/3d/Sprite3DMaterialCache.h"
#include "stage/foundation/Log.h"
#include "stage/foundation/Macros.h"
#include "stage/platform/FileUtils.h"
#include "stage/renderer/GLProgram.h"
#include "stage/renderer/GLProgramCache.h"
#include "stage/renderer/GLProgramState.h"
#include "stage/renderer/Renderer.h"
#include "stage/renderer/Texture2D.h"
#include "stage/renderer/TextureCache.h"
#include "stage/scene/Director.h"

#include <cstdint>

namespace stage {

// Indexed by MeshVertexAttrib::vertexAttrib, so the order of the names must match the slot
// numbers.
const std::string s_attributeNames[6] = {
    GLProgram::ATTRIBUTE_NAME_POSITION,     GLProgram::ATTRIBUTE_NAME_COLOR,
    GLProgram::ATTRIBUTE_NAME_TEX_COORD,    GLProgram::ATTRIBUTE_NAME_NORMAL,
    GLProgram::ATTRIBUTE_NAME_BLEND_WEIGHT, GLProgram::ATTRIBUTE_NAME_BLEND_INDEX};

// The sprite comes back autoreleased, so a caller that keeps it must retain it. After a failed
// load the destructor releases whatever was already taken.
Sprite3D* Sprite3D::create(const std::string& modelPath) {
    auto* sprite = new Sprite3D();
    if (sprite->init() && sprite->initWithFile(modelPath)) {
        sprite->autorelease();
        return sprite;
    }
    delete sprite;
    return nullptr;
}

// The texture is replaced after loading, so the material cache keeps the model's own texture and
// only this sprite shows the other one.
Sprite3D* Sprite3D::create(const std::string& modelPath, const std::string& texturePath) {
    Sprite3D* sprite = create(modelPath);
    if (sprite != nullptr) sprite->setTexture(texturePath);
    return sprite;
}

Sprite3D::Sprite3D() : _blendFunc(BlendFunc::ALPHA_NON_PREMULTIPLIED) {}

Sprite3D::~Sprite3D() {
    releaseModel();
}

void Sprite3D::releaseModel() {
    // The command's vertex array holds the old mesh's buffers and layout.
    _meshCommand.releaseVAO();
    STAGE_SAFE_RELEASE_NULL(_texture);
    STAGE_SAFE_RELEASE_NULL(_mesh);
    STAGE_SAFE_RELEASE_NULL(_skin);
}

// The old model goes first, so a failed load leaves the sprite without a mesh rather than with the
// previous one. The extension is compared in lower case, so "CAT.OBJ" loads as well.
bool Sprite3D::initWithFile(const std::string& path) {
    releaseModel();
    const std::string ext = modelExtension(path);
    if (ext == ".obj") return loadFromObj(path);
    if (ext == ".c3b" || ext == ".c3t") return loadFromC3x(path);
    log("Sprite3D: \"%s\" is no model (.obj, .c3b or .c3t)", path.c_str());
    return false;
}

// Takes the mesh and texture from the caches under one key. A null skinnedPath means a format
// without a skin, as for OBJ files; otherwise the skin is requested again by path, because it is
// not kept under the key.
bool Sprite3D::useCachedModel(const std::string& key, const std::string* skinnedPath) {
    Mesh* cached = MeshCache::getInstance()->getMesh(key);
    if (cached == nullptr) return false;
    _mesh = cached;
    _mesh->retain();
    setTexture(Sprite3DMaterialCache::getInstance()->getSprite3DMaterial(key));
    if (skinnedPath != nullptr) {
        _skin = MeshSkin::create(*skinnedPath, "");
        STAGE_SAFE_RETAIN(_skin);
    }
    // Comes after the skin is set, since the choice between the skinned and the plain program
    // depends on it.
    genGLProgramState();
    return true;
}

bool Sprite3D::loadFromObj(const std::string& path) {
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(path);
    // The key is built from the full path, so different names that resolve to the same file share
    // one cache entry.
    const std::string key = fullPath + "#";
    if (useCachedModel(key, nullptr)) return true;
    // The reader takes a missing file for an empty model: say what is wrong instead.
    if (!FileUtils::getInstance()->isFileExist(fullPath)) {
        log("Sprite3D: cannot read \"%s\"", path.c_str());
        return false;
    }
    const std::string folder = modelFolderOf(fullPath);
    ObjLoader::shapes_t shapes;
    const std::string error = ObjLoader::LoadObj(shapes, fullPath.c_str(), folder.c_str());
    // LoadObj has already logged the reason.
    if (!error.empty()) return false;
    std::vector<unsigned short> indices;
    // The lists can be joined without renumbering because all shapes index the same vertex arrays.
    for (const auto& shape : shapes.shapeList) indices.insert(indices.end(), shape.indices.begin(), shape.indices.end());
    _mesh = Mesh::create(shapes.positionList, shapes.normalList, shapes.texcoordList, indices);
    if (_mesh == nullptr) {
        log("Sprite3D: \"%s\" gives no mesh", path.c_str());
        return false;
    }
    _mesh->retain();
    // The joined shapes form one mesh with one texture, so the first shape's material decides. For
    // "models/cat.obj" a texture named "cat.png" is looked for as "models/cat.png".
    if (!shapes.shapeList.empty()) setTexture(folder + shapes.shapeList[0].material.diffuseTexture);
    genGLProgramState();
    if (_texture != nullptr) Sprite3DMaterialCache::getInstance()->addSprite3DMaterial(key, _texture);
    MeshCache::getInstance()->addMesh(key, _mesh);
    return true;
}

bool Sprite3D::loadFromC3x(const std::string& path) {
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(path);
    const std::string key = fullPath + "#";
    if (useCachedModel(key, &fullPath)) return true;
    Bundle3D* bundle = Bundle3D::getInstance();
    MeshData meshData;
    if (!bundle->load(fullPath) || !bundle->loadMeshData("", &meshData)) {
        log("Sprite3D: \"%s\" gives no mesh", path.c_str());
        return false;
    }
    _mesh = Mesh::create(meshData.vertices, meshData.floatCount, meshData.indices, meshData.attributes);
    _mesh->retain();
    _skin = MeshSkin::create(fullPath, "");
    // A null skin is accepted here; the model is then drawn without a bone palette.
    STAGE_SAFE_RETAIN(_skin);
    // A bone index past the skin's bones would have the program read outside its palette,
    // and the model would draw nothing, or anything.
    int64_t vertex = 0;
    float bone = 0;
    // The check matters only when the skinned program will be used, and getDefaultGLProgram picks
    // that one only for meshes with texture coordinates. skinsVertices comes first because it also
    // ensures that _skin is not null.
    if (skinsVertices() && _mesh->hasVertexAttrib(GLProgram::VERTEX_ATTRIB_TEX_COORD) &&
        _mesh->getRenderData().findBlendIndexOutside(_skin->getSkinBoneCount(), &vertex, &bone)) {
        log("Sprite3D: \"%s\": vertex %lld is bound to bone %g; the skin has bones 0 to %lld", path.c_str(),
            static_cast<long long>(vertex), static_cast<double>(bone),
            static_cast<long long>(_skin->getSkinBoneCount() - 1));
        // Nothing has been cached at this point, so a mesh that fails the check cannot reach
        // another sprite through useCachedModel, which does not repeat it.
        releaseModel();
        return false;
    }
    MaterialData materialData;
    // The skin may have loaded another file through the shared reader.
    const bool hasMaterial = bundle->load(fullPath) && bundle->loadMaterialData("", &materialData);
    // A model without material data still loads; it just gets no texture from the file.
    if (hasMaterial) {
        setTexture(materialData.textureFile);
        if (_texture == nullptr)
            log("Sprite3D: \"%s\": its texture \"%s\" cannot be loaded", path.c_str(), materialData.textureFile.c_str());
    }
    genGLProgramState();
    if (hasMaterial && _texture != nullptr) Sprite3DMaterialCache::getInstance()->addSprite3DMaterial(key, _texture);
    MeshCache::getInstance()->addMesh(key, _mesh);
    return true;
}

// An empty name removes the current texture.
void Sprite3D::setTexture(const std::string& texFile) {
    Texture2D* texture = texFile.empty() ? nullptr : Director::getInstance()->getTextureCache()->addImage(texFile);
    setTexture(texture);
}

void Sprite3D::setTexture(Texture2D* texture) {
    if (texture == _texture) return;
    STAGE_SAFE_RETAIN(texture);
    STAGE_SAFE_RELEASE(_texture);
    _texture = texture;
    // The material ID is made from the texture, so it must be renewed with it. Before the first
    // program state exists this is skipped, and genGLProgramState makes the ID at its end.
    if (getGLProgramState() != nullptr && _mesh != nullptr) genMaterialID();
}

void Sprite3D::setBlendFunc(const BlendFunc& blendFunc) {
    if (_blendFunc.src == blendFunc.src && _blendFunc.dst == blendFunc.dst) return;
    _blendFunc = blendFunc;
    if (getGLProgramState() != nullptr && _mesh != nullptr) genMaterialID();
}

// Here textured means that the mesh has texture coordinates, not that a texture is loaded. Without
// them the plain position program is used even if there is a skin.
GLProgram* Sprite3D::getDefaultGLProgram(bool textured) {
    GLProgramCache* programs = GLProgramCache::getInstance();
    if (!textured) return programs->getGLProgram(GLProgram::SHADER_3D_POSITION);
    return programs->getGLProgram(skinsVertices() ? GLProgram::SHADER_3D_SKINPOSITION_TEXTURE
                                                  : GLProgram::SHADER_3D_POSITION_TEXTURE);
}

bool Sprite3D::skinsVertices() const {
    return _skin != nullptr && _mesh != nullptr && _mesh->hasVertexAttrib(GLProgram::VERTEX_ATTRIB_BLEND_INDEX) &&
           _mesh->hasVertexAttrib(GLProgram::VERTEX_ATTRIB_BLEND_WEIGHT);
}

// Requires _mesh to be set. When the program is missing it returns early and the load still
// succeeds, but draw skips a sprite that has no state.
void Sprite3D::genGLProgramState() {
    GLProgram* program = getDefaultGLProgram(_mesh->hasVertexAttrib(GLProgram::VERTEX_ATTRIB_TEX_COORD));
    if (program == nullptr) {
        log("Sprite3D: the 3D programs are not loaded");
        return;
    }
    // A state of this sprite's own: the pointers below are its mesh's layout.
    GLProgramState* state = GLProgramState::create(program);
    const int stride = _mesh->getVertexSizeInBytes();
    intptr_t offset = 0;
    for (ssize_t i = 0; i < _mesh->getMeshVertexAttribCount(); ++i) {
        const MeshVertexAttrib& attrib = _mesh->getMeshVertexAttribute(static_cast<int>(i));
        if (attrib.vertexAttrib >= 0 && attrib.vertexAttrib < 6)
            state->setVertexAttribPointer(s_attributeNames[attrib.vertexAttrib], attrib.size,
                                          static_cast<GLenum>(attrib.type), GL_FALSE, stride,
                                          reinterpret_cast<GLvoid*>(offset));
        // The offset also advances for a slot outside the name table, so the attributes after it
        // still point at their own data.
        offset += attrib.attribSizeBytes;
    }
    // Must precede genMaterialID, which reads the state back from the sprite.
    setGLProgramState(state);
    genMaterialID();
}

void Sprite3D::genMaterialID() {
    // A sprite without a texture uses texture name 0, the same value draw passes.
    _meshCommand.genMaterialID(_texture != nullptr ? _texture->getName() : 0, getGLProgramState(), _mesh, _blendFunc);
}

void Sprite3D::draw(Renderer*, const Mat4& transform, uint32_t) {
    if (_mesh == nullptr || getGLProgramState() == nullptr) return;
    const Color3B& c = getDisplayedColor();
    // Bytes are scaled to 0 to 1: an opacity of 128 becomes about 0.502.
    const Vec4 color(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, getDisplayedOpacity() / 255.0f);
    _meshCommand.init(getGlobalZOrder(), _texture != nullptr ? _texture->getName() : 0, getGLProgramState(), _blendFunc,
                      _mesh->getVertexBuffer(), _mesh->getIndexBuffer(), _mesh->getPrimitiveType(),
                      _mesh->getIndexFormat(), _mesh->getIndexCount(), transform);
    _meshCommand.setCullFaceEnabled(true);
    _meshCommand.setDepthTestEnabled(true);
    if (_skin != nullptr) {
        _meshCommand.setMatrixPaletteSize(static_cast<int>(_skin->getMatrixPaletteSize()));
        _meshCommand.setMatrixPalette(reinterpret_cast<const float*>(_skin->getMatrixPalette()));
    } else {
        // The command is a member reused from one draw to the next, so the palette has to be
        // cleared or one set for an earlier skin would remain.
        _meshCommand.setMatrixPaletteSize(0);
        _meshCommand.setMatrixPalette(nullptr);
    }
    _meshCommand.setDisplayColor(color);
    // The renderer receives a pointer to the member, not a copy made here, so the sprite has to
    // outlive the queued command.
    Director::getInstance()->getRenderer()->addCommand(&_meshCommand);
}

}  // namespace stage
