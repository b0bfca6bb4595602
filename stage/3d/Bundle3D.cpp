/*
 * Reads one model bundle at a time and hands out its mesh, skin, material and animation. load
 * picks the JSON or the packed reader by the path's extension and keeps the result in the shared
 * instance; the section calls then read from that state, so load has to succeed first. Packed
 * sections are found by type through the reference table, JSON sections by member name. Both skin
 * readers number the bones alike, skin bones first and node bones after them.
 */
#include "stage/3d/Bundle3D.h"

#include "stage/3d/ModelPath.h"

#include "stage/foundation/Log.h"
#include "stage/platform/FileUtils.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace stage {

namespace {

// Section types as they stand in the reference table; seekToFirstType compares them with each
// entry.
constexpr uint32_t kBundleTypeMesh = 34;
constexpr uint32_t kBundleTypeSkin = 36;
constexpr uint32_t kBundleTypeMaterial = 16;
constexpr uint32_t kBundleTypeAnimation = 3;
constexpr int64_t kBundleMatrixBytes = 64;
// Eleven floats of 4 bytes: time, rotation (4), scale (3) and translation (3).
constexpr int64_t kBundleKeyframeBytes = 44;

using JsonValue = rapidjson::Value;

const JsonValue* jsonMember(const JsonValue& object, const char* key) {
    // FindMember may be asked of objects only, so any other value counts as having no such member.
    // The returned pointer goes into the document and ends with the next clear.
    if (!object.IsObject()) return nullptr;
    auto it = object.FindMember(key);
    return it == object.MemberEnd() ? nullptr : &it->value;
}

const JsonValue* jsonArray(const JsonValue& object, const char* key) {
    const JsonValue* v = jsonMember(object, key);
    return v != nullptr && v->IsArray() ? v : nullptr;
}

// Element 0 of an array member, or null.
const JsonValue* jsonFirst(const JsonValue& object, const char* key) {
    const JsonValue* v = jsonArray(object, key);
    return v != nullptr && !v->Empty() ? &(*v)[0] : nullptr;
}

bool jsonString(const JsonValue& object, const char* key, std::string* out) {
    const JsonValue* v = jsonMember(object, key);
    if (v == nullptr || !v->IsString()) return false;
    // Copied by length, so the result does not depend on the text buffer and keeps any zero
    // characters inside the string.
    out->assign(v->GetString(), v->GetStringLength());
    return true;
}

bool jsonInt(const JsonValue& object, const char* key, int* out) {
    const JsonValue* v = jsonMember(object, key);
    // A number written with a fraction, such as 3.0, is parsed as a double and refused here, as is
    // one beyond the int range. On failure *out is unchanged.
    if (v == nullptr || !v->IsInt()) return false;
    *out = v->GetInt();
    return true;
}

bool jsonNumber(const JsonValue& object, const char* key, float* out) {
    const JsonValue* v = jsonMember(object, key);
    // Whole numbers are accepted as well, so a file may write 1 for 1.0.
    if (v == nullptr || !v->IsNumber()) return false;
    *out = static_cast<float>(v->GetDouble());
    return true;
}

// The first n numbers of an array of at least n numbers (longer arrays are cut).
bool jsonFloats(const JsonValue* array, size_t n, float* out) {
    if (array == nullptr || !array->IsArray() || array->Size() < n) return false;
    for (size_t i = 0; i < n; ++i) {
        const JsonValue& e = (*array)[static_cast<rapidjson::SizeType>(i)];
        // Elements before the bad one have already been written, so callers must drop the output
        // when this returns false.
        if (!e.IsNumber()) return false;
        out[i] = static_cast<float>(e.GetDouble());
    }
    return true;
}

bool jsonMatrix(const JsonValue& object, const char* key, Mat4* out) {
    return jsonFloats(jsonMember(object, key), 16, out->m);
}

int vertexFloats(const std::vector<MeshVertexAttrib>& attributes) {
    int n = 0;
    // Attributes of 3, 3 and 2 components make a stride of 8 floats.
    for (const auto& a : attributes) n += a.size;
    return n;
}

// Component counts outside 1..4 are no GL vertex attribute.
bool validAttributeSize(int64_t size) {
    return size >= 1 && size <= 4;
}

// Every index names a whole vertex of the data.
bool indicesInRange(const MeshData& mesh) {
    const int stride = vertexFloats(mesh.attributes);
    if (stride <= 0) return false;
    // The division drops an incomplete vertex at the end: 20 floats with a stride of 8 are 2
    // vertices, so index 1 passes and index 2 is refused. A mesh without indices passes.
    const size_t vertexCount = mesh.vertices.size() / static_cast<size_t>(stride);
    return std::all_of(mesh.indices.begin(), mesh.indices.end(), [vertexCount](uint16_t i) { return i < vertexCount; });
}

// Places a bone's rest pose: a skin bone's replaces its entry; a node bone's goes to the
// node list at the name's position, so the names and poses stay in step in any order.
int placeBonePose(SkinData* skin, const std::string& name, const Mat4& pose) {
    // The skin bone list must be complete before the first call, and skinBonePoses as long as that
    // list. A skin bone added later would shift the indices of the node bones already handed out.
    const int skinIndex = skin->getSkinBoneNameIndex(name);
    if (skinIndex >= 0) {
        skin->skinBonePoses[static_cast<size_t>(skinIndex)] = pose;
        return skinIndex;
    }
    skin->addNodeBoneNames(name);
    const int index = skin->getBoneNameIndex(name);
    // Node bones are numbered after the skin bones: with 3 skin bones, index 4 is node slot 1.
    const size_t node = static_cast<size_t>(index) - skin->skinBoneList.size();
    // Grows the list past nodes that have been named but not yet placed; they hold the identity
    // until their own pose arrives.
    if (skin->nodeBonePoses.size() <= node) skin->nodeBonePoses.resize(node + 1, Mat4::IDENTITY);
    skin->nodeBonePoses[node] = pose;
    return index;
}

// Gives a bone's index before its pose is known. A name that is no skin bone joins the node list
// now, and placeBonePose can fill in its pose later.
int boneIndexNamingParent(SkinData* skin, const std::string& name) {
    const int skinIndex = skin->getSkinBoneNameIndex(name);
    if (skinIndex >= 0) return skinIndex;
    skin->addNodeBoneNames(name);
    return skin->getBoneNameIndex(name);
}

}  // namespace

