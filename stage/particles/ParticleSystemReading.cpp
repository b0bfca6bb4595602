// How a particle system reads its properties from a property list.
#include "stage/foundation/Base64.h"
#include "stage/foundation/Log.h"
#include "stage/foundation/ZipUtils.h"
#include "stage/particles/ParticleSystem.h"
#include "stage/platform/FileUtils.h"
#include "stage/platform/Image.h"
#include "stage/platform/PropertyList.h"
#include "stage/renderer/RendererServices.h"
#include "stage/renderer/Texture2D.h"
#include "stage/renderer/TextureCache.h"

#include <climits>
#include <cstdlib>
#include <new>

namespace stage {

namespace {

// A missing key gives one shared empty value, so reading never inserts into the dictionary. The
// reference points into the map when the key exists and is good only while that entry stays.
const Value& valueOf(const ValueMap& dictionary, const char* key) {
    static const Value kNone;
    auto it = dictionary.find(key);
    return it != dictionary.end() ? it->second : kNone;
}

float floatOf(const ValueMap& dictionary, const char* key) {
    return valueOf(dictionary, key).asFloat();
}

int intOf(const ValueMap& dictionary, const char* key) {
    return valueOf(dictionary, key).asInt();
}

// A real number truncated to an unsigned int; what no unsigned int can hold reads as 0.
uint32_t truncateToUnsigned(float x) {
    // The test is negated so that NaN, which fails both comparisons, also ends as 0. Both bounds
    // are exclusive.
    if (!(x > -2147483648.0f && x < 4294967296.0f)) return 0;
    // Converting a negative float straight to unsigned is undefined in C++, so it passes through a
    // signed int: -1.0 becomes 4294967295, while -0.5 truncates to 0.
    return x < 0 ? static_cast<uint32_t>(static_cast<int32_t>(x)) : static_cast<uint32_t>(x);
}

// Whether the file parses as a property list with a dictionary at its root: an empty
// dictionary is a valid (empty) effect, an unreadable file is not.
bool isDictionaryFile(const std::string& fullPath) {
    if (fullPath.empty()) return false;
    Data data = FileUtils::getInstance()->getDataFromFile(fullPath);
    if (data.isNull()) return false;
    ValueMap ignored;
    // The parsed entries are thrown away; only the result code matters here.
    return PropertyList::readDictionary(reinterpret_cast<const char*>(data.getBytes()),
                                        static_cast<size_t>(data.getSize()), ignored) == PropertyList::Result::OK;
}

// The texture name resolved against the list's folder.
std::string resolveTextureName(std::string name, const std::string& dirname) {
    // The list's folder replaces any folder in the name instead of being put in front of it:
    // "images/fire.png" with dirname "effects/" becomes "effects/fire.png". An empty dirname
    // leaves the name as it is.
    const size_t slash = name.rfind('/');
    if (slash != std::string::npos) {
        const std::string ownDirectory = name.substr(0, slash + 1);
        if (!dirname.empty() && dirname != ownDirectory) name = dirname + name.substr(slash + 1);
    } else if (!dirname.empty() && !name.empty()) {
        // A bare "fire.png" becomes "effects/fire.png". An empty name stays empty, which lets
        // loadTextureFromDictionary go on to the embedded data.
        name = dirname + name;
    }
    return name;
}

// Base64 text of a zlib or gzip image file -> a texture cached under `key`; null (with a
// log line and every buffer freed) when any step fails.
Texture2D* textureFromEmbeddedData(const std::string& text, const std::string& key) {
    // The decoder takes its length as an unsigned int, so a longer text would be cut short by the
    // cast below.
    if (text.size() > UINT_MAX) {
        log("ParticleSystem: embedded image data is too long");
        return nullptr;
    }
    unsigned char* decoded = nullptr;
    const int decodedLength = base64Decode(reinterpret_cast<const unsigned char*>(text.data()),
                                           static_cast<unsigned>(text.size()), &decoded);
    // A buffer may come back even with a useless length, so it is freed on this path too; freeing
    // null does nothing.
    if (decoded == nullptr || decodedLength <= 0) {
        std::free(decoded);
        log("ParticleSystem: embedded image data is not Base64");
        return nullptr;
    }
    unsigned char* inflated = nullptr;
    // The limit bounds the output, since a short compressed text can inflate to a very large
    // buffer.
    const ssize_t inflatedLength = ZipUtils::inflateMemoryWithLimit(decoded, decodedLength, &inflated,
                                                                    ParticleSystem::MAX_EMBEDDED_IMAGE_BYTES);
    std::free(decoded);
    if (inflated == nullptr || inflatedLength <= 0) {
        std::free(inflated);
        log("ParticleSystem: embedded image data does not inflate (or passes %ld bytes)",
            static_cast<long>(ParticleSystem::MAX_EMBEDDED_IMAGE_BYTES));
        return nullptr;
    }
    auto* image = new (std::nothrow) Image();
    // The null test comes first because the nothrow new may have failed; the inflated bytes are
    // freed either way.
    const bool decodedImage = image != nullptr && image->initWithImageData(inflated, inflatedLength);
    std::free(inflated);
    Texture2D* texture = nullptr;
    if (decodedImage) {
        TextureCache* cache = currentTextureCache();
        texture = cache != nullptr ? cache->addImage(image, key) : nullptr;
    } else {
        log("ParticleSystem: embedded image data is no image");
    }
    // Gives up the reference that came with new, whether or not the image could be decoded.
    if (image != nullptr) image->release();
    return texture;
}

}  // namespace

// Resolves and loads the list, then hands it to initWithDictionary together with the folder that
// texture names are resolved against.
bool ParticleSystem::initWithFile(const std::string& plistFile) {
    FileUtils* files = FileUtils::getInstance();
    _plistFile = files->fullPathForFilename(plistFile);
    ValueMap dictionary = files->getValueMapFromFile(_plistFile);
    // An empty map can mean an empty list or an unreadable file. The file is read a second time
    // only in that case, to tell the two apart.
    if (dictionary.empty() && !isDictionaryFile(_plistFile)) {
        log("ParticleSystem: '%s' cannot be read as a property list", plistFile.c_str());
        return false;
    }
    // The folder comes from the name as passed in, not from the resolved path:
    // "effects/fire.plist" gives "effects/", and a name without a slash gives an empty folder, so
    // texture names stay unchanged.
    const size_t slash = plistFile.rfind('/');
    const std::string dirname = slash != std::string::npos ? plistFile.substr(0, slash + 1) : std::string();
    return initWithDictionary(dictionary, dirname);
}

bool ParticleSystem::initWithDictionary(ValueMap& dictionary) {
    return initWithDictionary(dictionary, "");
}

// Fills the system from the dictionary: capacity first, then the common properties, those of one
// emitter mode and last the texture. A false return can come after many fields were already
// written, so a failed system is not left as it was before.
bool ParticleSystem::initWithDictionary(ValueMap& dictionary, const std::string& dirname) {
    const int maxParticles = intOf(dictionary, "maxParticles");
    // Comes before the other properties because the emission rate below is computed from
    // _totalParticles.
    if (!initWithTotalParticles(maxParticles)) return false;

    _configName = valueOf(dictionary, "configName").asString();
    // Lists that carry a configuration name store some numbers as integers.
    const bool integerKeys = !_configName.empty();

    _angle = floatOf(dictionary, "angle");
    _angleVar = floatOf(dictionary, "angleVariance");
    _duration = floatOf(dictionary, "duration");
    // Only the source factor depends on the configuration name; the destination factor is read as
    // an integer in both cases.
    _blendFunc.src = integerKeys ? truncateToUnsigned(floatOf(dictionary, "blendFuncSource"))
                                 : static_cast<uint32_t>(intOf(dictionary, "blendFuncSource"));
    _blendFunc.dst = static_cast<uint32_t>(intOf(dictionary, "blendFuncDestination"));

    _startColor = Color4F(floatOf(dictionary, "startColorRed"), floatOf(dictionary, "startColorGreen"),
                          floatOf(dictionary, "startColorBlue"), floatOf(dictionary, "startColorAlpha"));
    _startColorVar = Color4F(floatOf(dictionary, "startColorVarianceRed"),
                             floatOf(dictionary, "startColorVarianceGreen"),
                             floatOf(dictionary, "startColorVarianceBlue"),
                             floatOf(dictionary, "startColorVarianceAlpha"));
    _endColor = Color4F(floatOf(dictionary, "finishColorRed"), floatOf(dictionary, "finishColorGreen"),
                        floatOf(dictionary, "finishColorBlue"), floatOf(dictionary, "finishColorAlpha"));
    _endColorVar = Color4F(floatOf(dictionary, "finishColorVarianceRed"),
                           floatOf(dictionary, "finishColorVarianceGreen"),
                           floatOf(dictionary, "finishColorVarianceBlue"),
                           floatOf(dictionary, "finishColorVarianceAlpha"));

    _startSize = floatOf(dictionary, "startParticleSize");
    _startSizeVar = floatOf(dictionary, "startParticleSizeVariance");
    _endSize = floatOf(dictionary, "finishParticleSize");
    _endSizeVar = floatOf(dictionary, "finishParticleSizeVariance");

    setPosition(Vec2(floatOf(dictionary, "sourcePositionx"), floatOf(dictionary, "sourcePositiony")));
    _posVar = Vec2(floatOf(dictionary, "sourcePositionVariancex"), floatOf(dictionary, "sourcePositionVariancey"));

    _startSpin = floatOf(dictionary, "rotationStart");
    _startSpinVar = floatOf(dictionary, "rotationStartVariance");
    _endSpin = floatOf(dictionary, "rotationEnd");
    _endSpinVar = floatOf(dictionary, "rotationEndVariance");

    // Only the fields of the chosen mode are read; those of the other mode keep the values they
    // had.
    const int emitterType = intOf(dictionary, "emitterType");
    if (emitterType == 0) {
        _emitterMode = EmitterMode::GRAVITY;
        _gravity = Vec2(floatOf(dictionary, "gravityx"), floatOf(dictionary, "gravityy"));
        _speed = floatOf(dictionary, "speed");
        _speedVar = floatOf(dictionary, "speedVariance");
        _radialAccel = floatOf(dictionary, "radialAcceleration");
        _radialAccelVar = floatOf(dictionary, "radialAccelVariance");
        _tangentialAccel = floatOf(dictionary, "tangentialAcceleration");
        _tangentialAccelVar = floatOf(dictionary, "tangentialAccelVariance");
        _rotationIsDir = valueOf(dictionary, "rotationIsDir").asBool();
    } else if (emitterType == 1) {
        _emitterMode = EmitterMode::RADIUS;
        // The larger key feeds the start and the smaller one the end, so maxRadius is where a
        // particle begins and minRadius where it finishes. With a configuration name both are read
        // as integers, but their variances remain real numbers.
        _startRadius = integerKeys ? static_cast<float>(intOf(dictionary, "maxRadius")) : floatOf(dictionary, "maxRadius");
        _startRadiusVar = floatOf(dictionary, "maxRadiusVariance");
        _endRadius = integerKeys ? static_cast<float>(intOf(dictionary, "minRadius")) : floatOf(dictionary, "minRadius");
        _endRadiusVar = dictionary.count("minRadiusVariance") != 0 ? floatOf(dictionary, "minRadiusVariance") : 0.0f;
        _rotatePerSecond = integerKeys ? static_cast<float>(intOf(dictionary, "rotatePerSecond"))
                                       : floatOf(dictionary, "rotatePerSecond");
        _rotatePerSecondVar = floatOf(dictionary, "rotatePerSecondVariance");
    } else {
        log("ParticleSystem: unknown emitter type %d", emitterType);
        return false;
    }

    _life = floatOf(dictionary, "particleLifespan");
    _lifeVar = floatOf(dictionary, "particleLifespanVariance");
    // Spreads the full capacity over one mean lifetime: 150 particles living 3 seconds give 50 per
    // second.
    _emissionRate = static_cast<float>(_totalParticles) / _life;

    // A batched system draws with its batch's texture.
    if (_batchNode == nullptr) {
        if (!loadTextureFromDictionary(dictionary, dirname)) return false;
        auto flipped = dictionary.find("yCoordFlipped");
        // A list without the key counts as flipped, with the value 1.
        _yCoordFlipped = flipped != dictionary.end() ? flipped->second.asInt() : 1;
    }
    return true;
}

// Tries the named image file first and the embedded image second. Having neither is still a
// success, and the system is left without a new texture; only embedded data that is present but
// unusable makes it return false.
bool ParticleSystem::loadTextureFromDictionary(ValueMap& dictionary, const std::string& dirname) {
    _opacityModifyRGB = false;
    const std::string name = resolveTextureName(valueOf(dictionary, "textureFileName").asString(), dirname);

    if (!name.empty()) {
        FileUtils* files = FileUtils::getInstance();
        // A file that is not found is no failure yet, as embedded data may take its place, so the
        // popup is silenced for this one lookup. The previous setting is put back before the
        // result is looked at.
        const bool notify = files->isPopupNotify();
        files->setPopupNotify(false);
        Texture2D* texture = addImageToCurrentCache(name);
        files->setPopupNotify(notify);
        if (texture != nullptr) {
            setTexture(texture);
            return true;
        }
    }

    auto embedded = dictionary.find("textureImageData");
    if (embedded == dictionary.end()) return true;
    const std::string text = embedded->second.asString();
    if (text.empty()) return true;
    // The resolved file name is the cache key even though the pixels come from the list itself.
    Texture2D* texture = textureFromEmbeddedData(text, name);
    if (texture == nullptr) return false;
    setTexture(texture);
    return true;
}

}  // namespace stage
