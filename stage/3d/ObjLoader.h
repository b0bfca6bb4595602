#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace stage {

// One face corner as written: zero-based input indices, -1 where a part is not given.
struct vertex_index {
    int position = -1;
    int texcoord = -1;
    int normal = -1;

    vertex_index() = default;
    vertex_index(int p, int t, int n) : position(p), texcoord(t), normal(n) {}
    bool operator<(const vertex_index& o) const {
        if (position != o.position) return position < o.position;
        if (texcoord != o.texcoord) return texcoord < o.texcoord;
        return normal < o.normal;
    }
};

// Wavefront OBJ models and their material libraries. The text is read by tinyobjloader;
// this adapter builds the shapes: one output vertex per distinct corner for the whole
// file, triangle fans in corner order, one shape per group or object with a copy of its
// material. Indices are 16-bit, so a model of more than 65,536 output vertices gives an
// error and no shapes. Main thread only.
namespace ObjLoader {

struct material_t {
    std::string name;
    float ambientColor[3] = {0, 0, 0};
    float diffuseColor[3] = {0, 0, 0};
    float specularColor[3] = {0, 0, 0};
    float transmittanceColor[3] = {0, 0, 0};
    float emissionColor[3] = {0, 0, 0};
    float shininess = 1;
    float refractionIndex = 1;
    float dissolve = 1;  // 1 opaque, 0 fully transparent
    int illuminationModel = 0;
    std::string ambientTexture;
    std::string diffuseTexture;
    std::string specularTexture;
    std::string normalTexture;
    std::map<std::string, std::string> extraParameters;
};

struct shape_t {
    std::string name;
    material_t material;
    std::vector<unsigned short> indices;  // triangle list into the shared arrays
};

struct shapes_t {
    std::vector<float> positionList;  // x, y, z per output vertex
    std::vector<float> normalList;
    std::vector<float> texcoordList;  // u, v
    std::vector<shape_t> shapeList;

    void reset() {
        positionList.clear();
        normalList.clear();
        texcoordList.clear();
        shapeList.clear();
    }
};

// The input arrays of one file and the corners already turned into output vertices.
struct ObjBuildState {
    const std::vector<float>* positions = nullptr;
    const std::vector<float>* normals = nullptr;
    const std::vector<float>* texcoords = nullptr;
    std::map<vertex_index, int> vertexCache;
    bool overflow = false;  // an output vertex number passed 65,535
};

// Empties `shapes` and reads the file (through FileUtils); `mtl_basepath` (may be null)
// goes before every material library name. Empty on success, else an error text.
std::string LoadObj(shapes_t& shapes, const char* filename, const char* mtl_basepath = nullptr);
// Empties the map and reads the library at folder + filename from the file system.
std::string LoadMtl(std::map<std::string, material_t>& material_map, const char* filename,
                    const char* mtl_basepath = nullptr);
void InitMaterial(material_t& material);
// Without trailing line feeds and carriage returns.
std::string trim(const std::string& str);

// Appends the fans of the faces as one shape (none for an empty group). A face with a
// corner naming no input entry is dropped.
void exportFaceGroupToShape(shapes_t& shapes, ObjBuildState& state,
                            const std::vector<std::vector<vertex_index>>& faceGroup, const material_t& material,
                            const std::string& name);
// The output vertex of a corner, appended on first sight; -1 past 16-bit numbers.
int updateVertex(shapes_t& shapes, ObjBuildState& state, const vertex_index& corner);

}  // namespace ObjLoader
}  // namespace stage
