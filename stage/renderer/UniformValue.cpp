/*
 * Holds one uniform's value in a union and sends it on apply. The setters write one member of the
 * union, and _useCallback tells whether that member is a heap-allocated callback owned by this
 * object. For plain values no record is kept of which setter ran: apply picks the member from the
 * uniform's GL type, so the setter used has to match that type.
 */
#include "stage/renderer/UniformValue.h"

#include "stage/renderer/GLProgram.h"
#include "stage/renderer/GLStateCache.h"

#include <cstring>

namespace stage {

UniformValue::UniformValue() : _uniform(nullptr), _glprogram(nullptr), _useCallback(false) {
    std::memset(&_value, 0, sizeof(_value));
}

UniformValue::UniformValue(Uniform* uniform, GLProgram* glprogram)
    : _uniform(uniform), _glprogram(glprogram), _useCallback(false) {
    std::memset(&_value, 0, sizeof(_value));
}

UniformValue::UniformValue(const UniformValue& other)
    : _uniform(other._uniform), _glprogram(other._glprogram), _useCallback(other._useCallback) {
    std::memcpy(&_value, &other._value, sizeof(_value));
    // The byte copy also copied the other object's callback pointer. Cloning the callback gives
    // each object its own, otherwise both destructors would delete the same one.
    if (_useCallback) _value.callback = new Callback(*other._value.callback);
}

UniformValue& UniformValue::operator=(const UniformValue& other) {
    // Without this check, self-assignment would delete the callback in dropCallback and then have
    // nothing to copy.
    if (this == &other) return *this;
    dropCallback();
    _uniform = other._uniform;
    _glprogram = other._glprogram;
    _useCallback = other._useCallback;
    std::memcpy(&_value, &other._value, sizeof(_value));
    if (_useCallback) _value.callback = new Callback(*other._value.callback);
    return *this;
}

UniformValue::~UniformValue() {
    dropCallback();
}

// Has to run before the union is overwritten: the pointer shares its bytes with the plain values,
// so writing first would lose the callback and leave delete with a meaningless address. Clearing
// the flag also makes a second call harmless.
void UniformValue::dropCallback() {
    if (_useCallback) {
        delete _value.callback;
        _value.callback = nullptr;
        _useCallback = false;
    }
}

void UniformValue::setFloat(float value) {
    dropCallback();
    _value.floatValue = value;
}

void UniformValue::setInt(int value) {
    dropCallback();
    _value.intValue = value;
}

void UniformValue::setVec2(const Vec2& value) {
    dropCallback();
    _value.v2Value[0] = value.x;
    _value.v2Value[1] = value.y;
}

void UniformValue::setVec3(const Vec3& value) {
    dropCallback();
    _value.v3Value[0] = value.x;
    _value.v3Value[1] = value.y;
    _value.v3Value[2] = value.z;
}

void UniformValue::setVec4(const Vec4& value) {
    dropCallback();
    _value.v4Value[0] = value.x;
    _value.v4Value[1] = value.y;
    _value.v4Value[2] = value.z;
    _value.v4Value[3] = value.w;
}

void UniformValue::setMat4(const Mat4& value) {
    dropCallback();
    std::memcpy(_value.matrixValue, value.m, sizeof(_value.matrixValue));
}

void UniformValue::setCallback(const Callback& callback) {
    dropCallback();
    _value.callback = new Callback(callback);
    _useCallback = true;
}

// Keeps only the GL texture name and takes no reference, so the texture has to exist for as long
// as this value is applied.
void UniformValue::setTexture(GLuint textureId, GLuint textureUnit) {
    dropCallback();
    _value.tex.textureId = textureId;
    _value.tex.textureUnit = textureUnit;
}

void UniformValue::apply() {
    if (_uniform == nullptr || _glprogram == nullptr) return;
    if (_useCallback) {
        (*_value.callback)(_glprogram, _uniform);
        return;
    }
    const GLint location = _uniform->location;
    // The type decides how the stored bytes are read. After setFloat(1.0f), a GL_INT uniform would
    // be sent the float's bit pattern, 1065353216, and not 1.
    switch (_uniform->type) {
        case GL_SAMPLER_2D:
            // A sampler uniform takes the number of a texture unit, not a texture name; the
            // texture itself is then bound to that same unit.
            _glprogram->setUniformLocationWith1i(location, static_cast<GLint>(_value.tex.textureUnit));
            GL::bindTexture2DN(_value.tex.textureUnit, _value.tex.textureId);
            break;
        case GL_INT:
            _glprogram->setUniformLocationWith1i(location, _value.intValue);
            break;
        case GL_FLOAT:
            _glprogram->setUniformLocationWith1f(location, _value.floatValue);
            break;
        case GL_FLOAT_VEC2:
            _glprogram->setUniformLocationWith2f(location, _value.v2Value[0], _value.v2Value[1]);
            break;
        case GL_FLOAT_VEC3:
            _glprogram->setUniformLocationWith3f(location, _value.v3Value[0], _value.v3Value[1], _value.v3Value[2]);
            break;
        case GL_FLOAT_VEC4:
            _glprogram->setUniformLocationWith4f(location, _value.v4Value[0], _value.v4Value[1], _value.v4Value[2],
                                                 _value.v4Value[3]);
            break;
        case GL_FLOAT_MAT4:
            _glprogram->setUniformLocationWithMatrix4fv(location, _value.matrixValue, 1);
            break;
        default:
            // Booleans, integer vectors, smaller matrices and cube samplers are not sent.
            break;
    }
}

}  // namespace stage
