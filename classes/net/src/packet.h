#pragma once
// The game packet: an 8-byte header of two little-endian 32-bit fields, the protocol
// number (signed) then the body length (unsigned), followed by the body. The same bytes
// are used in memory and on the stream. A packet made here is one malloc'd block that the
// caller owns.
#include <cstdint>

#define PH_HEADER_LEN 8

// A new block: header then len bytes copied from data (data may be null when len is 0).
// Null when len is negative or the block cannot be allocated.
void* ph_create(const void* data, int len, int proto);
void ph_destroy(void* pack);

// Readers of any 8-byte header in memory (also one copied out of a ring before the body
// has arrived). The length is unsigned and the total is computed in 64 bits, so that no
// announced length wraps to something shorter than the header.
uint32_t ph_datalen(const void* pack);
uint64_t ph_packlen(const void* pack);
int32_t ph_proto(const void* pack);
void* ph_data(void* pack);
const void* ph_data(const void* pack);

// Writes a header at dst (8 bytes).
void ph_write_header(void* dst, int32_t proto, uint32_t len);