Bundle3D* Bundle3D::getInstance() {
    static Bundle3D* instance = new Bundle3D();
    return instance;
}

void Bundle3D::clear() {
    // Works on the storage of the kind that _isPacked names, so load sets the flag before it calls
    // a reader.
    if (_isPacked) {
        _packedData.clear();
        _references.reset();
        _referenceCount = 0;
        // The reader was set up on the bytes just dropped and must not point at them any longer.
        _reader.init(nullptr, 0);
    } else {
        // The document goes before the text, because strings parsed in place point into that text.
        _document.SetNull();
        _jsonText.reset();
    }
}

bool Bundle3D::load(const std::string& path) {
    // The sections of one model are read by several calls, and this spares parsing the file for
    // each. A file changed on disk is not read again while its path is the current one.
    if (!path.empty() && path == _loadedPath) return true;
    getModelRelativePath(path);
    bool ok = false;
    const std::string extension = modelExtension(path);
    if (extension == ".c3t") {
        // Set before loadJson, whose clear depends on it.
        _isPacked = false;
        ok = loadJson(path);
    } else if (extension == ".c3b") {
        _isPacked = true;
        ok = loadBinary(path);
    } else {
        log("Bundle3D: \"%s\" is no model bundle (.c3b or .c3t)", path.c_str());
    }
    // An empty path marks the bundle as not loaded: the section calls return false, and the next
    // load of the same path tries again.
    _loadedPath = ok ? path : std::string();
    return ok;
}

void Bundle3D::getModelRelativePath(const std::string& path) {
    const std::string folder = modelFolderOf(path);
    // The full folder is kept when no search path is a prefix of it.
    _modelFolder = folder;
    for (const std::string& searchPath : FileUtils::getInstance()->getSearchPaths()) {
        if (!searchPath.empty() && folder.compare(0, searchPath.size(), searchPath) == 0) {
            // With search path "res/" the folder "res/hero/" becomes "hero/". The first matching
            // search path decides, in the order FileUtils lists them.
            _modelFolder = folder.substr(searchPath.size());
            return;
        }
    }
}

