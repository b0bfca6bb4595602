#pragma once

#include <GLES2/gl2.h>

#include <functional>
#include <memory>
#include <vector>

namespace stage {

struct VertexAttrib;

// Where one attribute of a program state's program takes its data from: a pointer
// description for glVertexAttribPointer, or a callback that sets it up itself.
class VertexAttribValue {
public:
    using Callback = std::function<void(VertexAttrib*)>;

    VertexAttribValue();
    explicit VertexAttribValue(VertexAttrib* vertexAttrib);
    VertexAttribValue(const VertexAttribValue& other);
    VertexAttribValue& operator=(const VertexAttribValue& other);
    ~VertexAttribValue();

    // Stores the description and enables the attribute. The caller keeps pointer valid
    // while the attribute refers to it.
    void setPointer(GLint size, GLenum type, GLboolean normalized, GLsizei stride, GLvoid* pointer);
    // The same with client data the attribute owns: kept (shared by copies of this value)
    // until the attribute is set again or destroyed.
    void setPointer(GLint size, GLenum type, GLboolean normalized, GLsizei stride, std::vector<GLfloat> data);
    void setCallback(const Callback& callback);
    // Nothing unless enabled.
    void apply();

    VertexAttrib* getVertexAttrib() const { return _vertexAttrib; }
    void setVertexAttrib(VertexAttrib* vertexAttrib) { _vertexAttrib = vertexAttrib; }
    bool isEnabled() const { return _enabled; }

private:
    void dropCallback();

    VertexAttrib* _vertexAttrib;
    std::shared_ptr<const std::vector<GLfloat>> _ownedData;  // what the pointer points into, when owned
    bool _useCallback;
    bool _enabled;

    union {
        struct {
            GLint size;
            GLenum type;
            GLboolean normalized;
            GLsizei stride;
            GLvoid* pointer;
        } pointer;
        Callback* callback;
    } _value;
};

}  // namespace stage
