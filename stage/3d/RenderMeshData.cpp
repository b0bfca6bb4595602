/*
 * Holds the interleaved vertex block, the index list and the layout that one mesh draws from. The
 * OBJ form of init weaves separate arrays together and refuses sets that do not fit; the other
 * form takes data that is already interleaved. Both derive the stride from _attributes, whose
 * order is also the order of the floats in memory. findBlendIndexOutside depends on that order to
 * locate the bone data in a vertex, so it is meaningful only after init.
 */
#include "stage/3d/RenderMeshData.h"

#include "stage/foundation/Log.h"

#include <GLES2/gl2.h>

#include <cmath>
#include <cstddef>

namespace stage {

namespace {

MeshVertexAttrib floatAttribute(int size, int slot) {
    MeshVertexAttrib a;
    a.size = size;
    a.type = GL_FLOAT;
    a.vertexAttrib = slot;
    a.attribSizeBytes = size * 4;
    return a;
}

}  // namespace

// Each component counts as a 4-byte float: position, normal and texture coordinate give 3 + 3 + 2
// = 8 floats, or 32 bytes. Offsets summed from attribSizeBytes have to agree with this stride.
int RenderMeshData::calVertexSizeBytes() const {
    int floats = 0;
    for (const auto& a : _attributes) floats += a.size;
    return floats * 4;
}

bool RenderMeshData::hasVertexAttrib(int attrib) const {
    for (const auto& a : _attributes)
        if (a.vertexAttrib == attrib) return true;
    return false;
}

bool RenderMeshData::findBlendIndexOutside(int64_t boneCount, int64_t* vertex, float* bone) const {
    // Float offsets and sizes of the weight and index attributes (a later one of a slot
    // replaces an earlier one, as the program state takes them).
    int weightAt = -1, weightSize = 0, indexAt = -1, indexSize = 0, at = 0;
    for (const auto& a : _attributes) {
        // Slots 4 and 5 are blend weight and blend index, as in the name table of Sprite3D.cpp.
        if (a.vertexAttrib == 4) weightAt = at, weightSize = a.size;
        if (a.vertexAttrib == 5) indexAt = at, indexSize = a.size;
        at += a.size;
    }
    const int stride = _vertexSizeBytes / 4;
    if (weightAt < 0 || indexAt < 0 || stride <= 0) return false;
    // GL gives a missing component 0, and 1 for the fourth.
    auto component = [](const float* value, int size, int c) { return c < size ? value[c] : (c == 3 ? 1.0f : 0.0f); };
    // Walks the indices rather than the vertices, so a vertex that no triangle uses cannot fail
    // the check.
    for (unsigned short i : _indexData) {
        const size_t first = static_cast<size_t>(i) * static_cast<size_t>(stride);
        if (first + static_cast<size_t>(stride) > _vertexData.size()) continue;
        const float* weights = &_vertexData[first + static_cast<size_t>(weightAt)];
        const float* indices = &_vertexData[first + static_cast<size_t>(indexAt)];
        for (int c = 0; c < 4; ++c) {
            // A weight attribute of three components reads as 1 in its fourth place, so the fourth
            // bone index is then checked too. The negated comparison also skips a NaN weight.
            if (c > 0 && !(component(weights, weightSize, c) > 0)) continue;
            // With 3 bones, 2.9 is cut to bone 2 and -0.5 to bone 0, so both pass, while 3 is
            // reported.
            const float index = component(indices, indexSize, c);
            // The program truncates: -1 < index < boneCount names a bone.
            if (std::isfinite(index) && index > -1.0f && static_cast<double>(index) < static_cast<double>(boneCount))
                continue;
            *vertex = i;
            *bone = index;
            return true;
        }
    }
    return false;
}

bool RenderMeshData::init(const std::vector<float>& positions, const std::vector<float>& normals,
                          const std::vector<float>& texcoords, const std::vector<unsigned short>& indices) {
    _attributes.clear();
    _vertexData.clear();
    _indexData.clear();
    _vertexCount = static_cast<int64_t>(positions.size() / 3);
    const size_t count = static_cast<size_t>(_vertexCount);
    if (positions.size() < 3) {
        log("RenderMeshData: a mesh needs at least one position");
        return false;
    }
    if ((!normals.empty() && normals.size() != count * 3) || (!texcoords.empty() && texcoords.size() != count * 2)) {
        log("RenderMeshData: normals or texture coordinates do not cover every vertex");
        return false;
    }
    // Running this before anything is stored means a refused mesh keeps empty arrays.
    for (unsigned short i : indices) {
        if (i >= count) {
            log("RenderMeshData: index %u names no vertex", static_cast<unsigned>(i));
            return false;
        }
    }
    // The attributes must be pushed in the order the loop below inserts the floats; the slot
    // numbers do not set it. With all three present they start at bytes 0, 12 and 24.
    _attributes.push_back(floatAttribute(3, 0));
    if (!normals.empty()) _attributes.push_back(floatAttribute(3, 3));
    if (!texcoords.empty()) _attributes.push_back(floatAttribute(2, 2));
    _vertexSizeBytes = calVertexSizeBytes();
    _vertexData.reserve(count * static_cast<size_t>(_vertexSizeBytes / 4));
    for (size_t v = 0; v < count; ++v) {
        _vertexData.insert(_vertexData.end(), positions.begin() + v * 3, positions.begin() + v * 3 + 3);
        if (!normals.empty()) _vertexData.insert(_vertexData.end(), normals.begin() + v * 3, normals.begin() + v * 3 + 3);
        if (!texcoords.empty())
            _vertexData.insert(_vertexData.end(), texcoords.begin() + v * 2, texcoords.begin() + v * 2 + 2);
    }
    _indexData = indices;
    return true;
}

// The float count is ignored, because the stride is worked out from the attributes. The arrays are
// stored as given and the result is true.
bool RenderMeshData::init(const std::vector<float>& vertices, int, const std::vector<unsigned short>& indices,
                          const std::vector<MeshVertexAttrib>& attribs) {
    _vertexData = vertices;
    _indexData = indices;
    _attributes = attribs;
    _vertexCount = 0;
    _vertexSizeBytes = calVertexSizeBytes();
    return true;
}

}  // namespace stage
