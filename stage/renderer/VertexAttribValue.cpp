/*
 * Keeps the source of one vertex attribute and hands it to GL on apply. The union holds either a
 * pointer description or an owned heap callback, told apart by _useCallback. _ownedData keeps
 * client data alive when the description points into it. Both kinds of setter release the earlier
 * callback and data before storing the new source, then enable the value.
 */
#include "stage/renderer/VertexAttribValue.h"

#include "stage/renderer/GLProgram.h"

#include <cstring>

namespace stage {

VertexAttribValue::VertexAttribValue() : VertexAttribValue(nullptr) {}

VertexAttribValue::VertexAttribValue(VertexAttrib* vertexAttrib)
    : _vertexAttrib(vertexAttrib), _useCallback(false), _enabled(false) {
    std::memset(&_value, 0, sizeof(_value));
}

VertexAttribValue::VertexAttribValue(const VertexAttribValue& other)
    : _vertexAttrib(other._vertexAttrib),
      _ownedData(other._ownedData),
      _useCallback(other._useCallback),
      _enabled(other._enabled) {
    std::memcpy(&_value, &other._value, sizeof(_value));
    // The callback is cloned so that each object deletes its own. Owned vertex data needs no
    // clone: the copied shared_ptr keeps alive the vector that the copied raw pointer refers to.
    if (_useCallback) _value.callback = new Callback(*other._value.callback);
}

VertexAttribValue& VertexAttribValue::operator=(const VertexAttribValue& other) {
    if (this == &other) return *this;
    dropCallback();
    _vertexAttrib = other._vertexAttrib;
    _ownedData = other._ownedData;
    _useCallback = other._useCallback;
    _enabled = other._enabled;
    std::memcpy(&_value, &other._value, sizeof(_value));
    if (_useCallback) _value.callback = new Callback(*other._value.callback);
    return *this;
}

VertexAttribValue::~VertexAttribValue() {
    dropCallback();
}

void VertexAttribValue::dropCallback() {
    if (_useCallback) {
        delete _value.callback;
        _value.callback = nullptr;
        _useCallback = false;
    }
}

void VertexAttribValue::setPointer(GLint size, GLenum type, GLboolean normalized, GLsizei stride,
                                   GLvoid* pointer) {
    dropCallback();
    _ownedData.reset();
    _value.pointer.size = size;
    _value.pointer.type = type;
    _value.pointer.normalized = normalized;
    _value.pointer.stride = stride;
    _value.pointer.pointer = pointer;
    _enabled = true;
}

void VertexAttribValue::setPointer(GLint size, GLenum type, GLboolean normalized, GLsizei stride,
                                   std::vector<GLfloat> data) {
    // The vector is moved to the heap before its address is taken, so the address stays valid when
    // the shared_ptr is moved or copied. The const_cast only fits the parameter type; GL reads
    // through this pointer and does not write.
    auto owned = std::make_shared<const std::vector<GLfloat>>(std::move(data));
    setPointer(size, type, normalized, stride, const_cast<GLfloat*>(owned->data()));
    _ownedData = std::move(owned);  // after setPointer, which drops the previous data
}

void VertexAttribValue::setCallback(const Callback& callback) {
    dropCallback();
    _ownedData.reset();
    _value.callback = new Callback(callback);
    _useCallback = true;
    _enabled = true;
}

void VertexAttribValue::apply() {
    if (!_enabled || _vertexAttrib == nullptr) return;
    if (_useCallback) {
        (*_value.callback)(_vertexAttrib);
        return;
    }
    // GL takes the pointer as a byte offset while a buffer is bound to GL_ARRAY_BUFFER, so client
    // data needs that binding to be zero.
    glVertexAttribPointer(_vertexAttrib->index, _value.pointer.size, _value.pointer.type,
                          _value.pointer.normalized, _value.pointer.stride, _value.pointer.pointer);
}

}  // namespace stage
