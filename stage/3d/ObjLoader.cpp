/*
 * Turns the text of an OBJ file into shared vertex arrays plus one 16-bit triangle list per group.
 * LoadObj bounds the numbers in the face lines, lets tinyobjloader parse the result, converts the
 * materials and hands the faces of each group to exportFaceGroupToShape, which asks updateVertex
 * for the output vertex of each triangle corner. One ObjBuildState runs through the whole file, so
 * a corner used by several groups is stored once. Running out of 16-bit numbers is flagged in that
 * state, and LoadObj then empties the shapes again. LoadMtl uses the same material reader and
 * conversion on its own.
 */
#include "stage/3d/ObjLoader.h"

#include "stage/foundation/Log.h"
#include "stage/platform/FileUtils.h"

#include <tiny_obj_loader.h>

#include <cstdint>
#include <exception>
#include <fstream>
#include <sstream>

namespace stage {
namespace ObjLoader {

namespace {

// Output vertices are numbered from 0 in an unsigned short, so 65536 of them use up the numbers 0
// to 65535.
constexpr int kMaxObjOutputVertices = 65536;

// Reads the material libraries an OBJ names from one folder, straight from the file
// system; a library that cannot be opened gives the error text scripts see.
class FolderMaterialReader : public tinyobj::MaterialReader {
public:
    explicit FolderMaterialReader(std::string folder) : _folder(std::move(folder)) {}
    bool operator()(const std::string& matId, std::vector<tinyobj::material_t>* materials,
                    std::map<std::string, int>* matMap, std::string* warn, std::string* err) override {
        // No separator is put between the two, so a folder must end in "/", as modelFolderOf
        // leaves it.
        const std::string path = _folder + matId;
        std::ifstream in(path);
        if (!in) {
            if (err != nullptr) *err += "Cannot open file [" + path + "]\n";
            return false;
        }
        tinyobj::LoadMtl(matMap, materials, &in, warn, err);
        return true;
    }

private:
    std::string _folder;
};

void copy3(const tinyobj::real_t* from, float* to) {
    for (int i = 0; i < 3; ++i) to[i] = static_cast<float>(from[i]);
}

// Texture names are copied as parsed, without a folder; whoever loads the textures puts the folder
// in front.
material_t convertMaterial(const tinyobj::material_t& m) {
    material_t out;
    InitMaterial(out);
    out.name = m.name;
    copy3(m.ambient, out.ambientColor);
    copy3(m.diffuse, out.diffuseColor);
    copy3(m.specular, out.specularColor);
    copy3(m.transmittance, out.transmittanceColor);
    copy3(m.emission, out.emissionColor);
    out.shininess = static_cast<float>(m.shininess);
    out.refractionIndex = static_cast<float>(m.ior);
    out.dissolve = static_cast<float>(m.dissolve);
    out.illuminationModel = m.illum;
    out.ambientTexture = m.ambient_texname;
    out.diffuseTexture = m.diffuse_texname;
    out.specularTexture = m.specular_texname;
    out.normalTexture = m.specular_highlight_texname;
    out.extraParameters = m.unknown_parameter;
    return out;
}

// The first whitespace-free word: a "g" line naming several groups, or an "o" line with
// more than one word, names the shape by its first.
std::string firstWord(const std::string& names) {
    const char* const blanks = " \t\r\n\v\f";
    const size_t start = names.find_first_not_of(blanks);
    if (start == std::string::npos) return std::string();
    // Without a blank after the word, find_first_of gives npos, and npos less start is still at
    // least the length that remains, so substr takes the rest: "body" and "body arm" both give
    // "body".
    return names.substr(start, names.find_first_of(blanks, start) - start);
}

// Whether the corner names entries that exist (absent texture or normal parts are -1).
bool cornerInRange(const ObjBuildState& state, const vertex_index& c) {
    // Counts whole entries, not floats: 24 position floats make 8 entries, so position 7 passes
    // and 8 fails.
    const auto count = [](const std::vector<float>* v, size_t n) { return static_cast<int64_t>(v->size() / n); };
    if (c.position < 0 || c.position >= count(state.positions, 3)) return false;
    if (c.texcoord < -1 || c.texcoord >= count(state.texcoords, 2)) return false;
    if (c.normal < -1 || c.normal >= count(state.normals, 3)) return false;
    return true;
}

// Appends text[from, to) with every run of digits whose number lies outside the int
// range written as the int farthest out of its sign.
void appendBoundedNumbers(const std::string& text, size_t from, size_t to, std::string* out) {
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    size_t i = from;
    while (i < to) {
        if (!isDigit(text[i])) {
            out->push_back(text[i++]);
            continue;
        }
        // The minus sign is already in the output by now, so replacing only the digits below keeps
        // the sign.
        const bool negative = i > from && text[i - 1] == '-';
        size_t end = i;
        uint64_t value = 0;
        bool huge = false;
        for (; end < to && isDigit(text[end]); ++end) {
            // Once the number is too large its digits are only skipped, so the 64-bit value cannot
            // wrap however long the run is.
            if (huge) continue;
            value = value * 10 + static_cast<uint64_t>(text[end] - '0');
            // The limit is one above the largest int, which lets "-2147483648" through; the test
            // after the loop catches the same digits without a sign.
            huge = value > 2147483648u;
        }
        // "4294967297" becomes huge at its tenth digit and is written as "2147483647", while "12"
        // is copied as it stands.
        if (huge || (!negative && value > 2147483647u)) out->append("2147483647");
        else out->append(text, i, end - i);
        i = end;
    }
}

// The library reads face indices with atoi, which folds numbers past 32 bits back into
// the int range: "4294967297" would name vertex 1. Such a number names no vertex, so it is
// written as the farthest int of its sign, which the range check then drops with its face.
std::string boundFaceIndices(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) end = text.size();
        const size_t keyword = text.find_first_not_of(" \t", start);
        // Only "f" lines are rewritten, because elsewhere a long run of digits is legitimate, as
        // in "v 0.12345678901". On an empty or blank line keyword is at or past the end, so the
        // line is copied unchanged.
        const bool face = keyword < end && keyword + 1 < end && text[keyword] == 'f' &&
                          (text[keyword + 1] == ' ' || text[keyword + 1] == '\t');
        if (face) appendBoundedNumbers(text, start, end, &out);
        else out.append(text, start, end - start);
        // Line ends are copied one character at a time, so "\r\n" passes through unchanged as a
        // line followed by an empty one.
        if (end < text.size()) out.push_back(text[end++]);
        start = end;
    }
    return out;
}

}  // namespace

