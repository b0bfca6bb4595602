/*
 * Builds the built-in shader programs from a fixed table of key, vertex source and fragment
 * source, and keeps them in a map together with programs that callers add. A lookup that misses
 * the map finds the key's row in the table, and the row number, called type, selects both the
 * sources and a bit in the tried set. That bit makes a lookup compile a given row at most once,
 * even after a failure. The map owns one reference to each program, which the destructor gives
 * back. Pointers returned by a lookup are borrowed, so a caller that keeps one must retain it.
 */
#include "stage/renderer/GLProgramCache.h"

#include "stage/foundation/Log.h"
#include "stage/renderer/GLProgram.h"
#include "stage/renderer/Shaders.h"

#include <new>

namespace stage {

namespace {

// Null until the first getInstance and again after destroyInstance; a failed init also leaves it
// null, so the next call tries again.
GLProgramCache* s_sharedGLProgramCache = nullptr;

// Holds addresses of the string pointers rather than their values. Addresses of static objects are
// constants, so the table does not depend on the order in which the source files initialise their
// strings; the strings are read when a row is used.
struct BuiltinProgram {
    const char* const* key;
    const char* const* vertex;
    const char* const* fragment;
};

// In type order (0 to 17).
const BuiltinProgram kBuiltins[GLProgramCache::BUILTIN_PROGRAM_COUNT] = {
    {&GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR, &shaders::positionTextureColorVert,
     &shaders::positionTextureColorFrag},
    {&GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP, &shaders::positionTextureColorNoMVPVert,
     &shaders::positionTextureColorFrag},
    {&GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST, &shaders::positionTextureColorVert,
     &shaders::positionTextureColorAlphaTestFrag},
    {&GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV, &shaders::positionTextureColorNoMVPVert,
     &shaders::positionTextureColorAlphaTestFrag},
    {&GLProgram::SHADER_NAME_POSITION_COLOR, &shaders::positionColorVert, &shaders::positionColorFrag},
    {&GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP, &shaders::positionTextureColorNoMVPVert,
     &shaders::positionColorFrag},
    {&GLProgram::SHADER_NAME_POSITION_TEXTURE, &shaders::positionTextureVert, &shaders::positionTextureFrag},
    {&GLProgram::SHADER_NAME_POSITION_TEXTURE_U_COLOR, &shaders::positionTextureVert,
     &shaders::positionTextureUColorFrag},
    {&GLProgram::SHADER_NAME_POSITION_TEXTURE_A8_COLOR, &shaders::positionTextureColorVert,
     &shaders::positionTextureA8ColorFrag},
    {&GLProgram::SHADER_NAME_POSITION_U_COLOR, &shaders::positionUColorVert, &shaders::positionUColorFrag},
    {&GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR, &shaders::positionLengthTextureColorVert,
     &shaders::positionLengthTextureColorFrag},
    {&GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL, &shaders::positionTextureColorVert,
     &shaders::labelDistanceFieldNormalFrag},
    {&GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_GLOW, &shaders::positionTextureColorVert,
     &shaders::labelDistanceFieldGlowFrag},
    {&GLProgram::SHADER_NAME_LABEL_NORMAL, &shaders::positionTextureColorVert, &shaders::labelNormalFrag},
    {&GLProgram::SHADER_NAME_LABEL_OUTLINE, &shaders::positionTextureColorVert, &shaders::labelOutlineFrag},
    {&GLProgram::SHADER_3D_POSITION, &shaders::position3DVert, &shaders::position3DColorFrag},
    {&GLProgram::SHADER_3D_POSITION_TEXTURE, &shaders::position3DVert, &shaders::position3DTextureFrag},
    {&GLProgram::SHADER_3D_SKINPOSITION_TEXTURE, &shaders::skinPosition3DTextureVert,
     &shaders::position3DTextureFrag},
};

// Row of SHADER_NAME_POSITION_U_COLOR in kBuiltins, counted from 0. It must follow that row if the
// table is reordered or gets a row above it.
constexpr int kTypePositionUColor = 9;

}  // namespace

GLProgramCache* GLProgramCache::getInstance() {
    if (s_sharedGLProgramCache == nullptr) {
        s_sharedGLProgramCache = new (std::nothrow) GLProgramCache();
        if (s_sharedGLProgramCache != nullptr && !s_sharedGLProgramCache->init()) {
            delete s_sharedGLProgramCache;
            s_sharedGLProgramCache = nullptr;
        }
    }
    return s_sharedGLProgramCache;
}

// The global is cleared before the release, so it never points at a cache being destroyed. A later
// getInstance builds a new cache with no programs and no tried bits.
void GLProgramCache::destroyInstance() {
    if (s_sharedGLProgramCache != nullptr) {
        GLProgramCache* cache = s_sharedGLProgramCache;
        s_sharedGLProgramCache = nullptr;
        cache->release();
    }
}

// Valid types are 0 to 17; -1 or 18 gives null instead of reading outside the table.
const char* GLProgramCache::builtinProgramKey(int type) {
    return type >= 0 && type < BUILTIN_PROGRAM_COUNT ? *kBuiltins[type].key : nullptr;
}

GLProgramCache::GLProgramCache() = default;

GLProgramCache::~GLProgramCache() {
    for (auto& entry : _programs) entry.second->release();
    _programs.clear();
}

// Only getInstance calls this, which is why a cache made directly with the constructor does not
// build programs on lookup.
bool GLProgramCache::init() {
    _builtinsOnLookup = true;
    return true;
}

// Linear scan comparing string contents, run for each lookup that misses the map in the shared
// cache; -1 means the key is not a built-in one.
int GLProgramCache::builtinType(const std::string& key) {
    for (int type = 0; type < BUILTIN_PROGRAM_COUNT; ++type)
        if (key == *kBuiltins[type].key) return type;
    return -1;
}

// The bit is set before compiling, so a program that fails is not compiled again at each later
// lookup. The reference from new passes to the map without another retain, and on failure it is
// released here. Callers make sure that the key is absent first, since emplace would not replace
// an existing entry.
GLProgram* GLProgramCache::loadBuiltinOnce(int type) {
    if (_builtinTried[type]) return nullptr;
    _builtinTried.set(type);
    auto* program = new (std::nothrow) GLProgram();
    if (program == nullptr) return nullptr;
    if (!loadDefaultGLProgram(program, type)) {
        program->release();
        return nullptr;
    }
    _programs.emplace(*kBuiltins[type].key, program);
    return program;
}

bool GLProgramCache::loadDefaultGLProgram(GLProgram* program, int type) {
    const BuiltinProgram& builtin = kBuiltins[type];
    if (!program->initWithByteArrays(*builtin.vertex, *builtin.fragment)) {
        log("GLProgramCache: built-in program \"%s\" does not compile", *builtin.key);
        return false;
    }
    // An attribute binding counts only at the next link, so this has to stand between
    // initWithByteArrays and link. It puts aVertex at index 0, the position slot.
    if (type == kTypePositionUColor) program->bindAttribLocation("aVertex", GLProgram::VERTEX_ATTRIB_POSITION);
    if (!program->link()) return false;
    // Needs the linked program, because uniform locations exist only after a successful link.
    program->updateUniforms();
    return true;
}

void GLProgramCache::loadDefaultGLPrograms() {
    for (int type = 0; type < BUILTIN_PROGRAM_COUNT; ++type) {
        if (_programs.count(*kBuiltins[type].key) != 0) continue;
        // Clearing the bit gives a program that failed earlier, or whose key was emptied with a
        // null program, another attempt; without it loadBuiltinOnce would return at once.
        _builtinTried.reset(type);
        loadBuiltinOnce(type);
    }
}

void GLProgramCache::reloadDefaultGLPrograms() {
    for (int type = 0; type < BUILTIN_PROGRAM_COUNT; ++type) {
        auto it = _programs.find(*kBuiltins[type].key);
        if (it == _programs.end()) continue;
        // The old GL names died with the lost context, so they are forgotten, not deleted. The
        // GLProgram object stays the same, which keeps pointers held elsewhere valid across the
        // rebuild.
        it->second->reset();
        loadDefaultGLProgram(it->second, type);
    }
}

GLProgram* GLProgramCache::getGLProgram(const std::string& key) {
    auto it = _programs.find(key);
    if (it != _programs.end()) return it->second;
    // Without lookup building, a key that is not stored gives null even if it is a built-in one.
    if (!_builtinsOnLookup) return nullptr;
    const int type = builtinType(key);
    return type >= 0 ? loadBuiltinOnce(type) : nullptr;
}

void GLProgramCache::addGLProgram(GLProgram* program, const std::string& key) {
    // Set even when program is null, so that removing a built-in program sticks: the next
    // getGLProgram finds no entry, sees the bit and returns null.
    if (const int type = builtinType(key); type >= 0) _builtinTried.set(type);
    auto it = _programs.find(key);
    if (it != _programs.end()) {
        // The map already holds its one reference; retaining again would leave a count that the
        // destructor never gives back.
        if (it->second == program) return;
        GLProgram* previous = it->second;
        if (program != nullptr) {
            program->retain();
            it->second = program;
        } else {
            _programs.erase(it);
        }
        // Released last, when the map no longer refers to it, since this may destroy the program.
        previous->release();
        return;
    }
    if (program == nullptr) return;
    program->retain();
    _programs.emplace(key, program);
}

}  // namespace stage