bool Bundle3D::loadJson(const std::string& path) {
    clear();
    Data data = FileUtils::getInstance()->getDataFromFile(path);
    if (data.isNull()) {
        log("Bundle3D: cannot read \"%s\"", path.c_str());
        return false;
    }
    const size_t size = static_cast<size_t>(data.getSize());
    // Parsing in place writes into the text and needs a terminating zero, hence a copy of its own
    // with one byte more. It is a member because the document's strings live in it.
    _jsonText.reset(new char[size + 1]);
    std::memcpy(_jsonText.get(), data.getBytes(), size);
    _jsonText[size] = '\0';
    // Iterative parsing: a hostile nesting depth costs heap, not stack.
    if (_document.ParseInsitu<rapidjson::kParseIterativeFlag>(_jsonText.get()).HasParseError() ||
        !_document.IsObject()) {
        log("Bundle3D: \"%s\" is no JSON model (error at byte %zu)", path.c_str(), _document.GetErrorOffset());
        clear();
        return false;
    }
    return true;
}

bool Bundle3D::loadBinary(const std::string& path) {
    clear();
    // Kept as a member because the section calls read from these bytes long after load has
    // returned.
    _packedData = FileUtils::getInstance()->getDataFromFile(path);
    if (_packedData.isNull()) {
        log("Bundle3D: cannot read \"%s\"", path.c_str());
        clear();
        return false;
    }
    _reader.init(reinterpret_cast<char*>(_packedData.getBytes()), _packedData.getSize());
    char signature[4] = {};
    // Compared as four raw bytes, so the zero at the end has to match too.
    if (_reader.read(signature, 1, 4) != 4 || std::memcmp(signature, "C3B\0", 4) != 0) {
        log("Bundle3D: \"%s\" has no packed bundle signature", path.c_str());
        clear();
        return false;
    }
    unsigned char version[2] = {};
    // Two single bytes: the first must be 0, the second 1 or 2.
    if (_reader.read(version, 1, 2) != 2 || version[0] != 0 || (version[1] != 1 && version[1] != 2)) {
        log("Bundle3D: \"%s\" has an unknown version", path.c_str());
        clear();
        return false;
    }
    uint32_t count = 0;
    // Each reference takes at least 12 bytes (a non-empty id, type, offset).
    if (_reader.read(&count, 4, 1) != 1 || !_reader.fits(count, 13)) {
        log("Bundle3D: \"%s\" has a truncated reference table", path.c_str());
        clear();
        return false;
    }
    // The count comes from the file and was compared with the bytes left before it sizes this
    // array.
    _references.reset(new BundleReference[count]);
    _referenceCount = count;
    for (uint32_t i = 0; i < count; ++i) {
        BundleReference& ref = _references[i];
        ref.id = _reader.readString();
        // One bad entry drops the whole bundle, since the entries have no fixed length and the
        // next one could not be found. Offsets are tested later, when seekToFirstType uses them.
        if (ref.id.empty() || _reader.read(&ref.type, 4, 1) != 1 || _reader.read(&ref.offset, 4, 1) != 1) {
            log("Bundle3D: \"%s\" has a bad reference %u", path.c_str(), i);
            clear();
            return false;
        }
    }
    return true;
}

Bundle3D::BundleReference* Bundle3D::seekToFirstType(uint32_t type) {
    for (uint32_t i = 0; i < _referenceCount; ++i) {
        BundleReference* ref = &_references[i];
        // The first entry of the type decides, even when its offset cannot be reached. On success
        // the reader stands at the start of the section, so the caller must read it before
        // anything else moves the reader.
        if (ref->type == type) return _reader.seek(ref->offset, 0) ? ref : nullptr;
    }
    return nullptr;
}

bool Bundle3D::loadMeshData(const std::string&, MeshData* meshdata) {
    if (meshdata == nullptr || _loadedPath.empty()) return false;
    // The flag still describes the loaded file here, because a load that fails also empties
    // _loadedPath.
    return _isPacked ? loadMeshDataBinary(meshdata) : loadMeshDataJson(meshdata);
}

bool Bundle3D::loadSkinData(const std::string&, SkinData* skindata) {
    if (skindata == nullptr || _loadedPath.empty()) return false;
    return _isPacked ? loadSkinDataBinary(skindata) : loadSkinDataJson(skindata);
}

