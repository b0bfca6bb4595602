/*
 * Applies the library macro to the function list from the header.
 */
#include "stage/platform/linux/CryptoLibrary.h"

namespace stage::crypto_library {

STAGE_LIBRARY_API("libcrypto.so.3", "crypto", STAGE_CRYPTO_FUNCTIONS)

}  // namespace stage::crypto_library
