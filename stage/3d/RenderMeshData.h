#pragma once

#include "stage/3d/MeshVertexAttrib.h"

#include <cstdint>
#include <vector>

namespace stage {

// Interleaved vertices, 16-bit triangle indices and the vertex layout of one mesh.
class RenderMeshData {
public:
    // The OBJ form: positions, then (when present) normals and texture coordinates, one
    // per vertex each. False when a present array does not cover the vertices exactly.
    bool init(const std::vector<float>& positions, const std::vector<float>& normals,
              const std::vector<float>& texcoords, const std::vector<unsigned short>& indices);
    // The bundle form: the data as read.
    bool init(const std::vector<float>& vertices, int vertexSizeInFloat, const std::vector<unsigned short>& indices,
              const std::vector<MeshVertexAttrib>& attribs);

    bool hasVertexAttrib(int attrib) const;
    int calVertexSizeBytes() const;
    // Whether a vertex the indices name would have the skinned program read a bone index
    // outside 0 to boneCount - 1 (the first blend weight always counts, the others when
    // above 0; components the layout lacks read as GL fills them in). When so, `vertex`
    // and `bone` name the first such vertex and the bone it gives.
    bool findBlendIndexOutside(int64_t boneCount, int64_t* vertex, float* bone) const;

    int _vertexSizeBytes = 0;
    int64_t _vertexCount = 0;
    std::vector<float> _vertexData;
    std::vector<unsigned short> _indexData;
    std::vector<MeshVertexAttrib> _attributes;
};

}  // namespace stage
