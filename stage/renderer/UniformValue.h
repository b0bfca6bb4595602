#pragma once

#include "stage/foundation/math/Vec2.h"
#include "stage/foundation/math/Vec3.h"
#include "stage/foundation/math/Vec4.h"
#include "stage/foundation/math/Mat4.h"

#include <GLES2/gl2.h>

#include <functional>

namespace stage {

class GLProgram;
struct Uniform;

// The value one program state wants sent to one user uniform of its program: a plain
// value, a texture on a unit, or a callback that sends it itself.
class UniformValue {
public:
    using Callback = std::function<void(GLProgram*, Uniform*)>;

    UniformValue();
    UniformValue(Uniform* uniform, GLProgram* glprogram);
    UniformValue(const UniformValue& other);
    UniformValue& operator=(const UniformValue& other);
    ~UniformValue();

    void setFloat(float value);
    void setInt(int value);
    void setVec2(const Vec2& value);
    void setVec3(const Vec3& value);
    void setVec4(const Vec4& value);
    void setMat4(const Mat4& value);
    void setCallback(const Callback& callback);
    void setTexture(GLuint textureId, GLuint textureUnit);

    // Sends the value through the program's cached setters (by the uniform's GL type),
    // or calls the callback.
    void apply();

    Uniform* getUniform() const { return _uniform; }
    void setUniform(Uniform* uniform) { _uniform = uniform; }
    bool usesCallback() const { return _useCallback; }

private:
    void dropCallback();

    Uniform* _uniform;
    GLProgram* _glprogram;
    bool _useCallback;

    union {
        float floatValue;
        int intValue;
        float v2Value[2];
        float v3Value[3];
        float v4Value[4];
        float matrixValue[16];
        struct {
            GLuint textureId;
            GLuint textureUnit;
        } tex;
        Callback* callback;
    } _value;
};

}  // namespace stage
