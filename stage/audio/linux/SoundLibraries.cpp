#include "stage/audio/linux/SoundLibraries.h"

#include "stage/platform/linux/LibrarySymbol.h"

#include <dlfcn.h>

namespace sound::library {

namespace {

// Kept open for the life of the process, as linked libraries would be. Null (with a log
// line) when the library is missing.
void* openSoundLibrary(const char* file, const char* name) {
    void* handle = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) stage::log("%s: cannot open the library: %s", name, dlerror());
    return handle;
}

Api loadSoundLibraries() {
    Api found;
    if (void* openal = openSoundLibrary("libopenal.so.1", "OpenAL")) {
        Api candidate;
        bool complete = true;
#define STAGE_OPENAL_LOOKUP(name) STAGE_LIBRARY_LOOKUP(openal, "OpenAL", candidate, complete, name)
        STAGE_OPENAL_FUNCTIONS(STAGE_OPENAL_LOOKUP)
#undef STAGE_OPENAL_LOOKUP
        if (complete) {
#define STAGE_SOUND_LIBRARY_TAKE(name) found.name = candidate.name;
            STAGE_OPENAL_FUNCTIONS(STAGE_SOUND_LIBRARY_TAKE)
#undef STAGE_SOUND_LIBRARY_TAKE
        }
    }
    if (void* sndfile = openSoundLibrary("libsndfile.so.1", "libsndfile")) {
        Api candidate;
        bool complete = true;
#define STAGE_SNDFILE_LOOKUP(name) STAGE_LIBRARY_LOOKUP(sndfile, "libsndfile", candidate, complete, name)
        STAGE_SNDFILE_FUNCTIONS(STAGE_SNDFILE_LOOKUP)
#undef STAGE_SNDFILE_LOOKUP
        if (complete) {
#define STAGE_SOUND_LIBRARY_TAKE(name) found.name = candidate.name;
            STAGE_SNDFILE_FUNCTIONS(STAGE_SOUND_LIBRARY_TAKE)
#undef STAGE_SOUND_LIBRARY_TAKE
        }
    }
    return found;
}

}  // namespace

const Api& api() {
    // Made once, by the first caller; the others wait for it.
    static const Api s_soundLibraries = loadSoundLibraries();
    return s_soundLibraries;
}

}  // namespace sound::library
