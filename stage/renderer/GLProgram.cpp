/*
 * Builds a GL program from shader sources and feeds its uniforms. Creation compiles, attaches and
 * links, lists the active attributes and uniforms, then finds the built-in ST_ uniforms and notes
 * which are used, so the update before drawing computes only what the shader reads. The setters
 * compare each value with the bytes last sent to that location and skip the GL call when they are
 * equal. That record knows nothing of direct glUniform calls, and the setters act on the program
 * in use, so use() must come first.
 */
#include "stage/renderer/GLProgram.h"

#include "stage/foundation/Log.h"
#include "stage/platform/FileUtils.h"
#include "stage/renderer/DirectorLink.h"
#include "stage/renderer/GLStateCache.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace stage {

const char* GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR = "ShaderPositionTextureColor";
const char* GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP = "ShaderPositionTextureColor_noMVP";
const char* GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST = "ShaderPositionTextureColorAlphaTest";
const char* GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV = "ShaderPositionTextureColorAlphaTest_NoMV";
const char* GLProgram::SHADER_NAME_POSITION_COLOR = "ShaderPositionColor";
const char* GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP = "ShaderPositionColor_noMVP";
const char* GLProgram::SHADER_NAME_POSITION_TEXTURE = "ShaderPositionTexture";
const char* GLProgram::SHADER_NAME_POSITION_TEXTURE_U_COLOR = "ShaderPositionTexture_uColor";
const char* GLProgram::SHADER_NAME_POSITION_TEXTURE_A8_COLOR = "ShaderPositionTextureA8Color";
const char* GLProgram::SHADER_NAME_POSITION_U_COLOR = "ShaderPosition_uColor";
const char* GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR = "ShaderPositionLengthTextureColor";
const char* GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL = "ShaderLabelDFNormal";
const char* GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_GLOW = "ShaderLabelDFGlow";
const char* GLProgram::SHADER_NAME_LABEL_NORMAL = "ShaderLabelNormal";
const char* GLProgram::SHADER_NAME_LABEL_OUTLINE = "ShaderLabelOutline";
const char* GLProgram::SHADER_3D_POSITION = "Shader3DPosition";
const char* GLProgram::SHADER_3D_POSITION_TEXTURE = "Shader3DPositionTexture";
const char* GLProgram::SHADER_3D_SKINPOSITION_TEXTURE = "Shader3DSkinPositionTexture";

// These names must match kBuiltinDeclarations letter for letter, or updateUniforms() finds no
// location and the uniform is never set.
const char* GLProgram::UNIFORM_NAME_P_MATRIX = "ST_PMatrix";
const char* GLProgram::UNIFORM_NAME_MV_MATRIX = "ST_MVMatrix";
const char* GLProgram::UNIFORM_NAME_MVP_MATRIX = "ST_MVPMatrix";
const char* GLProgram::UNIFORM_NAME_TIME = "ST_Time";
const char* GLProgram::UNIFORM_NAME_SIN_TIME = "ST_SinTime";
const char* GLProgram::UNIFORM_NAME_COS_TIME = "ST_CosTime";
const char* GLProgram::UNIFORM_NAME_RANDOM01 = "ST_Random01";
const char* GLProgram::UNIFORM_NAME_SAMPLER0 = "ST_Texture0";
const char* GLProgram::UNIFORM_NAME_SAMPLER1 = "ST_Texture1";
const char* GLProgram::UNIFORM_NAME_SAMPLER2 = "ST_Texture2";
const char* GLProgram::UNIFORM_NAME_SAMPLER3 = "ST_Texture3";
// Not declared in front of the sources and not among the built-ins updateUniforms() looks up.
// parseUniforms() skips it too because of its prefix, so its location has to come from
// getUniformLocation().
const char* GLProgram::UNIFORM_NAME_ALPHA_TEST_VALUE = "ST_alpha_value";

const char* GLProgram::ATTRIBUTE_NAME_POSITION = "a_position";
const char* GLProgram::ATTRIBUTE_NAME_COLOR = "a_color";
const char* GLProgram::ATTRIBUTE_NAME_TEX_COORD = "a_texCoord";
const char* GLProgram::ATTRIBUTE_NAME_NORMAL = "a_normal";
// bindPredefinedVertexAttribs() gives the two blend attributes no fixed index, so the linker
// chooses one unless bindAttribLocation() is called before link().
const char* GLProgram::ATTRIBUTE_NAME_BLEND_WEIGHT = "a_blendWeight";
const char* GLProgram::ATTRIBUTE_NAME_BLEND_INDEX = "a_blendIndex";

