// Feeds the input to the audio decoders as a file under each name a game may give it
// (plain PCM for "wav" and no extension, the converting decoder for the rest), and checks
// what comes back: nothing, or PCM whose size, format and rate make sense.
#include "ScratchFolder.h"
#include "stage/audio/linux/CDAudioData.h"
#include "stage/foundation/Log.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        stage::setLogMuted(true);
        // A lower cap keeps each input quick; the checks are the same.
        sound::CDSetDecodedByteLimit(int64_t(16) * 1024 * 1024);
        return true;
    }();
    (void)quiet;
    const std::string base = std::string(stage::fuzz::scratchFolder()) + "/input";
    for (const char* extension : {".wav", "", ".WAV", ".ogg", ".mp3", ".flac", ".caf", ".aiff"}) {
        const std::string path = base + extension;
        if (FILE* file = std::fopen(path.c_str(), "wb")) {
            std::fwrite(data, 1, size, file);
            std::fclose(file);
        }
        ALsizei bytes = 0;
        ALenum format = 0;
        ALsizei rate = 0;
        void* pcm = sound::CDGetOpenALAudioData(path.c_str(), &bytes, &format, &rate);
        std::remove(path.c_str());
        if (!pcm) continue;
        const bool knownFormat = format == AL_FORMAT_MONO8 || format == AL_FORMAT_MONO16 ||
                                 format == AL_FORMAT_STEREO8 || format == AL_FORMAT_STEREO16;
        if (!knownFormat || bytes <= 0 || int64_t(bytes) > sound::CDDecodedByteLimit() || rate <= 0) std::abort();
        // Every byte handed out is readable.
        volatile uint8_t sum = 0;
        for (ALsizei i = 0; i < bytes; ++i) sum = uint8_t(sum + static_cast<const uint8_t*>(pcm)[i]);
        std::free(pcm);
    }
    return 0;
}
