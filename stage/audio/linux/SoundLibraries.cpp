#include "stage/audio/linux/SoundLibraries.h"

namespace sound::library {

namespace {

// Two libraries in one table: each is complete or absent on its own.
Api loadSoundLibraries() {
    Api found = stage::openLibraryTable<Api>(
        "libopenal.so.1", "OpenAL",
        [](void* handle, const char* library, Api& table, bool& complete) {
            STAGE_OPENAL_FUNCTIONS(STAGE_LIBRARY_TAKE_SYMBOL)
        });
    const Api decoding = stage::openLibraryTable<Api>(
        "libsndfile.so.1", "libsndfile",
        [](void* handle, const char* library, Api& table, bool& complete) {
            STAGE_SNDFILE_FUNCTIONS(STAGE_LIBRARY_TAKE_SYMBOL)
        });
#define STAGE_SNDFILE_TAKE(name) found.name = decoding.name;
    STAGE_SNDFILE_FUNCTIONS(STAGE_SNDFILE_TAKE)
#undef STAGE_SNDFILE_TAKE
    return found;
}

}  // namespace

const Api& api() {
    // Made once, by the first caller; the others wait for it.
    static const Api s_soundLibraries = loadSoundLibraries();
    return s_soundLibraries;
}

}  // namespace sound::library