namespace {

// Declarations every stage sees in front of its own source.
const char* const kBuiltinDeclarations =
    "uniform mat4 ST_PMatrix;\n"
    "uniform mat4 ST_MVMatrix;\n"
    "uniform mat4 ST_MVPMatrix;\n"
    "uniform vec4 ST_Time;\n"
    "uniform vec4 ST_SinTime;\n"
    "uniform vec4 ST_CosTime;\n"
    "uniform vec4 ST_Random01;\n"
    "uniform sampler2D ST_Texture0;\n"
    "uniform sampler2D ST_Texture1;\n"
    "uniform sampler2D ST_Texture2;\n"
    "uniform sampler2D ST_Texture3;\n"
    "//ST INCLUDES END\n\n";

}  // namespace

GLProgram::GLProgram() {
    // GL uses -1 for a uniform that does not exist, while 0 is a real location.
    for (GLint& location : _builtInUniforms) location = -1;
}

// The shader ids are nonzero here only if link() did not get to release them, for example after a
// compile error. After reset() all ids are 0 and nothing is deleted.
GLProgram::~GLProgram() {
    if (_vertShader != 0) glDeleteShader(_vertShader);
    if (_fragShader != 0) glDeleteShader(_fragShader);
    _vertShader = _fragShader = 0;
    if (_program != 0) GL::deleteProgram(_program);
}

namespace {

// A new program initialised by init, linked, its uniforms looked up and autoreleased;
// null when any step fails.
template <class Init>
GLProgram* createLinked(Init init) {
    auto* program = new (std::nothrow) GLProgram();
    if (program != nullptr && init(program) && program->link()) {
        // Uniform locations exist only once the program is linked, so this cannot move before
        // link().
        program->updateUniforms();
        program->autorelease();
        return program;
    }
    // The program is not yet autoreleased here, so a plain delete is right, and the destructor
    // frees whatever GL objects the failed step left behind. Deleting null, after a failed
    // allocation, does nothing.
    delete program;
    return nullptr;
}

}  // namespace

GLProgram* GLProgram::createWithByteArrays(const GLchar* vShaderByteArray, const GLchar* fShaderByteArray) {
    return createLinked([&](GLProgram* p) { return p->initWithByteArrays(vShaderByteArray, fShaderByteArray); });
}

GLProgram* GLProgram::createWithFilenames(const std::string& vShaderFilename, const std::string& fShaderFilename) {
    return createLinked([&](GLProgram* p) { return p->initWithFilenames(vShaderFilename, fShaderFilename); });
}

bool GLProgram::initWithFilenames(const std::string& vShaderFilename, const std::string& fShaderFilename) {
    FileUtils* files = FileUtils::getInstance();
    const std::string vertexSource = files->getStringFromFile(files->fullPathForFilename(vShaderFilename));
    const std::string fragmentSource = files->getStringFromFile(files->fullPathForFilename(fShaderFilename));
    // A file that cannot be read gives no text, which would compile as an empty shader.
    if (vertexSource.empty() || fragmentSource.empty()) return false;
    return initWithByteArrays(vertexSource.c_str(), fragmentSource.c_str());
}

// A null source skips its stage, though an ES 2.0 link needs both stages to succeed. On failure
// the ids stay in the members, so the shader logs can still be read and the destructor can free
// the objects.
bool GLProgram::initWithByteArrays(const GLchar* vShaderByteArray, const GLchar* fShaderByteArray) {
    _program = glCreateProgram();

    _vertShader = _fragShader = 0;
    if (vShaderByteArray != nullptr && !compileShader(&_vertShader, GL_VERTEX_SHADER, vShaderByteArray))
        return false;
    if (fShaderByteArray != nullptr && !compileShader(&_fragShader, GL_FRAGMENT_SHADER, fShaderByteArray))
        return false;

    if (_vertShader != 0) glAttachShader(_program, _vertShader);
    if (_fragShader != 0) glAttachShader(_program, _fragShader);

    // Remembered values belong to the former program object; kept, they would make the setters
    // skip writes the new one needs.
    _uniformValues.clear();
    return true;
}

