#pragma once

#include "stage/3d/RenderMeshData.h"
#include "stage/foundation/Ref.h"

#include <GLES2/gl2.h>

#include <sys/types.h>

namespace stage {

// GL vertex and index buffers of one indexed triangle mesh, built from its data.
class Mesh : public Ref {
public:
    // The OBJ form; null when the data cannot form a mesh.
    static Mesh* create(const std::vector<float>& positions, const std::vector<float>& normals,
                        const std::vector<float>& texcoords, const std::vector<unsigned short>& indices);
    // The bundle form.
    static Mesh* create(const std::vector<float>& vertices, int vertexSizeInFloat,
                        const std::vector<unsigned short>& indices, const std::vector<MeshVertexAttrib>& attribs);

    ~Mesh() override;

    GLuint getVertexBuffer() const { return _vertexBuffer; }
    GLuint getIndexBuffer() const { return _indexBuffer; }
    GLenum getPrimitiveType() const { return _primitiveType; }
    GLenum getIndexFormat() const { return _indexFormat; }
    ssize_t getIndexCount() const { return _indexCount; }
    int getVertexSizeInBytes() const { return _renderData._vertexSizeBytes; }
    ssize_t getMeshVertexAttribCount() const { return static_cast<ssize_t>(_renderData._attributes.size()); }
    // Attribute i; an empty attribute when there is none.
    const MeshVertexAttrib& getMeshVertexAttribute(int idx) const;
    bool hasVertexAttrib(int attrib) const { return _renderData.hasVertexAttrib(attrib); }
    const RenderMeshData& getRenderData() const { return _renderData; }

    void buildBuffer();
    void cleanAndFreeBuffers();
    // After the GL context was lost: forgets the old names and builds again.
    void restore();

protected:
    Mesh() = default;

    GLenum _primitiveType = GL_TRIANGLES;
    GLenum _indexFormat = GL_UNSIGNED_SHORT;
    GLuint _vertexBuffer = 0;
    GLuint _indexBuffer = 0;
    ssize_t _indexCount = 0;
    RenderMeshData _renderData;
};

}  // namespace stage
