#pragma once
// Decoders from an audio file to PCM that OpenAL takes. Each returns a malloc'd block the
// caller frees (null with a log line when the file gives no data) and fills the size in
// bytes, the OpenAL format and the rate in hertz.
#include <AL/al.h>

#include <cstdint>

namespace sound {

// By extension: "wav" in any case, or none, reads plain PCM unconverted; any other
// extension converts through the general decoder.
void* CDGetOpenALAudioData(const char* path, ALsizei* size, ALenum* format, ALsizei* rate);
// Little-endian linear PCM of 1 or 2 channels and 8 or 16 bits (8-bit stays unsigned).
void* CDloadWaveAudioData(const char* path, ALsizei* size, ALenum* format, ALsizei* rate);
// Any format the general decoder reads, as signed 16-bit native PCM at the file's rate
// and channel count (at most 2).
void* CDloadCafAudioData(const char* path, ALsizei* size, ALenum* format, ALsizei* rate);

// Decoded PCM above this many bytes is refused (256 MiB unless changed; tests lower it).
int64_t CDDecodedByteLimit();
void CDSetDecodedByteLimit(int64_t bytes);

}  // namespace sound
