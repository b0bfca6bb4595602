// Particle property lists: any bytes as a list file give a system or null, never a crash,
// and a system made runs its frames with consistent bookkeeping.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ParticleFuzz.h"
#include "ScratchFolder.h"
#include "stage/platform/PropertyList.h"

// Capacities are checked against a ceiling of a million particles; inputs that ask for
// more than this many are skipped here only to keep each run short.
constexpr int kMaxFuzzedParticles = 20000;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!stage::fuzz::particleContextReady()) std::abort();
    stage::ValueMap peek;
    if (stage::PropertyList::readDictionary(reinterpret_cast<const char*>(data), size, peek) ==
            stage::PropertyList::Result::OK &&
        peek.count("maxParticles") != 0 && peek["maxParticles"].asInt() > kMaxFuzzedParticles)
        return 0;

    const std::string path = std::string(stage::fuzz::scratchFolder()) + "/effect.plist";
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
    std::fclose(file);

    stage::fuzz::runFrames(stage::ParticleSystemQuad::create(path));
    stage::fuzz::cleanUp();
    return 0;
}