// Puts each field back to its default except the refraction index, which is carried across the
// reset. A fresh material_t therefore keeps its 1.
void InitMaterial(material_t& material) {
    const float refraction = material.refractionIndex;
    material = material_t();
    material.refractionIndex = refraction;
}

std::string trim(const std::string& str) {
    size_t end = str.size();
    while (end > 0 && (str[end - 1] == '\n' || str[end - 1] == '\r')) --end;
    return str.substr(0, end);
}

// Corners match by their whole triple: position 0 with texture coordinate 0 and position 0 with
// texture coordinate 1 make two output vertices, while a repeat of either returns the number it
// already has. The indices are not checked here, so a corner must pass cornerInRange first, as it
// does in exportFaceGroupToShape.
int updateVertex(shapes_t& shapes, ObjBuildState& state, const vertex_index& corner) {
    auto it = state.vertexCache.find(corner);
    if (it != state.vertexCache.end()) return it->second;
    const int number = static_cast<int>(shapes.positionList.size() / 3);
    // Tested after the cache lookup, so corners already stored still resolve when all numbers are
    // used. The flag is how LoadObj learns of the overflow, since exportFaceGroupToShape returns
    // nothing.
    if (number >= kMaxObjOutputVertices) {
        state.overflow = true;
        return -1;
    }
    const size_t p = static_cast<size_t>(corner.position) * 3;
    shapes.positionList.insert(shapes.positionList.end(), state.positions->begin() + p, state.positions->begin() + p + 3);
    // A corner without a normal adds none, and the same holds for texture coordinates below. A
    // file that gives them for only some corners thus ends with a list shorter than the positions
    // need, which RenderMeshData::init refuses: 4 vertices take 12 normal floats or none.
    if (corner.normal >= 0) {
        const size_t n = static_cast<size_t>(corner.normal) * 3;
        shapes.normalList.insert(shapes.normalList.end(), state.normals->begin() + n, state.normals->begin() + n + 3);
    }
    if (corner.texcoord >= 0) {
        const size_t t = static_cast<size_t>(corner.texcoord) * 2;
        shapes.texcoordList.insert(shapes.texcoordList.end(), state.texcoords->begin() + t,
                                   state.texcoords->begin() + t + 2);
    }
    state.vertexCache.emplace(corner, number);
    return number;
}

void exportFaceGroupToShape(shapes_t& shapes, ObjBuildState& state,
                            const std::vector<std::vector<vertex_index>>& faceGroup, const material_t& material,
                            const std::string& name) {
    if (faceGroup.empty()) return;
    shape_t shape;
    shape.name = name;
    shape.material = material;
    for (const auto& face : faceGroup) {
        // The whole face is checked before its first corner is stored, so a dropped face leaves no
        // unused vertices in the shared arrays.
        bool valid = true;
        for (const auto& corner : face) valid = valid && cornerInRange(state, corner);
        if (!valid) {
            log("ObjLoader: a face of \"%s\" names a missing vertex and is dropped", name.c_str());
            continue;
        }
        // The first corner is shared by the whole fan: five corners give (0,1,2), (0,2,3) and
        // (0,3,4). A face of one or two corners gives no triangle.
        for (size_t k = 2; k < face.size(); ++k) {
            for (const vertex_index* corner : {&face[0], &face[k - 1], &face[k]}) {
                const int number = updateVertex(shapes, state, *corner);
                // The unfinished shape is not appended, but the vertices stored so far remain
                // until LoadObj sees the overflow flag and resets the shapes.
                if (number < 0) return;
                shape.indices.push_back(static_cast<unsigned short>(number));
            }
        }
    }
    shapes.shapeList.push_back(std::move(shape));
}