bool GLProgram::compileShader(GLuint* shader, GLenum type, const GLchar* source) {
    if (source == nullptr) return false;
    // GL joins the three strings into one source. The precision line comes first because ES
    // fragment shaders have no default precision for floats. Since text precedes the caller's
    // source, that source cannot carry a #version line. Built-ins that are declared but unread do
    // not become active, so updateUniforms() gets -1 for them.
    const GLchar* sources[] = {
        type == GL_VERTEX_SHADER ? "precision highp float;\n" : "precision mediump float;\n",
        kBuiltinDeclarations,
        source,
    };
    *shader = glCreateShader(type);
    // Null lengths tell GL that each string ends with a zero byte.
    glShaderSource(*shader, 3, sources, nullptr);
    glCompileShader(*shader);
    GLint status = GL_FALSE;
    glGetShaderiv(*shader, GL_COMPILE_STATUS, &status);
    return status == GL_TRUE;
}

// Bindings take effect at the next link, so link() calls this first. Fixed indexes let drawing
// code set up its vertex arrays without asking each program for locations. Naming an attribute the
// shader lacks is no error.
void GLProgram::bindPredefinedVertexAttribs() {
    static const struct {
        const char* name;
        GLuint index;
    } kAttributes[] = {
        {ATTRIBUTE_NAME_POSITION, VERTEX_ATTRIB_POSITION},
        {ATTRIBUTE_NAME_COLOR, VERTEX_ATTRIB_COLOR},
        {ATTRIBUTE_NAME_TEX_COORD, VERTEX_ATTRIB_TEX_COORD},
        {ATTRIBUTE_NAME_NORMAL, VERTEX_ATTRIB_NORMAL},
    };
    for (const auto& attribute : kAttributes) glBindAttribLocation(_program, attribute.index, attribute.name);
}

bool GLProgram::link() {
    if (_program == 0) return false;
    bindPredefinedVertexAttribs();
    glLinkProgram(_program);

    GLint status = GL_FALSE;
    glGetProgramiv(_program, GL_LINK_STATUS, &status);

    parseVertexAttribs();
    parseUniforms();

    // The linked program keeps its executable, so the shaders are no longer needed. GL only marks
    // an attached shader for deletion and frees it once it is detached, at the latest with the
    // program. From here on the shader logs come back empty.
    if (_vertShader != 0) glDeleteShader(_vertShader);
    if (_fragShader != 0) glDeleteShader(_fragShader);
    _vertShader = _fragShader = 0;

    // The link log belongs to the program, not the shaders, so it can still be read here. The id
    // is kept for the destructor to delete.
    if (status != GL_TRUE) {
        log("GLProgram: failed to link program %u: %s", _program, logForOpenGLObject(_program, false).c_str());
        return false;
    }
    return true;
}

void GLProgram::parseVertexAttribs() {
    _vertexAttribs.clear();
    GLint activeAttributes = 0;
    glGetProgramiv(_program, GL_ACTIVE_ATTRIBUTES, &activeAttributes);
    if (activeAttributes <= 0) return;
    GLint length = 0;
    glGetProgramiv(_program, GL_ACTIVE_ATTRIBUTE_MAX_LENGTH, &length);
    if (length <= 0) return;
    // The reported length already counts the ending zero; the extra byte leaves room for the one
    // written after each query.
    std::vector<GLchar> name(static_cast<size_t>(length) + 1);
    for (GLint i = 0; i < activeAttributes; ++i) {
        VertexAttrib attribute{};
        glGetActiveAttrib(_program, static_cast<GLuint>(i), length, nullptr, &attribute.size, &attribute.type,
                          name.data());
        name[static_cast<size_t>(length)] = '\0';
        attribute.name = name.data();
        // The loop index only numbers the active attributes; the location used for vertex arrays
        // is a different number and has to be asked for by name.
        attribute.index = static_cast<GLuint>(glGetAttribLocation(_program, name.data()));
        _vertexAttribs[attribute.name] = attribute;
    }
}