bool Bundle3D::loadMaterialData(const std::string&, MaterialData* materialdata) {
    if (materialdata == nullptr || _loadedPath.empty()) return false;
    return _isPacked ? loadMaterialDataBinary(materialdata) : loadMaterialDataJson(materialdata);
}

bool Bundle3D::loadAnimationData(const std::string&, Animation3DData* animationdata) {
    if (animationdata == nullptr || _loadedPath.empty()) return false;
    return _isPacked ? loadAnimationDataBinary(animationdata) : loadAnimationDataJson(animationdata);
}

// ---- packed sections ----

bool Bundle3D::loadMeshDataBinary(MeshData* meshdata) {
    // A bundle without this section returns false quietly and leaves *meshdata as it was.
    if (seekToFirstType(kBundleTypeMesh) == nullptr) return false;
    meshdata->resetData();
    // What has been read so far stays in *meshdata, so the caller must go by the return value.
    auto fail = [&](const char* what) {
        log("Bundle3D: mesh of \"%s\": %s", _loadedPath.c_str(), what);
        return false;
    };
    uint32_t attributeCount = 0;
    if (_reader.read(&attributeCount, 4, 1) != 1) return fail("no attribute count");
    // The cast turns counts above INT32_MAX negative, so one test refuses them together with 0. An
    // attribute takes 8 bytes: 4 for the slot and 4 for the size.
    if (static_cast<int32_t>(attributeCount) <= 0 || !_reader.fits(attributeCount, 8))
        return fail("bad attribute count");
    meshdata->attributes.resize(attributeCount);
    for (auto& attribute : meshdata->attributes) {
        uint32_t slot = 0, size = 0;
        if (_reader.read(&slot, 4, 1) != 1 || _reader.read(&size, 4, 1) != 1) return fail("truncated attributes");
        if (!validAttributeSize(size)) return fail("attribute size not 1 to 4");
        attribute.vertexAttrib = static_cast<int>(slot);
        attribute.size = static_cast<int>(size);
        // Packed attributes carry no type; their vertex data are read as 4-byte floats.
        attribute.type = GL_FLOAT;
        attribute.attribSizeBytes = attribute.size * 4;
    }
    meshdata->attributeCount = static_cast<int>(attributeCount);
    uint32_t floatCount = 0;
    // Tested before the resize, so a wrong count ends in a message and not in a huge allocation.
    // The upper limit is there because the count is kept in an int.
    if (_reader.read(&floatCount, 4, 1) != 1 || floatCount == 0 || floatCount > INT32_MAX ||
        !_reader.fits(floatCount, 4))
        return fail("bad vertex float count");
    meshdata->vertices.resize(floatCount);
    if (_reader.read(meshdata->vertices.data(), 4, floatCount) != floatCount) return fail("truncated vertices");
    meshdata->floatCount = static_cast<int>(floatCount);
    uint32_t indexCount = 0;
    // Indices take 2 bytes each. Unlike the float count, zero is allowed here.
    if (_reader.read(&indexCount, 4, 1) != 1 || indexCount > INT32_MAX || !_reader.fits(indexCount, 2))
        return fail("bad index count");
    meshdata->indices.resize(indexCount);
    if (indexCount > 0 && _reader.read(meshdata->indices.data(), 2, indexCount) != indexCount)
        return fail("truncated indices");
    meshdata->indexCount = static_cast<int>(indexCount);
    // Comes last because it needs the attributes, the vertices and the indices together.
    if (!indicesInRange(*meshdata)) return fail("an index names no vertex");
    return true;
}

