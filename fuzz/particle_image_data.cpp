// Embedded particle images: any bytes as the "textureImageData" string of an otherwise
// valid list give a textured system or null, with every buffer freed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ParticleFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!stage::fuzz::particleContextReady()) std::abort();
    stage::ValueMap list;
    list["maxParticles"] = stage::Value(4);
    list["particleLifespan"] = stage::Value(1.0);
    list["emitterType"] = stage::Value(0);
    list["textureFileName"] = stage::Value("embedded.png");
    list["textureImageData"] = stage::Value(std::string(reinterpret_cast<const char*>(data), size));

    stage::ParticleSystemQuad* system = stage::ParticleSystemQuad::create(list);
    // A system made from non-empty data carries the embedded image.
    if (system != nullptr && size > 0 && system->getTexture() == nullptr) std::abort();
    stage::fuzz::runFrames(system);
    stage::fuzz::cleanUp();
    return 0;
}