void GLProgram::parseUniforms() {
    _userUniforms.clear();
    GLint activeUniforms = 0;
    glGetProgramiv(_program, GL_ACTIVE_UNIFORMS, &activeUniforms);
    GLint length = 0;
    glGetProgramiv(_program, GL_ACTIVE_UNIFORM_MAX_LENGTH, &length);
    if (activeUniforms <= 0 || length <= 0) return;
    std::vector<GLchar> name(static_cast<size_t>(length) + 1);
    for (GLint i = 0; i < activeUniforms; ++i) {
        Uniform uniform{};
        glGetActiveUniform(_program, static_cast<GLuint>(i), length, nullptr, &uniform.size, &uniform.type,
                           name.data());
        name[static_cast<size_t>(length)] = '\0';
        // The built-ins are handled by updateUniforms(), so getUniform() returns null for their
        // names.
        if (std::strncmp(name.data(), "ST_", 3) == 0) continue;
        // GL reports an array uniform as "name[0]".
        if (uniform.size > 1 && length > 3) {
            // Cuts "u_offsets[0]" to "u_offsets", so callers find an array by its plain name. GL
            // gives the location of element 0 for either form.
            if (char* bracket = std::strrchr(name.data(), '[')) *bracket = '\0';
        }
        uniform.name = name.data();
        uniform.location = glGetUniformLocation(_program, name.data());
        _userUniforms[uniform.name] = uniform;
    }
}

void GLProgram::updateUniforms() {
    // The same index serves this table and _builtInUniforms, so the order must follow the UNIFORM_
    // constants.
    static const char* const kNames[UNIFORM_MAX] = {
        UNIFORM_NAME_P_MATRIX, UNIFORM_NAME_MV_MATRIX, UNIFORM_NAME_MVP_MATRIX, UNIFORM_NAME_TIME,
        UNIFORM_NAME_SIN_TIME, UNIFORM_NAME_COS_TIME, UNIFORM_NAME_RANDOM01,  UNIFORM_NAME_SAMPLER0,
        UNIFORM_NAME_SAMPLER1, UNIFORM_NAME_SAMPLER2, UNIFORM_NAME_SAMPLER3,
    };
    for (int i = 0; i < UNIFORM_MAX; ++i) _builtInUniforms[i] = glGetUniformLocation(_program, kNames[i]);

    // Lets setUniformsForBuiltins() skip work for uniforms that are missing. One flag covers the
    // three time uniforms because they come from the same clock value.
    _flags.usesP = _builtInUniforms[UNIFORM_P_MATRIX] != -1;
    _flags.usesMV = _builtInUniforms[UNIFORM_MV_MATRIX] != -1;
    _flags.usesMVP = _builtInUniforms[UNIFORM_MVP_MATRIX] != -1;
    _flags.usesTime = _builtInUniforms[UNIFORM_TIME] != -1 || _builtInUniforms[UNIFORM_SIN_TIME] != -1 ||
                      _builtInUniforms[UNIFORM_COS_TIME] != -1;
    _flags.usesRandom = _builtInUniforms[UNIFORM_RANDOM01] != -1;

    // The sampler writes below go to the program in use, so this one is made current and stays so
    // afterwards.
    use();
    for (int unit = 0; unit < 4; ++unit) {
        // Sampler n reads texture unit n, so a texture bound to unit 2 shows up as ST_Texture2.
        // This relies on the four sampler constants being consecutive.
        const GLint location = _builtInUniforms[UNIFORM_SAMPLER0 + unit];
        if (location != -1) setUniformLocationWith1i(location, unit);
    }
}

void GLProgram::use() {
    GL::useProgram(_program);
}

// The pointer leads into the map, which link() clears and refills, so do not keep it across
// another link.
Uniform* GLProgram::getUniform(const std::string& name) {
    auto it = _userUniforms.find(name);
    return it != _userUniforms.end() ? &it->second : nullptr;
}

VertexAttrib* GLProgram::getVertexAttrib(const std::string& name) {
    auto it = _vertexAttribs.find(name);
    return it != _vertexAttribs.end() ? &it->second : nullptr;
}

// Asks GL on each call, so unlike getUniform() it also finds the built-ins; -1 means the name is
// not active.
GLint GLProgram::getUniformLocation(const std::string& name) const {
    return glGetUniformLocation(_program, name.c_str());
}

GLint GLProgram::getAttribLocation(const std::string& name) const {
    return glGetAttribLocation(_program, name.c_str());
}

void GLProgram::bindAttribLocation(const std::string& name, GLuint index) {
    // Has no effect on a program already linked until it is linked again.
    glBindAttribLocation(_program, index, name.c_str());
}

std::string GLProgram::logForOpenGLObject(GLuint object, bool isShader) const {
    GLint length = 0;
    if (isShader)
        glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    else
        glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    if (length < 1) return std::string();
    // Zero-filled with one spare byte, so the text is terminated whatever GL writes.
    std::vector<GLchar> text(static_cast<size_t>(length) + 1, '\0');
    if (isShader)
        glGetShaderInfoLog(object, length, nullptr, text.data());
    else
        glGetProgramInfoLog(object, length, nullptr, text.data());
    return std::string(text.data());
}