// The section is read strictly in file order: name, bind shape, skin bones, root, links. Values
// that are not used still have to be read to move the reader on.
bool Bundle3D::loadSkinDataBinary(SkinData* skindata) {
    if (seekToFirstType(kBundleTypeSkin) == nullptr) return false;
    skindata->resetData();
    auto fail = [&](const char* what) {
        log("Bundle3D: skin of \"%s\": %s", _loadedPath.c_str(), what);
        return false;
    };
    _reader.readString();  // skin name
    Mat4 matrix;
    // The bind shape is not kept; the same matrix variable takes the next value.
    if (!_reader.readMatrix(matrix.m)) return fail("truncated bind shape");
    uint32_t boneCount = 0;
    // A bone needs at least 68 bytes: 4 for its name and 64 for its matrix.
    if (_reader.read(&boneCount, 4, 1) != 1 || !_reader.fits(boneCount, 4 + kBundleMatrixBytes))
        return fail("bad bone count");
    for (uint32_t i = 0; i < boneCount; ++i) {
        // The name and its matrix are added in the same pass, so entry i of both lists belongs to
        // one bone.
        skindata->skinBoneList.push_back(_reader.readString());
        if (!_reader.readMatrix(matrix.m)) return fail("truncated inverse bind pose");
        skindata->inverseBindPoses.push_back(matrix);
    }
    // Sized before the root and the links, because placeBonePose writes to it by index.
    skindata->skinBonePoses.assign(boneCount, Mat4::IDENTITY);
    const std::string rootName = _reader.readString();
    if (!_reader.readMatrix(matrix.m)) return fail("truncated root pose");
    skindata->rootIndex = placeBonePose(skindata, rootName, matrix);
    uint32_t linkCount = 0;
    // A link needs at least 72 bytes: two names of 4 and a matrix of 64.
    if (_reader.read(&linkCount, 4, 1) != 1 || !_reader.fits(linkCount, 8 + kBundleMatrixBytes))
        return fail("bad link count");
    for (uint32_t i = 0; i < linkCount; ++i) {
        const std::string name = _reader.readString();
        const std::string parent = _reader.readString();
        if (!_reader.readMatrix(matrix.m)) return fail("truncated link");
        const int index = placeBonePose(skindata, name, matrix);
        // A parent may be named here before its own link has been read. It gets its index now and
        // its pose when that link comes.
        const int parentIndex = boneIndexNamingParent(skindata, parent);
        skindata->childIndices[parentIndex].push_back(index);
    }
    // Nodes that were named as a parent and had no link of their own get the identity, so names
    // and poses end with the same length.
    skindata->nodeBonePoses.resize(skindata->nodeBoneList.size(), Mat4::IDENTITY);
    return true;
}

bool Bundle3D::loadMaterialDataBinary(MaterialData* materialdata) {
    if (seekToFirstType(kBundleTypeMaterial) == nullptr) return false;
    const std::string texture = _reader.readString();
    if (texture.empty()) {
        log("Bundle3D: material of \"%s\" names no texture", _loadedPath.c_str());
        return false;
    }
    // Texture names are relative to the model: folder "hero/" and "skin.png" give "hero/skin.png".
    materialdata->textureFile = _modelFolder + texture;
    return true;
}

bool Bundle3D::loadAnimationDataBinary(Animation3DData* animationdata) {
    if (seekToFirstType(kBundleTypeAnimation) == nullptr) return false;
    animationdata->resetData();
    auto fail = [&](const char* what) {
        log("Bundle3D: animation of \"%s\": %s", _loadedPath.c_str(), what);
        return false;
    };
    _reader.readString();  // animation name
    if (_reader.read(&animationdata->duration, 4, 1) != 1) return fail("no duration");
    uint32_t boneCount = 0;
    // A bone takes at least 8 bytes, 4 for its name and 4 for its key count.
    if (_reader.read(&boneCount, 4, 1) != 1 || !_reader.fits(boneCount, 8)) return fail("bad bone count");
    for (uint32_t i = 0; i < boneCount; ++i) {
        const std::string name = _reader.readString();
        uint32_t keyCount = 0;
        if (_reader.read(&keyCount, 4, 1) != 1 || !_reader.fits(keyCount, kBundleKeyframeBytes))
            return fail("bad key count");
        // Skipped before the maps are touched, so a bone without keys gets no entry and later no
        // curve.
        if (keyCount == 0) continue;
        // A bone name that occurs twice appends to the same three lists; Animation3D then drops a
        // channel whose times step back.
        auto& rotations = animationdata->rotations[name];
        auto& scales = animationdata->scales[name];
        auto& translations = animationdata->translations[name];
        for (uint32_t k = 0; k < keyCount; ++k) {
            float key[11];
            if (_reader.read(key, 4, 11) != 11) return fail("truncated keyframe");
            // The file order is time, rotation, scale, translation. Packed keys always hold all
            // three channels, so the lists are equally long and share their times.
            rotations.emplace_back(key[0], Quaternion(key[1], key[2], key[3], key[4]));
            scales.emplace_back(key[0], Vec3(key[5], key[6], key[7]));
            translations.emplace_back(key[0], Vec3(key[8], key[9], key[10]));
        }
    }
    return true;
}