std::string LoadMtl(std::map<std::string, material_t>& material_map, const char* filename,
                    const char* mtl_basepath) {
    material_map.clear();
    FolderMaterialReader reader(mtl_basepath != nullptr ? mtl_basepath : "");
    std::vector<tinyobj::material_t> materials;
    std::map<std::string, int> byName;
    std::string warn, err;
    // Text is returned only when the library cannot be opened, and the map is then left empty.
    if (!reader(filename != nullptr ? filename : "", &materials, &byName, &warn, &err)) return err;
    for (const auto& entry : byName)
        if (entry.second >= 0 && static_cast<size_t>(entry.second) < materials.size())
            material_map.emplace(entry.first, convertMaterial(materials[static_cast<size_t>(entry.second)]));
    return std::string();
}

std::string LoadObj(shapes_t& shapes, const char* filename, const char* mtl_basepath) {
    shapes.reset();
    const std::string text =
        boundFaceIndices(FileUtils::getInstance()->getStringFromFile(filename != nullptr ? filename : ""));
    std::istringstream in(text);
    FolderMaterialReader reader(mtl_basepath != nullptr ? mtl_basepath : "");
    tinyobj::attrib_t attrib;
    std::vector<tinyobj::shape_t> parsed;
    std::vector<tinyobj::material_t> materials;
    std::string warn, err;
    bool ok = false;
    try {
        // The two false arguments switch off triangulation, so faces arrive with all their corners
        // and the fans are built here, and switch off the filling in of default vertex colours.
        ok = tinyobj::LoadObj(&attrib, &parsed, &materials, &warn, &err, &in, &reader, false, false);
    } catch (const std::exception& e) {
        // An exception leaves ok false, so it takes the same way out as an ordinary parse failure.
        err += std::string("cannot read the model: ") + e.what() + "\n";
    }
    if (!ok) {
        if (err.empty()) err = "cannot read the model\n";
        log("ObjLoader: \"%s\": %s", filename != nullptr ? filename : "", err.c_str());
        return err;
    }

    std::vector<material_t> converted;
    converted.reserve(materials.size());
    for (const auto& m : materials) converted.push_back(convertMaterial(m));
    material_t none;
    InitMaterial(none);

    // Made once, outside the group loop, which is what lets groups share vertices. It points into
    // attrib, so attrib must stay alive and unchanged until the last group is exported.
    ObjBuildState state;
    state.positions = &attrib.vertices;
    state.normals = &attrib.normals;
    state.texcoords = &attrib.texcoords;
    std::vector<std::vector<vertex_index>> faceGroup;
    for (const auto& shape : parsed) {
        const auto& mesh = shape.mesh;
        faceGroup.clear();
        size_t offset = 0;
        bool whole = true;
        for (unsigned char n : mesh.num_face_vertices) {
            // Stops before a corner count could lead past the end of the indices. The opposite
            // case shows after the loop: a face of 258 corners arrives as 2, so offset ends short
            // of the index count.
            if (offset + n > mesh.indices.size()) {
                whole = false;
                break;
            }
            std::vector<vertex_index> face;
            for (size_t k = 0; k < n; ++k) {
                const tinyobj::index_t& i = mesh.indices[offset + k];
                face.emplace_back(i.vertex_index, i.texcoord_index, i.normal_index);
            }
            faceGroup.push_back(std::move(face));
            offset += n;
        }
        // Corner counts are kept in a byte: a face of more than 255 corners leaves the
        // face boundaries unknown.
        if (!whole || offset != mesh.indices.size()) {
            log("ObjLoader: \"%s\": a face of group \"%s\" has too many corners; the group is dropped",
                filename != nullptr ? filename : "", shape.name.c_str());
            continue;
        }
        // The material in force when the group ended.
        const int id = mesh.material_ids.empty() ? -1 : mesh.material_ids.back();
        // An id of -1 or one beyond the list falls back to the default material.
        const material_t& material =
            id >= 0 && static_cast<size_t>(id) < converted.size() ? converted[static_cast<size_t>(id)] : none;
        exportFaceGroupToShape(shapes, state, faceGroup, material, firstWord(shape.name));
        if (state.overflow) {
            shapes.reset();
            const std::string error = "too many vertices for 16-bit indices (more than 65536)\n";
            log("ObjLoader: \"%s\": %s", filename != nullptr ? filename : "", error.c_str());
            return error;
        }
    }
    // Text can remain although the parse succeeded, for example when a material library cannot be
    // opened. The shapes stay filled in that case, but a caller that takes any text as failure, as
    // Sprite3D does, gets no model.
    if (!err.empty()) log("ObjLoader: \"%s\": %s", filename != nullptr ? filename : "", err.c_str());
    return err;
}

}  // namespace ObjLoader
}  // namespace stage