// Has text only between compiling and linking, since link() sets the shader id to 0.
std::string GLProgram::getVertexShaderLog() const {
    return _vertShader != 0 ? logForOpenGLObject(_vertShader, true) : std::string();
}

std::string GLProgram::getFragmentShaderLog() const {
    return _fragShader != 0 ? logForOpenGLObject(_fragShader, true) : std::string();
}

// Tells a setter whether to call GL, and records the new bytes if so. Writing 5 to a fresh
// location returns true, 5 again false, then 6 true. A different byte count also counts as a
// change, and a negative location returns false, so a missing uniform is silently skipped. The
// bytes are recorded before GL is called: with another program in use, the value would be noted
// here but never reach this one.
bool GLProgram::updateUniformLocation(GLint location, const void* data, size_t bytes) {
    if (location < 0) return false;
    const auto* begin = static_cast<const unsigned char*>(data);
    auto it = _uniformValues.find(location);
    if (it == _uniformValues.end()) {
        _uniformValues.emplace(location, std::vector<unsigned char>(begin, begin + bytes));
        return true;
    }
    std::vector<unsigned char>& stored = it->second;
    if (stored.size() == bytes && std::memcmp(stored.data(), data, bytes) == 0) return false;
    stored.assign(begin, begin + bytes);
    return true;
}

void GLProgram::setUniformLocationWith1i(GLint location, GLint value) {
    if (updateUniformLocation(location, &value, sizeof(value))) glUniform1i(location, value);
}

// The count is in vectors, not ints: 3 vectors are 6 ints, 24 bytes, and ints must point to at
// least that many.
void GLProgram::setUniformLocationWith2iv(GLint location, const GLint* ints, unsigned int numberOfArrays) {
    if (updateUniformLocation(location, ints, sizeof(GLint) * 2 * numberOfArrays))
        glUniform2iv(location, static_cast<GLsizei>(numberOfArrays), ints);
}

void GLProgram::setUniformLocationWith3iv(GLint location, const GLint* ints, unsigned int numberOfArrays) {
    if (updateUniformLocation(location, ints, sizeof(GLint) * 3 * numberOfArrays))
        glUniform3iv(location, static_cast<GLsizei>(numberOfArrays), ints);
}

void GLProgram::setUniformLocationWith4iv(GLint location, const GLint* ints, unsigned int numberOfArrays) {
    if (updateUniformLocation(location, ints, sizeof(GLint) * 4 * numberOfArrays))
        glUniform4iv(location, static_cast<GLsizei>(numberOfArrays), ints);
}

void GLProgram::setUniformLocationWith1f(GLint location, GLfloat f1) {
    // The comparison is by bytes, so 0.0 and -0.0 count as different values and are sent again.
    if (updateUniformLocation(location, &f1, sizeof(f1))) glUniform1f(location, f1);
}

void GLProgram::setUniformLocationWith2f(GLint location, GLfloat f1, GLfloat f2) {
    // Packed into an array so that the components are compared and stored as one value.
    const GLfloat floats[2] = {f1, f2};
    if (updateUniformLocation(location, floats, sizeof(floats))) glUniform2f(location, f1, f2);
}

void GLProgram::setUniformLocationWith3f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3) {
    const GLfloat floats[3] = {f1, f2, f3};
    if (updateUniformLocation(location, floats, sizeof(floats))) glUniform3f(location, f1, f2, f3);
}

void GLProgram::setUniformLocationWith4f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3, GLfloat f4) {
    const GLfloat floats[4] = {f1, f2, f3, f4};
    if (updateUniformLocation(location, floats, sizeof(floats))) glUniform4f(location, f1, f2, f3, f4);
}

void GLProgram::setUniformLocationWith4fv(GLint location, const GLfloat* floats, unsigned int numberOfArrays) {
    if (updateUniformLocation(location, floats, sizeof(GLfloat) * 4 * numberOfArrays))
        glUniform4fv(location, static_cast<GLsizei>(numberOfArrays), floats);
}

void GLProgram::setUniformLocationWithMatrix2fv(GLint location, const GLfloat* matrixArray,
                                                unsigned int numberOfMatrices) {
    // A 2x2 matrix is 4 floats, 16 bytes.
    if (updateUniformLocation(location, matrixArray, sizeof(GLfloat) * 4 * numberOfMatrices))
        glUniformMatrix2fv(location, static_cast<GLsizei>(numberOfMatrices), GL_FALSE, matrixArray);
}