// ---- JSON sections ----

bool Bundle3D::loadMeshDataJson(MeshData* meshdata) {
    meshdata->resetData();
    // Unlike the packed reader, this one empties the output on failure, so no half-read mesh is
    // left behind.
    auto fail = [&](const char* what) {
        log("Bundle3D: mesh of \"%s\": %s", _loadedPath.c_str(), what);
        meshdata->resetData();
        return false;
    };
    const JsonValue* mesh = jsonFirst(_document, "mesh");
    if (mesh == nullptr) return fail("no \"mesh\"");
    const JsonValue* attributes = jsonArray(*mesh, "attributes");
    if (attributes == nullptr || attributes->Empty()) return fail("no \"attributes\"");
    for (const JsonValue& a : attributes->GetArray()) {
        MeshVertexAttrib attribute;
        std::string type, name;
        // The three values are required together; a size written as 3.0 is refused by jsonInt.
        if (!jsonInt(a, "size", &attribute.size) || !jsonString(a, "type", &type) ||
            !jsonString(a, "attribute", &name))
            return fail("an attribute lacks \"size\", \"type\" or \"attribute\"");
        if (!validAttributeSize(attribute.size)) return fail("attribute size not 1 to 4");
        // An unknown type name gives 0 and so fails the test below.
        attribute.type = static_cast<int>(parseGLType(type));
        // The vertex data are floats: a layout naming another type would make GL read the
        // buffer wrongly or refuse the pointer.
        if (attribute.type != GL_FLOAT) return fail("an attribute type is not \"GL_FLOAT\"");
        // An unknown name gives -1. The attribute stays in the list all the same, because its
        // floats count towards the stride.
        attribute.vertexAttrib = static_cast<int>(parseGLProgramAttribute(name));
        attribute.attribSizeBytes = attribute.size * 4;
        meshdata->attributes.push_back(attribute);
    }
    meshdata->attributeCount = static_cast<int>(meshdata->attributes.size());
    const JsonValue* body = jsonFirst(*mesh, "body");
    if (body == nullptr) return fail("no \"body\"");
    int floatCount = 0, indexCount = 0;
    // Counts floats, not vertices: 24 with a stride of 8 is 3 vertices. Numbers in the array
    // beyond this count are ignored.
    if (!jsonInt(*body, "vertexsize", &floatCount) || floatCount <= 0) return fail("bad \"vertexsize\"");
    const JsonValue* vertices = jsonArray(*body, "vertices");
    if (vertices == nullptr || vertices->Size() < static_cast<unsigned>(floatCount))
        return fail("\"vertices\" shorter than \"vertexsize\"");
    meshdata->vertices.resize(static_cast<size_t>(floatCount));
    if (!jsonFloats(vertices, meshdata->vertices.size(), meshdata->vertices.data())) return fail("bad \"vertices\"");
    meshdata->floatCount = floatCount;
    // Zero is allowed, but the "indices" array must be there even then.
    if (!jsonInt(*body, "indexnum", &indexCount) || indexCount < 0) return fail("bad \"indexnum\"");
    const JsonValue* indices = jsonArray(*body, "indices");
    if (indices == nullptr || indices->Size() < static_cast<unsigned>(indexCount))
        return fail("\"indices\" shorter than \"indexnum\"");
    meshdata->indices.reserve(static_cast<size_t>(indexCount));
    for (int i = 0; i < indexCount; ++i) {
        const JsonValue& e = (*indices)[static_cast<rapidjson::SizeType>(i)];
        // Refused rather than cut to 16 bits, since 65536 would turn into index 0. Negative
        // numbers and fractions fail IsUint.
        if (!e.IsUint() || e.GetUint() > 0xffff) return fail("an index is no 16-bit number");
        meshdata->indices.push_back(static_cast<uint16_t>(e.GetUint()));
    }
    meshdata->indexCount = indexCount;
    if (!indicesInRange(*meshdata)) return fail("an index names no vertex");
    return true;
}

