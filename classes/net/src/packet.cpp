/*
 * Builds and reads the packet header through two byte-order helpers. ph_create writes the header
 * and copies the body behind it; the readers take a pointer to the header's first byte, so a
 * prefix must be skipped by the caller.
 */
#include "classes/net/src/packet.h"

#include <cstdlib>
#include <cstring>

namespace {

// Assembled byte by byte, so neither the host's byte order nor the alignment of p matters: 01 02
// 00 00 gives 513.
uint32_t readLE32(const void* p) {
    const unsigned char* b = static_cast<const unsigned char*>(p);
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

void writeLE32(void* p, uint32_t v) {
    unsigned char* b = static_cast<unsigned char*>(p);
    b[0] = static_cast<unsigned char>(v);
    b[1] = static_cast<unsigned char>(v >> 8);
    b[2] = static_cast<unsigned char>(v >> 16);
    b[3] = static_cast<unsigned char>(v >> 24);
}

}  // namespace

void ph_write_header(void* dst, int32_t proto, uint32_t len) {
    writeLE32(dst, static_cast<uint32_t>(proto));
    writeLE32(static_cast<unsigned char*>(dst) + 4, len);
}

void* ph_create(const void* data, int len, int proto) {
    if (len < 0 || (len > 0 && !data)) return nullptr;
    void* pack = std::malloc(static_cast<size_t>(len) + PH_HEADER_LEN);
    if (!pack) return nullptr;
    ph_write_header(pack, proto, static_cast<uint32_t>(len));
    if (len > 0) std::memcpy(static_cast<unsigned char*>(pack) + PH_HEADER_LEN, data, static_cast<size_t>(len));
    return pack;
}

void ph_destroy(void* pack) { std::free(pack); }

uint32_t ph_datalen(const void* pack) { return readLE32(static_cast<const unsigned char*>(pack) + 4); }

// Widened before adding: a length of 0xffffffff gives 4294967303, where 32 bits would wrap to 7.
uint64_t ph_packlen(const void* pack) { return uint64_t(ph_datalen(pack)) + PH_HEADER_LEN; }

int32_t ph_proto(const void* pack) { return static_cast<int32_t>(readLE32(pack)); }

void* ph_data(void* pack) { return static_cast<unsigned char*>(pack) + PH_HEADER_LEN; }

const void* ph_data(const void* pack) { return static_cast<const unsigned char*>(pack) + PH_HEADER_LEN; }
