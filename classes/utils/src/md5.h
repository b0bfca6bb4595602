#pragma once
// MD5 message digest (RFC 1321), written for this program.
#include <cstdint>

struct Md5Context {
    uint64_t length;      // message length so far, in bytes
    uint32_t state[4];    // the four state words a, b, c, d
    uint8_t buffer[64];   // the partial block not yet transformed
};

// Sets the state words to their initial values and the length to 0.
void Md5Initialise(Md5Context* context);
// Adds len bytes of data to the message.
void Md5Update(Md5Context* context, const void* data, unsigned int len);
// Pads the message, runs the last block(s) and writes the 16-byte digest.
void Md5Finalise(Md5Context* context, uint8_t digest[16]);
// Runs the block function over size bytes (a multiple of 64); returns the address after
// the last block.
const void* TransformFunction(Md5Context* context, const void* blocks, uint64_t size);