bool Bundle3D::loadSkinDataJson(SkinData* skindata) {
    const JsonValue* skin = jsonMember(_document, "skin");
    // A model without a skin is no error, so nothing is logged and *skindata stays as it was.
    if (skin == nullptr) return false;
    skindata->resetData();
    auto fail = [&](const char* what) {
        log("Bundle3D: skin of \"%s\": %s", _loadedPath.c_str(), what);
        skindata->resetData();
        return false;
    };
    // The first element holds the skin bones, the second the root of the node tree.
    if (!skin->IsArray() || skin->Size() < 2) return fail("\"skin\" is not a pair");
    const JsonValue* bones = jsonArray((*skin)[0], "bones");
    if (bones == nullptr) return fail("no \"bones\"");
    for (const JsonValue& bone : bones->GetArray()) {
        std::string name;
        Mat4 matrix;
        if (!jsonString(bone, "node", &name) || !jsonMatrix(bone, "bindshape", &matrix))
            return fail("a bone lacks \"node\" or \"bindshape\"");
        // A repeated bone is dropped together with its matrix, so names and inverse bind poses
        // keep the same positions. The first one counts.
        if (skindata->getSkinBoneNameIndex(name) >= 0) continue;
        skindata->addSkinBoneNames(name);
        skindata->inverseBindPoses.push_back(matrix);
    }
    skindata->skinBonePoses.assign(skindata->skinBoneList.size(), Mat4::IDENTITY);

    // Depth first, each node once, without recursion (the nesting comes from the file).
    struct Visit {
        const JsonValue* node;
        int index;
        // Where to go on once the walk comes back from a child; this takes the place of a
        // recursive call's local variable.
        rapidjson::SizeType nextChild;
    };
    std::vector<Visit> stack;
    auto visit = [&](const JsonValue& node) {
        std::string name;
        Mat4 matrix;
        if (!jsonMatrix(node, "tansform", &matrix) || !jsonString(node, "id", &name)) return false;
        const int index = placeBonePose(skindata, name, matrix);
        // The first node visited is the top of the tree; later nodes find the index already set.
        if (skindata->rootIndex == -1) skindata->rootIndex = index;
        stack.push_back(Visit{&node, index, 0});
        return true;
    };
    // With skin bones hip and knee and a tree root > hip > knee, root becomes index 2 in node slot
    // 0, and childIndices ends as 2: [0] and 0: [1].
    if (!visit((*skin)[1])) return fail("a bone node lacks \"id\" or \"tansform\"");
    while (!stack.empty()) {
        Visit& top = stack.back();
        const JsonValue* children = jsonMember(*top.node, "children");
        if (children == nullptr || !children->IsArray() || top.nextChild >= children->Size()) {
            stack.pop_back();
            continue;
        }
        // Advanced before visit pushes the child: the push may move the stack's storage, after
        // which top must not be used.
        const JsonValue& child = (*children)[top.nextChild++];
        std::string childName;
        if (!jsonString(child, "id", &childName)) return fail("a bone node lacks \"id\"");
        const int parentIndex = top.index;
        // Linked before the child is visited, so the children of a node keep the order of the
        // file. The visit finds the same name again and sets its pose.
        skindata->childIndices[parentIndex].push_back(boneIndexNamingParent(skindata, childName));
        if (!visit(child)) return fail("a bone node lacks \"id\" or \"tansform\"");
    }
    skindata->nodeBonePoses.resize(skindata->nodeBoneList.size(), Mat4::IDENTITY);
    return true;
}

bool Bundle3D::loadMaterialDataJson(MaterialData* materialdata) {
    const JsonValue* material = jsonFirst(_document, "material");
    if (material == nullptr) return false;
    // Both "material" and "base" are arrays, and the first element of each is used.
    const JsonValue* base = jsonFirst(*material, "base");
    std::string texture;
    if (base == nullptr || !jsonString(*base, "filename", &texture)) {
        log("Bundle3D: material of \"%s\" lacks \"base\" or \"filename\"", _loadedPath.c_str());
        return false;
    }
    materialdata->textureFile = _modelFolder + texture;
    return true;
}