void GLProgram::setUniformLocationWithMatrix3fv(GLint location, const GLfloat* matrixArray,
                                                unsigned int numberOfMatrices) {
    // Nine floats per matrix, tightly packed with no padding after each column.
    if (updateUniformLocation(location, matrixArray, sizeof(GLfloat) * 9 * numberOfMatrices))
        glUniformMatrix3fv(location, static_cast<GLsizei>(numberOfMatrices), GL_FALSE, matrixArray);
}

void GLProgram::setUniformLocationWithMatrix4fv(GLint location, const GLfloat* matrixArray,
                                                unsigned int numberOfMatrices) {
    if (updateUniformLocation(location, matrixArray, sizeof(GLfloat) * 16 * numberOfMatrices))
        glUniformMatrix4fv(location, static_cast<GLsizei>(numberOfMatrices), GL_FALSE, matrixArray);
}

void GLProgram::setUniformsForBuiltins() {
    setUniformsForBuiltins(getDirectorLink().modelViewMatrix());
}

// Takes the model-view matrix from the caller while projection and time still come from the
// director. The program must be in use.
void GLProgram::setUniformsForBuiltins(const Mat4& modelView) {
    const DirectorLink& director = getDirectorLink();
    const Mat4 projection = director.projectionMatrix();

    if (_flags.usesP) setUniformLocationWithMatrix4fv(_builtInUniforms[UNIFORM_P_MATRIX], projection.m, 1);
    if (_flags.usesMV) setUniformLocationWithMatrix4fv(_builtInUniforms[UNIFORM_MV_MATRIX], modelView.m, 1);
    if (_flags.usesMVP) {
        // Projection stands on the left, so a vertex is moved by the model-view matrix first;
        // swapping the factors would give a different transform.
        const Mat4 modelViewProjection = projection * modelView;
        setUniformLocationWithMatrix4fv(_builtInUniforms[UNIFORM_MVP_MATRIX], modelViewProjection.m, 1);
    }
    if (_flags.usesTime) {
        // Time is counted in frames, not read from a clock: 120 frames at 1/60 s make 2 seconds,
        // so ST_Time holds 0.2, 2, 4 and 8. The product is formed in double and narrowed
        // afterwards. While the frame count and interval stay the same the values repeat, and the
        // setters skip the GL calls.
        const float time = static_cast<float>(static_cast<double>(director.totalFrames()) *
                                              director.animationInterval());
        setUniformLocationWith4f(_builtInUniforms[UNIFORM_TIME], time / 10.0f, time, time * 2, time * 4);
        setUniformLocationWith4f(_builtInUniforms[UNIFORM_SIN_TIME], std::sin(time / 8.0f), std::sin(time / 4.0f),
                                 std::sin(time / 2.0f), std::sin(time));
        setUniformLocationWith4f(_builtInUniforms[UNIFORM_COS_TIME], std::cos(time / 8.0f), std::cos(time / 4.0f),
                                 std::cos(time / 2.0f), std::cos(time));
    }
    if (_flags.usesRandom) {
        // Divides by 2 to the power 31. Where RAND_MAX is 2147483647 the results span 0 to 1, and
        // 1 itself can occur because the largest value rounds up when converted to float.
        const float scale = 1.0f / 2147483648.0f;
        setUniformLocationWith4f(_builtInUniforms[UNIFORM_RANDOM01], std::rand() * scale, std::rand() * scale,
                                 std::rand() * scale, std::rand() * scale);
    }
}

// Forgets the GL ids without deleting the objects, so any that still exist are leaked. Locations
// become 0, a real location, and the usage flags keep their old state; after building the program
// again, updateUniforms() must run before setUniformsForBuiltins(). Clearing the remembered values
// makes the first write to each location reach GL.
void GLProgram::reset() {
    _vertShader = _fragShader = 0;
    _program = 0;
    for (GLint& location : _builtInUniforms) location = 0;
    _uniformValues.clear();
}

std::string GLProgram::getDescription() const {
    char text[160];
    // snprintf cuts a longer text to the buffer size instead of writing past its end.
    std::snprintf(text, sizeof(text), "<GLProgram = %08zX | Program = %i, VertexShader = %i, FragmentShader = %i>",
                  reinterpret_cast<size_t>(this), static_cast<int>(_program), static_cast<int>(_vertShader),
                  static_cast<int>(_fragShader));
    return text;
}

}  // namespace stage
