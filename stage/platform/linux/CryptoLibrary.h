#pragma once

// The system's crypto library, opened when the first digest is asked for rather than
// loaded with the program (it is large, and a start needs no digest). Callers reach its
// functions through `crypto_library::`, with the library's own names and signatures;
// when it cannot be opened (logged once) they do nothing and return zero, which the
// callers already treat as a refused digest.
#include "stage/platform/linux/LibrarySymbol.h"

#include <openssl/evp.h>

#define STAGE_CRYPTO_FUNCTIONS(X) X(EVP_Digest) X(EVP_md5)

namespace stage::crypto_library {

STAGE_LIBRARY_DECLARE(STAGE_CRYPTO_FUNCTIONS)

}  // namespace stage::crypto_library
