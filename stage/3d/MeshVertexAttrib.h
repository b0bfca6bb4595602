#pragma once

namespace stage {

// One attribute of a mesh's vertex layout.
struct MeshVertexAttrib {
    int size = 0;             // components per vertex
    int type = 0;             // GL component type
    int vertexAttrib = 0;     // the attribute's slot
    int attribSizeBytes = 0;  // bytes per vertex
};

}  // namespace stage
