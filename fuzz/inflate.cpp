// Feeds arbitrary bytes to the zlib/gzip inflater and the SCZ unpacker.
#include "stage/foundation/ZipUtils.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using stage::ZipUtils;
    const auto len = static_cast<ssize_t>(size);

    unsigned char* out = nullptr;
    ssize_t n = ZipUtils::inflateMemoryWithHint(data, len, &out, 64);
    if (out) {
        // Touch every byte so that a wrong length shows up as an over-read.
        volatile unsigned char sink = 0;
        for (ssize_t i = 0; i < n; ++i) sink ^= out[i];
        std::free(out);
    }

    if (ZipUtils::isGZipBuffer(data, len)) {
        n = ZipUtils::inflateMemory(data, len, &out);
        std::free(out);
    }

    int m = ZipUtils::inflateSCZBuffer(data, len, &out);
    if (m > 0 && out) {
        volatile unsigned char sink = out[0] ^ out[m - 1];
        (void)sink;
    }
    std::free(out);

    // The same bytes behind a valid plain SCZ header claiming a length of their first bytes.
    if (size >= 2) {
        unsigned char* framed = static_cast<unsigned char*>(std::malloc(size + 16));
        const unsigned char header[16] = {0x43, 0x43, 0x5A, 0x21, 0, 0, 0, 2, 0, 0, 0, 0,
                                          0, 0, data[0], data[1]};
        std::memcpy(framed, header, 16);
        std::memcpy(framed + 16, data, size);
        m = ZipUtils::inflateSCZBuffer(framed, len + 16, &out);
        if (m > 0 && out) {
            volatile unsigned char sink = out[m - 1];
            (void)sink;
        }
        std::free(out);
        std::free(framed);
    }
    return 0;
}

