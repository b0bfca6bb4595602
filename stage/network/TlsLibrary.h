#pragma once

// The TLS library, opened when the first secure WebSocket starts its session rather than
// loaded with the program, as the WebSocket library is. Its functions are called through
// `tls_library::`, with the library's own names and signatures; when it cannot be opened
// (logged once) they do nothing and return zero, so no session starts.
#include "stage/platform/linux/LibrarySymbol.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#define STAGE_TLS_FUNCTIONS(X)                                                                          \
    X(BIO_ctrl) X(BIO_ctrl_pending) X(BIO_free) X(BIO_new) X(BIO_read) X(BIO_s_mem) X(BIO_write)        \
    X(ERR_clear_error) X(ERR_error_string_n) X(ERR_get_error) X(OPENSSL_init_ssl) X(SSL_CTX_free)       \
    X(SSL_CTX_load_verify_locations) X(SSL_CTX_new) X(SSL_CTX_set_default_verify_paths)                 \
    X(SSL_CTX_set_verify) X(SSL_ctrl) X(SSL_do_handshake) X(SSL_free) X(SSL_get0_param)                 \
    X(SSL_get_error) X(SSL_get_verify_result) X(SSL_new) X(SSL_read) X(SSL_set1_host) X(SSL_set_bio)    \
    X(SSL_set_connect_state) X(SSL_write) X(TLS_client_method) X(X509_VERIFY_PARAM_set1_ip_asc)         \
    X(X509_verify_cert_error_string)

namespace stage::network::tls_library {

STAGE_LIBRARY_DECLARE(STAGE_TLS_FUNCTIONS)

}  // namespace stage::network::tls_library
