/*
 * Keeps a set of uniform and attribute values for one program, so that users of the same program
 * can draw with different values. init makes one value entry for each active uniform and attribute
 * the program recorded, and the setters find an entry by name or location and store into it. At
 * draw time apply makes the program current, sends the built-in uniforms, then lets the entries
 * apply themselves. The state retains its program, and the entries point at records inside it, so
 * switching programs discards the entries and builds new ones.
 */
#include "stage/renderer/GLProgramState.h"

#include "stage/renderer/GLProgram.h"
#include "stage/renderer/GLProgramCache.h"
#include "stage/renderer/GLProgramStateCache.h"
#include "stage/renderer/GLStateCache.h"
#include "stage/renderer/Texture2D.h"

#include <new>

namespace stage {

// Returns an autoreleased state that the caller must retain to keep, or null when glprogram is
// null. Each call makes a separate state, unlike getOrCreateWithGLProgram, which goes through the
// state cache.
GLProgramState* GLProgramState::create(GLProgram* glprogram) {
    auto* state = new (std::nothrow) GLProgramState();
    if (state != nullptr && state->init(glprogram)) {
        state->autorelease();
        return state;
    }
    delete state;
    return nullptr;
}

GLProgramState* GLProgramState::getOrCreateWithGLProgram(GLProgram* glprogram) {
    return GLProgramStateCache::getInstance()->getGLProgramState(glprogram);
}

// The program lookup may compile a built-in program now, so it needs a current GL context. An
// unknown name or a failed build gives null.
GLProgramState* GLProgramState::getOrCreateWithGLProgramName(const std::string& glProgramName) {
    GLProgram* glprogram = GLProgramCache::getInstance()->getGLProgram(glProgramName);
    return glprogram != nullptr ? getOrCreateWithGLProgram(glprogram) : nullptr;
}

GLProgramState::GLProgramState() = default;

GLProgramState::~GLProgramState() {
    if (_glprogram != nullptr) _glprogram->release();
}

// Expects empty maps, as in a new state or after resetGLProgram, because emplace keeps an entry
// that is already there. A null program fails before anything is changed.
bool GLProgramState::init(GLProgram* glprogram) {
    if (glprogram == nullptr) return false;
    _glprogram = glprogram;
    _glprogram->retain();

    for (auto& attrib : _glprogram->getVertexAttribs()) {
        // Looked up again by name because getVertexAttribs gives read-only access, while the entry
        // takes a pointer to the record that may be modified. The uniform loop does the same.
        VertexAttrib* record = _glprogram->getVertexAttrib(attrib.first);
        _attributes.emplace(attrib.first, VertexAttribValue(record));
    }
    for (auto& uniform : _glprogram->getUniforms()) {
        Uniform* record = _glprogram->getUniform(uniform.first);
        _uniforms.emplace(record->location, UniformValue(record, _glprogram));
        // Values are stored by location and names only lead to a location, so setting by name and
        // setting by location reach the same entry.
        _uniformsByName[uniform.first] = record->location;
    }
    // Makes the next applyGLProgram fetch the records again and rebuild the attribute mask.
    _uniformAttributeValueDirty = true;
    return true;
}

// Drops the program with everything derived from it, including values already set. Pointers
// obtained from getUniformValue or getVertexAttribValue are dangling afterwards. Texture units are
// handed out from 1 again.
void GLProgramState::resetGLProgram() {
    if (_glprogram != nullptr) _glprogram->release();
    _glprogram = nullptr;
    _uniforms.clear();
    _attributes.clear();
    _uniformsByName.clear();
    _boundTextureUnits.clear();
    _vertexAttribsFlags = 0;
    _textureUnitIndex = 1;
}

// Null or the current program changes nothing, so the stored values survive; a different program
// discards them all.
void GLProgramState::setGLProgram(GLProgram* glprogram) {
    if (glprogram == nullptr || glprogram == _glprogram) return;
    glprogram->retain();  // it may be kept alive only by this state
    resetGLProgram();
    // Takes its own reference, so the release below drops only the temporary one.
    init(glprogram);
    glprogram->release();
}

// The order matters: applyUniforms writes to whichever program is current, and applyGLProgram both
// selects it and brings the records up to date.
void GLProgramState::apply(const Mat4& modelView) {
    applyGLProgram(modelView);
    applyAttributes(true);
    applyUniforms();
}

void GLProgramState::applyGLProgram(const Mat4& modelView) {
    if (_glprogram == nullptr) return;
    if (_uniformAttributeValueDirty) {
        for (auto& entry : _uniformsByName) {
            // Points each entry at the record the program holds now under that name; the stored
            // value itself is not touched here.
            auto it = _uniforms.find(entry.second);
            if (it != _uniforms.end()) it->second.setUniform(_glprogram->getUniform(entry.first));
        }
        // Rebuilt from zero so that no bit of an earlier layout remains. Enabled attributes at
        // indexes 0 and 2, for example, give 1 | 4 = 5.
        _vertexAttribsFlags = 0;
        for (auto& entry : _attributes) {
            VertexAttrib* record = _glprogram->getVertexAttrib(entry.first);
            entry.second.setVertexAttrib(record);
            // The mask has 32 bits, and shifting a 32-bit value by 32 or more is undefined, so
            // higher indexes are left out.
            if (entry.second.isEnabled() && record != nullptr && record->index < 32)
                _vertexAttribsFlags |= 1u << record->index;
        }
        _uniformAttributeValueDirty = false;
    }
    // Must come before the built-in uniforms, since GL uniform calls act on the current program.
    _glprogram->use();
    _glprogram->setUniformsForBuiltins(modelView);
}

// An empty mask means that no attribute was given data here, so the arrays enabled by other code
// and their pointers are left alone. Pass false when the caller enables the arrays itself; the
// pointers are still applied.
void GLProgramState::applyAttributes(bool applyAttribFlags) {
    if (_vertexAttribsFlags == 0) return;
    if (applyAttribFlags) GL::enableVertexAttribs(_vertexAttribsFlags);
    for (auto& entry : _attributes) entry.second.apply();
}

void GLProgramState::applyUniforms() {
    for (auto& entry : _uniforms) entry.second.apply();
}

// The pointer leads into this state's own map and is valid only until the program is changed or
// reset.
VertexAttribValue* GLProgramState::getVertexAttribValue(const std::string& attributeName) {
    auto it = _attributes.find(attributeName);
    return it != _attributes.end() ? &it->second : nullptr;
}

// A name the program does not have as an active attribute is ignored. The pointer form passes on
// only the address, while the vector form hands over the data itself.
void GLProgramState::setVertexAttribPointer(const std::string& name, GLint size, GLenum type,
                                            GLboolean normalized, GLsizei stride, GLvoid* pointer) {
    if (VertexAttribValue* value = getVertexAttribValue(name)) {
        value->setPointer(size, type, normalized, stride, pointer);
        flagVertexAttrib(*value);
    }
}

void GLProgramState::setVertexAttribPointer(const std::string& name, GLint size, GLenum type,
                                            GLboolean normalized, GLsizei stride, std::vector<GLfloat> data) {
    if (VertexAttribValue* value = getVertexAttribValue(name)) {
        // data is already this call's own copy, so moving it avoids copying the floats a second
        // time.
        value->setPointer(size, type, normalized, stride, std::move(data));
        flagVertexAttrib(*value);
    }
}

// Adds the bit at once, so a newly set attribute takes part in the next applyAttributes without a
// full rebuild of the mask. It never clears bits; that happens in applyGLProgram and
// resetGLProgram.
void GLProgramState::flagVertexAttrib(const VertexAttribValue& value) {
    VertexAttrib* record = value.getVertexAttrib();
    if (record != nullptr && record->index < 32) _vertexAttribsFlags |= 1u << record->index;
}

UniformValue* GLProgramState::getUniformValue(const std::string& name) {
    auto it = _uniformsByName.find(name);
    return it != _uniformsByName.end() ? getUniformValue(it->second) : nullptr;
}

UniformValue* GLProgramState::getUniformValue(GLint location) {
    auto it = _uniforms.find(location);
    return it != _uniforms.end() ? &it->second : nullptr;
}

// Gives each sampler name its own texture unit on first use and the same one from then on. After a
// reset the first name gets unit 1 and the second unit 2; setting the first again still gives 1,
// so changing a texture does not use up units.
GLuint GLProgramState::textureUnitFor(const std::string& uniformName) {
    auto it = _boundTextureUnits.find(uniformName);
    if (it != _boundTextureUnits.end()) return static_cast<GLuint>(it->second);
    const int unit = _textureUnitIndex++;
    _boundTextureUnits[uniformName] = unit;
    return static_cast<GLuint>(unit);
}

// As with the other setters by name, a uniform that the program does not declare, or that the
// linker removed as unused, has no entry and the call does nothing.
void GLProgramState::setUniformInt(const std::string& uniformName, int value) {
    if (UniformValue* v = getUniformValue(uniformName)) v->setInt(value);
}

void GLProgramState::setUniformFloat(const std::string& uniformName, float value) {
    if (UniformValue* v = getUniformValue(uniformName)) v->setFloat(value);
}

void GLProgramState::setUniformVec2(const std::string& uniformName, const Vec2& value) {
    if (UniformValue* v = getUniformValue(uniformName)) v->setVec2(value);
}

void GLProgramState::setUniformVec3(const std::string& uniformName, const Vec3& value) {
    if (UniformValue* v = getUniformValue(uniformName)) v->setVec3(value);
}

void GLProgramState::setUniformVec4(const std::string& uniformName, const Vec4& value) {
    if (UniformValue* v = getUniformValue(uniformName)) v->setVec4(value);
}

void GLProgramState::setUniformMat4(const std::string& uniformName, const Mat4& value) {
    if (UniformValue* v = getUniformValue(uniformName)) v->setMat4(value);
}

void GLProgramState::setUniformCallback(const std::string& uniformName, const UniformValue::Callback& callback) {
    if (UniformValue* v = getUniformValue(uniformName)) v->setCallback(callback);
}

// A null texture leaves the previous binding in place rather than clearing it.
void GLProgramState::setUniformTexture(const std::string& uniformName, Texture2D* texture) {
    if (texture != nullptr) setUniformTexture(uniformName, texture->getName());
}

void GLProgramState::setUniformTexture(const std::string& uniformName, GLuint textureId) {
    UniformValue* v = getUniformValue(uniformName);
    // Checked before a unit is chosen, so unknown names do not consume texture units.
    if (v == nullptr) return;
    v->setTexture(textureId, textureUnitFor(uniformName));
}

// The setters by location skip the name lookup, which suits values set every frame. Locations
// belong to one linked program, so they must be looked up again after setGLProgram.
void GLProgramState::setUniformInt(GLint uniformLocation, int value) {
    if (UniformValue* v = getUniformValue(uniformLocation)) v->setInt(value);
}

void GLProgramState::setUniformFloat(GLint uniformLocation, float value) {
    if (UniformValue* v = getUniformValue(uniformLocation)) v->setFloat(value);
}

void GLProgramState::setUniformVec2(GLint uniformLocation, const Vec2& value) {
    if (UniformValue* v = getUniformValue(uniformLocation)) v->setVec2(value);
}

void GLProgramState::setUniformVec3(GLint uniformLocation, const Vec3& value) {
    if (UniformValue* v = getUniformValue(uniformLocation)) v->setVec3(value);
}

void GLProgramState::setUniformVec4(GLint uniformLocation, const Vec4& value) {
    if (UniformValue* v = getUniformValue(uniformLocation)) v->setVec4(value);
}

void GLProgramState::setUniformMat4(GLint uniformLocation, const Mat4& value) {
    if (UniformValue* v = getUniformValue(uniformLocation)) v->setMat4(value);
}

void GLProgramState::setUniformCallback(GLint uniformLocation, const UniformValue::Callback& callback) {
    if (UniformValue* v = getUniformValue(uniformLocation)) v->setCallback(callback);
}

void GLProgramState::setUniformTexture(GLint uniformLocation, Texture2D* texture) {
    if (texture != nullptr) setUniformTexture(uniformLocation, texture->getName());
}

void GLProgramState::setUniformTexture(GLint uniformLocation, GLuint textureId) {
    UniformValue* v = getUniformValue(uniformLocation);
    if (v == nullptr || v->getUniform() == nullptr) return;
    // Units are filed under the uniform's name, so setting the same sampler by location and by
    // name shares one unit. The name comes from the record, which is why an entry without a record
    // is skipped above.
    v->setTexture(textureId, textureUnitFor(v->getUniform()->name));
}

}  // namespace stage
