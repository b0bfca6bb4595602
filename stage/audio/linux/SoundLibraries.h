#pragma once

// The sound libraries (OpenAL for playback, libsndfile for decoding), opened when the
// audio code first calls them rather than loaded with the program: a game that makes no
// sound before its first frame does not pay at start for them, or for the codec and
// sound-server libraries they bring. The audio code calls them through `library::`,
// functions with the libraries' own names and signatures. A library that cannot be
// opened is logged once; its functions then do nothing and return zero (no device opens,
// no file decodes).
#ifndef AL_ALEXT_PROTOTYPES
#define AL_ALEXT_PROTOTYPES
#endif
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <sndfile.h>

#include "stage/platform/linux/LibrarySymbol.h"

#define STAGE_OPENAL_FUNCTIONS(X)                                                                              \
    X(alBufferData) X(alDeleteBuffers) X(alDeleteSources) X(alGenBuffers) X(alGenSources) X(alGetError)       \
    X(alGetListenerf) X(alGetSource3f) X(alGetSourcef) X(alGetSourcei) X(alListenerf) X(alSource3f)           \
    X(alSourcePause) X(alSourcePlay) X(alSourceQueueBuffers) X(alSourceRewind) X(alSourceStop)                \
    X(alSourceUnqueueBuffers) X(alSourcef) X(alSourcei) X(alcCloseDevice) X(alcCreateContext)                 \
    X(alcDestroyContext) X(alcGetCurrentContext) X(alcGetThreadContext) X(alcLoopbackOpenDeviceSOFT)          \
    X(alcMakeContextCurrent) X(alcOpenDevice) X(alcRenderSamplesSOFT) X(alcSetThreadContext)

#define STAGE_SNDFILE_FUNCTIONS(X) \
    X(sf_close) X(sf_command) X(sf_error) X(sf_open) X(sf_readf_short) X(sf_seek) X(sf_strerror)

namespace sound::library {

struct Api {
    STAGE_OPENAL_FUNCTIONS(STAGE_LIBRARY_SLOT)
    STAGE_SNDFILE_FUNCTIONS(STAGE_LIBRARY_SLOT)
};

// Opens both libraries at the first call, from whichever thread makes it; the functions
// of a library that is missing (or lacks one of them) stay null.
const Api& api();

STAGE_OPENAL_FUNCTIONS(STAGE_LIBRARY_FORWARD)
STAGE_SNDFILE_FUNCTIONS(STAGE_LIBRARY_FORWARD)

}  // namespace sound::library
