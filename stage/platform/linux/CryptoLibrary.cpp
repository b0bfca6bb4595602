#include "stage/platform/linux/CryptoLibrary.h"

namespace stage::crypto_library {

namespace {

Api loadCryptoLibrary() {
    // Kept open for the life of the process, as a linked library would be.
    void* handle = dlopen("libcrypto.so.3", RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        log("crypto: cannot open the library: %s", dlerror());
        return {};
    }
    Api found;
    bool complete = true;
#define STAGE_CRYPTO_LOOKUP(name) STAGE_LIBRARY_LOOKUP(handle, "crypto", found, complete, name)
    STAGE_CRYPTO_FUNCTIONS(STAGE_CRYPTO_LOOKUP)
#undef STAGE_CRYPTO_LOOKUP
    return complete ? found : Api{};
}

}  // namespace

const Api& api() {
    // Made once, by the first caller; the others wait for it.
    static const Api s_cryptoLibrary = loadCryptoLibrary();
    return s_cryptoLibrary;
}

}  // namespace stage::crypto_library
