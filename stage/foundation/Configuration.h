#pragma once

#include "stage/foundation/Ref.h"
#include "stage/foundation/Value.h"

#include <functional>
#include <string>

namespace stage {

// What gatherGPUInfo learns from the GL driver. Strings are the driver's own (not
// copied; null when the driver gives none).
struct GLDriverFacts {
    const char* vendor = nullptr;      // GL_VENDOR
    const char* renderer = nullptr;    // GL_RENDERER
    const char* version = nullptr;     // GL_VERSION
    const char* extensions = nullptr;  // GL_EXTENSIONS
    int maxTextureSize = 0;            // GL_MAX_TEXTURE_SIZE
    int maxTextureUnits = 0;           // GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS
    int maxSamples = 0;                // GL_MAX_SAMPLES
};

// Asks the current GL context for its facts. The renderer installs it: this library
// does not link GL.
using GLDriverQuery = std::function<GLDriverFacts()>;

// The single store of build facts and of what the GL driver offers, plus settings read
// as Values with a caller-supplied default. Main thread only.
class Configuration : public Ref {
public:
    // Created (and initialised) on first use.
    static Configuration* getInstance();
    static void destroyInstance();

    // Installs the driver query that gatherGPUInfo reads through (an empty one removes it).
    static void setGLDriverQuery(GLDriverQuery query);

    ~Configuration() override;

    // Stores the build keys. Returns true.
    bool init();

    // Reads the driver's facts through the installed query; needs the GL context current.
    // Without a query it logs and leaves everything as it was.
    void gatherGPUInfo();

    // Plain substring search in the extension text; false before gatherGPUInfo.
    bool checkForGLExtension(const std::string& name) const;

    int getMaxTextureSize() const { return _maxTextureSize; }
    bool supportsNPOT() const { return _supportsNPOT; }
    bool supportsPVRTC() const { return _supportsPVRTC; }
    // ETC1 data is always decoded in software here, whatever the driver lists.
    bool supportsETC() const { return false; }
    bool supportsS3TC() const { return _supportsS3TC; }
    bool supportsATITC() const { return _supportsATITC; }
    bool supportsBGRA8888() const { return _supportsBGRA8888; }
    bool supportsShareableVAO() const { return _supportsShareableVAO; }

    // The stored value for key, or defaultValue itself (the reference passed in: with a
    // temporary default, use the result within the same expression).
    const Value& getValue(const std::string& key, const Value& defaultValue = Value::Null) const;
    // Stores `value` under `key`, replacing what was there. The director reads its keys
    // when it is created.
    void setValue(const std::string& key, const Value& value);

    // Every setting as the Value description text of the settings map.
    std::string getInfo() const;

private:
    Configuration() = default;

    int _maxTextureSize = 0;
    bool _supportsPVRTC = false;
    bool _supportsETC1 = false;
    bool _supportsS3TC = false;
    bool _supportsATITC = false;
    bool _supportsNPOT = false;
    bool _supportsBGRA8888 = false;
    bool _supportsDiscardFramebuffer = false;
    bool _supportsShareableVAO = false;
    int _maxSamplesAllowed = 0;
    int _maxTextureUnits = 0;
    const char* _glExtensions = nullptr;
    ValueMap _valueDict;
};

}  // namespace stage
