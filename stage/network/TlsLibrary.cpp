/*
 * Binds the functions listed in STAGE_TLS_FUNCTIONS to the libssl.so.3 library.
 */
#include "stage/network/TlsLibrary.h"

namespace stage::network::tls_library {

STAGE_LIBRARY_API("libssl.so.3", "TLS", STAGE_TLS_FUNCTIONS)

}  // namespace stage::network::tls_library
