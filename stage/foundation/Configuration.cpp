/*
 * Keeps one shared settings map, seeded with build keys when the instance is first requested and
 * extended with driver facts once gatherGPUInfo runs. The driver is reached through a query held
 * outside the instance, so it can be installed before the instance exists and survives
 * destroyInstance. Limits and feature flags go both to members and to the map, so a later setValue
 * on a gl key does not change what the typed getters return.
 */
#include "stage/foundation/Configuration.h"

#include "stage/foundation/Log.h"

#include <cstring>
#include <utility>

namespace stage {

namespace {

Configuration* s_sharedConfiguration = nullptr;

// The static is built on the first call, so a query can be installed even while globals of other
// files are still being initialised.
GLDriverQuery& driverQuery() {
    static GLDriverQuery query;
    return query;
}

}  // namespace

Configuration* Configuration::getInstance() {
    if (s_sharedConfiguration == nullptr) {
        s_sharedConfiguration = new Configuration();
        s_sharedConfiguration->init();
    }
    return s_sharedConfiguration;
}

void Configuration::destroyInstance() {
    if (s_sharedConfiguration != nullptr) {
        Configuration* configuration = s_sharedConfiguration;
        // Cleared before the release, so the shared pointer never refers to an object already
        // given up. A later getInstance builds a new instance that holds only the build keys.
        s_sharedConfiguration = nullptr;
        configuration->release();
    }
}

void Configuration::setGLDriverQuery(GLDriverQuery query) {
    driverQuery() = std::move(query);
}

Configuration::~Configuration() = default;

bool Configuration::init() {
    _valueDict["stage.version"] = "stage 3.2";
    _valueDict["stage.compiled_with_profiler"] = false;
    _valueDict["stage.compiled_with_gl_state_cache"] = true;
    _valueDict["stage.build_type"] = "RELEASE";
    return true;
}

void Configuration::gatherGPUInfo() {
    const GLDriverQuery& query = driverQuery();
    if (!query) {
        log("Configuration: no GL driver query installed, GPU facts not gathered");
        return;
    }
    const GLDriverFacts facts = query();

    _valueDict["gl.vendor"] = facts.vendor;
    _valueDict["gl.renderer"] = facts.renderer;
    _valueDict["gl.version"] = facts.version;

    // Must come before the checkForGLExtension calls below, which search this text. Only the
    // pointer is kept, so the driver's string has to outlive every later check.
    _glExtensions = facts.extensions;

    _maxTextureSize = facts.maxTextureSize;
    _valueDict["gl.max_texture_size"] = _maxTextureSize;
    _maxTextureUnits = facts.maxTextureUnits;
    _valueDict["gl.max_texture_units"] = _maxTextureUnits;
    _maxSamplesAllowed = facts.maxSamples;
    _valueDict["gl.max_samples_allowed"] = _maxSamplesAllowed;

    // The map records what the driver lists, so gl.supports_ETC1 can be true while supportsETC()
    // returns false.
    _supportsETC1 = checkForGLExtension("GL_OES_compressed_ETC1_RGB8_texture");
    _valueDict["gl.supports_ETC1"] = _supportsETC1;
    _supportsS3TC = checkForGLExtension("GL_EXT_texture_compression_s3tc");
    _valueDict["gl.supports_S3TC"] = _supportsS3TC;
    _supportsATITC = checkForGLExtension("GL_AMD_compressed_ATC_texture");
    _valueDict["gl.supports_ATITC"] = _supportsATITC;
    _supportsPVRTC = checkForGLExtension("GL_IMG_texture_compression_pvrtc");
    _valueDict["gl.supports_PVRTC"] = _supportsPVRTC;
    _supportsNPOT = true;
    _valueDict["gl.supports_NPOT"] = true;
    // A prefix of the BGRA8888 extension's name.
    _supportsBGRA8888 = checkForGLExtension("GL_IMG_texture_format_BGRA888");
    _valueDict["gl.supports_BGRA8888"] = _supportsBGRA8888;
    _supportsDiscardFramebuffer = checkForGLExtension("GL_EXT_discard_framebuffer");
    _valueDict["gl.supports_discard_framebuffer"] = _supportsDiscardFramebuffer;
    // Any vertex-array-object extension will do.
    _supportsShareableVAO = checkForGLExtension("vertex_array_object");
    _valueDict["gl.supports_vertex_array_object"] = _supportsShareableVAO;
}

bool Configuration::checkForGLExtension(const std::string& name) const {
    // The null test also covers a driver that gave no extension text.
    return _glExtensions != nullptr && std::strstr(_glExtensions, name.c_str()) != nullptr;
}

const Value& Configuration::getValue(const std::string& key, const Value& defaultValue) const {
    // find does not insert, so asking for an unknown key leaves getInfo unchanged.
    auto it = _valueDict.find(key);
    return it != _valueDict.end() ? it->second : defaultValue;
}

void Configuration::setValue(const std::string& key, const Value& value) {
    _valueDict[key] = value;
}

std::string Configuration::getInfo() const {
    return Value(_valueDict).getDescription();
}

}  // namespace stage
