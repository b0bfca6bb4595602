#pragma once

#include <sys/types.h>

namespace stage {

// Inflation of zlib and gzip data and of the engine's SCZ container. Every buffer handed
// out is allocated with malloc and belongs to the caller (free it with free()).
//
// SCZ layout (big-endian): signature 43 43 5A 21 (plain) or 43 43 5A 70 (enciphered
// payload), u16 compression type (0 = zlib), u16 version, u32 reserved, u32 unpacked length,
// then a zlib stream.
class ZipUtils {
public:
    // Inflates zlib or gzip data (told apart by the header) into a new buffer that starts at
    // outLengthHint bytes and doubles as needed. Returns a zlib status (0 on success) and
    // sets *outLength; on failure *out is null.
    static int inflateMemoryWithHint(const unsigned char* in, ssize_t inLength,
                                     unsigned char** out, ssize_t* outLength,
                                     ssize_t outLengthHint);
    // The same, returning the inflated length, or 0 with *out null on failure.
    static ssize_t inflateMemoryWithHint(const unsigned char* in, ssize_t inLength,
                                         unsigned char** out, ssize_t outLengthHint);
    // inflateMemoryWithHint with a 256 KiB hint.
    static ssize_t inflateMemory(const unsigned char* in, ssize_t inLength, unsigned char** out);
    // inflateMemoryWithHint that gives up (0, *out null) once the output would pass
    // maxLength bytes, for data whose inflated size has a known ceiling.
    static ssize_t inflateMemoryWithLimit(const unsigned char* in, ssize_t inLength, unsigned char** out,
                                          ssize_t maxLength, ssize_t outLengthHint = 256 * 1024);

    // Whether the buffer starts like gzip data.
    static bool isGZipBuffer(const unsigned char* buffer, ssize_t len);
    // Whether the buffer starts with an SCZ header (either signature).
    static bool isSCZBuffer(const unsigned char* buffer, ssize_t len);
    // Unpacks an SCZ buffer into a new buffer; returns the unpacked length, or -1 with *out
    // null on any failure.
    static int inflateSCZBuffer(const unsigned char* buffer, ssize_t len, unsigned char** out);

private:
    ZipUtils() = delete;

    static int inflateCapped(const unsigned char* in, ssize_t inLength, unsigned char** out,
                             ssize_t* outLength, ssize_t outLengthHint, ssize_t maxLength);
};

}  // namespace stage