bool Bundle3D::loadAnimationDataJson(Animation3DData* animationdata) {
    const JsonValue* animations = jsonMember(_document, "animation");
    // A model without animations is no error and is not logged.
    if (animations == nullptr) return false;
    animationdata->resetData();
    auto fail = [&](const char* what) {
        log("Bundle3D: animation of \"%s\": %s", _loadedPath.c_str(), what);
        animationdata->resetData();
        return false;
    };
    if (!animations->IsArray() || animations->Empty()) return fail("\"animation\" is empty");
    const JsonValue& animation = (*animations)[0];
    if (!jsonNumber(animation, "length", &animationdata->duration)) return fail("no \"length\"");
    const JsonValue* bones = jsonArray(animation, "bones");
    if (bones == nullptr) return fail("no \"bones\"");
    for (const JsonValue& bone : bones->GetArray()) {
        std::string name;
        if (!jsonString(bone, "boneId", &name)) return fail("a bone lacks \"boneId\"");
        const JsonValue* keyframes = jsonMember(bone, "keyframes");
        // A bone without "keyframes" is skipped and gets no curve; one whose "keyframes" is no
        // array makes the whole animation fail.
        if (keyframes == nullptr) continue;
        if (!keyframes->IsArray()) return fail("\"keyframes\" is no array");
        for (const JsonValue& key : keyframes->GetArray()) {
            float time = 0;
            if (!jsonNumber(key, "keytime", &time)) return fail("a keyframe lacks \"keytime\"");
            // Shared by the three channels. Each use follows a successful jsonFloats, so no number
            // of the channel before is carried over.
            float v[4];
            if (const JsonValue* t = jsonMember(key, "translation")) {
                if (!jsonFloats(t, 3, v)) return fail("bad \"translation\"");
                // Channels are optional per key, so each list keeps its own times. With keys at 0,
                // 0.5 and 1 and a rotation at 0 and 1 alone, the rotation blends straight across
                // 0.5.
                animationdata->translations[name].emplace_back(time, Vec3(v[0], v[1], v[2]));
            }
            if (const JsonValue* r = jsonMember(key, "rotation")) {
                if (!jsonFloats(r, 4, v)) return fail("bad \"rotation\"");
                animationdata->rotations[name].emplace_back(time, Quaternion(v[0], v[1], v[2], v[3]));
            }
            if (const JsonValue* s = jsonMember(key, "scale")) {
                if (!jsonFloats(s, 3, v)) return fail("bad \"scale\"");
                animationdata->scales[name].emplace_back(time, Vec3(v[0], v[1], v[2]));
            }
        }
    }
    return true;
}

// Maps the type name in a JSON attribute to its GL constant, or to 0 for an unknown name. The mesh
// reader goes on with GL_FLOAT alone; the other names are recognised and then refused there.
unsigned int Bundle3D::parseGLType(const std::string& str) {
    static const struct {
        const char* name;
        unsigned int value;
    } types[] = {{"GL_BYTE", GL_BYTE},   {"GL_UNSIGNED_BYTE", GL_UNSIGNED_BYTE}, {"GL_SHORT", GL_SHORT},
                 {"GL_UNSIGNED_SHORT", GL_UNSIGNED_SHORT}, {"GL_INT", GL_INT}, {"GL_UNSIGNED_INT", GL_UNSIGNED_INT},
                 {"GL_FLOAT", GL_FLOAT}};
    for (const auto& t : types)
        if (str == t.name) return t.value;
    return 0;
}

unsigned int Bundle3D::parseGLProgramAttribute(const std::string& str) {
    // The position in this table is the result, so the order of the names must not change:
    // "VERTEX_ATTRIB_TEX_COORD" gives 2.
    static const char* const names[] = {"VERTEX_ATTRIB_POSITION",     "VERTEX_ATTRIB_COLOR",
                                         "VERTEX_ATTRIB_TEX_COORD",    "VERTEX_ATTRIB_NORMAL",
                                         "VERTEX_ATTRIB_BLEND_WEIGHT", "VERTEX_ATTRIB_BLEND_INDEX"};
    // The bound is the length of the table and has to grow with it.
    for (unsigned int i = 0; i < 6; ++i)
        if (str == names[i]) return i;
    // Becomes -1 when the mesh reader casts it to int.
    return static_cast<unsigned int>(-1);
}

}  // namespace stage
