/*
 * Uploads mesh data to a GL vertex buffer and a GL index buffer. Both create forms fill
 * _renderData, build the buffers from it and hand back an autoreleased mesh. _renderData stays in
 * memory after the upload, which lets restore() build again without the model file. Building and
 * freeing need a current GL context.
 */
#include "stage/3d/Mesh.h"

namespace stage {

Mesh* Mesh::create(const std::vector<float>& positions, const std::vector<float>& normals,
                   const std::vector<float>& texcoords, const std::vector<unsigned short>& indices) {
    auto* mesh = new Mesh();
    if (!mesh->_renderData.init(positions, normals, texcoords, indices)) {
        // Not yet autoreleased, so it is deleted directly; both buffer names are still 0 and no GL
        // call results.
        delete mesh;
        return nullptr;
    }
    mesh->buildBuffer();
    mesh->autorelease();
    return mesh;
}

Mesh* Mesh::create(const std::vector<float>& vertices, int vertexSizeInFloat, const std::vector<unsigned short>& indices,
                   const std::vector<MeshVertexAttrib>& attribs) {
    auto* mesh = new Mesh();
    mesh->_renderData.init(vertices, vertexSizeInFloat, indices, attribs);
    mesh->buildBuffer();
    mesh->autorelease();
    return mesh;
}

Mesh::~Mesh() {
    cleanAndFreeBuffers();
}

const MeshVertexAttrib& Mesh::getMeshVertexAttribute(int idx) const {
    // Static, so the returned reference outlives the call.
    static const MeshVertexAttrib none;
    if (idx < 0 || static_cast<size_t>(idx) >= _renderData._attributes.size()) return none;
    return _renderData._attributes[static_cast<size_t>(idx)];
}

void Mesh::buildBuffer() {
    // Frees earlier buffers first, so a repeated call does not leak them.
    cleanAndFreeBuffers();
    glGenBuffers(1, &_vertexBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_renderData._vertexData.size() * sizeof(float)),
                 _renderData._vertexData.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glGenBuffers(1, &_indexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(_renderData._indexData.size() * sizeof(unsigned short)),
                 _renderData._indexData.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    _primitiveType = GL_TRIANGLES;
    _indexFormat = GL_UNSIGNED_SHORT;
    // Counts indices, not triangles: two triangles give 6.
    _indexCount = static_cast<ssize_t>(_renderData._indexData.size());
}

void Mesh::cleanAndFreeBuffers() {
    if (_vertexBuffer != 0 && glIsBuffer(_vertexBuffer)) glDeleteBuffers(1, &_vertexBuffer);
    _vertexBuffer = 0;
    if (_indexBuffer != 0 && glIsBuffer(_indexBuffer)) glDeleteBuffers(1, &_indexBuffer);
    _indexBuffer = 0;
    _primitiveType = GL_TRIANGLES;
    _indexFormat = GL_UNSIGNED_SHORT;
    _indexCount = 0;
}

void Mesh::restore() {
    // The old names died with their context. Zeroing them first keeps buildBuffer() from deleting
    // new buffers that happen to have the same numbers.
    _vertexBuffer = 0;
    _indexBuffer = 0;
    buildBuffer();
}

}  // namespace stage
