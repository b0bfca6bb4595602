#pragma once

#include "stage/foundation/Ref.h"
#include "stage/renderer/UniformValue.h"
#include "stage/renderer/VertexAttribValue.h"

#include <cstdint>
#include <string>
#include <unordered_map>

namespace stage {

class GLProgram;
class Texture2D;

// One user's values for the uniforms and attributes of one program, sent each time the
// state is applied before a draw (unchanged values stop at the program's value cache).
// Unit 0 belongs to the main texture of the draw, so sampler values get units from 1.
// Names and locations the program lacks are ignored. Main thread only.
class GLProgramState : public Ref {
public:
    // A new state for the program, autoreleased.
    static GLProgramState* create(GLProgram* glprogram);
    // The shared state of the program (GLProgramStateCache).
    static GLProgramState* getOrCreateWithGLProgram(GLProgram* glprogram);
    // The shared state of the program stored under name in GLProgramCache; null without one.
    static GLProgramState* getOrCreateWithGLProgramName(const std::string& glProgramName);

    GLProgramState();
    ~GLProgramState() override;

    bool init(GLProgram* glprogram);

    // Switching to another program forgets every value.
    void setGLProgram(GLProgram* glprogram);
    GLProgram* getGLProgram() const { return _glprogram; }

    // applyGLProgram, applyAttributes(true), applyUniforms.
    void apply(const Mat4& modelView);
    // Makes the program current and sends its built-in uniforms.
    void applyGLProgram(const Mat4& modelView);
    // Enables the attribute arrays (when applyAttribFlags) and sets their pointers.
    void applyAttributes(bool applyAttribFlags = true);
    void applyUniforms();

    ssize_t getVertexAttribCount() const { return static_cast<ssize_t>(_attributes.size()); }
    uint32_t getVertexAttribsFlags() const { return _vertexAttribsFlags; }
    void setVertexAttribPointer(const std::string& name, GLint size, GLenum type, GLboolean normalized,
                                GLsizei stride, GLvoid* pointer);
    // The attribute keeps its own copy of data until it is set again or the state goes.
    void setVertexAttribPointer(const std::string& name, GLint size, GLenum type, GLboolean normalized,
                                GLsizei stride, std::vector<GLfloat> data);

    ssize_t getUniformCount() const { return static_cast<ssize_t>(_uniforms.size()); }
    // The value for that user uniform, or null.
    UniformValue* getUniformValue(const std::string& name);
    UniformValue* getUniformValue(GLint location);

    void setUniformInt(const std::string& uniformName, int value);
    void setUniformFloat(const std::string& uniformName, float value);
    void setUniformVec2(const std::string& uniformName, const Vec2& value);
    void setUniformVec3(const std::string& uniformName, const Vec3& value);
    void setUniformVec4(const std::string& uniformName, const Vec4& value);
    void setUniformMat4(const std::string& uniformName, const Mat4& value);
    void setUniformCallback(const std::string& uniformName, const UniformValue::Callback& callback);
    void setUniformTexture(const std::string& uniformName, Texture2D* texture);
    void setUniformTexture(const std::string& uniformName, GLuint textureId);

    void setUniformInt(GLint uniformLocation, int value);
    void setUniformFloat(GLint uniformLocation, float value);
    void setUniformVec2(GLint uniformLocation, const Vec2& value);
    void setUniformVec3(GLint uniformLocation, const Vec3& value);
    void setUniformVec4(GLint uniformLocation, const Vec4& value);
    void setUniformMat4(GLint uniformLocation, const Mat4& value);
    void setUniformCallback(GLint uniformLocation, const UniformValue::Callback& callback);
    void setUniformTexture(GLint uniformLocation, Texture2D* texture);
    void setUniformTexture(GLint uniformLocation, GLuint textureId);

private:
    void resetGLProgram();
    VertexAttribValue* getVertexAttribValue(const std::string& attributeName);
    // Marks the attribute of a value just set as one whose array is enabled.
    void flagVertexAttrib(const VertexAttribValue& value);
    // The unit already given to the sampler of that name, or the next free one.
    GLuint textureUnitFor(const std::string& uniformName);

    bool _uniformAttributeValueDirty = true;
    std::unordered_map<std::string, GLint> _uniformsByName;
    std::unordered_map<GLint, UniformValue> _uniforms;
    std::unordered_map<std::string, VertexAttribValue> _attributes;
    std::unordered_map<std::string, int> _boundTextureUnits;
    int _textureUnitIndex = 1;
    uint32_t _vertexAttribsFlags = 0;
    GLProgram* _glprogram = nullptr;
};

}  // namespace stage
