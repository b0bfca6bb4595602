/*
 * Runs a TLS client through two memory buffers, leaving all socket work to the caller. start()
 * sets up certificate checks and begins the handshake; receive() then feeds in ciphertext, drives
 * the handshake to its end and decrypts, while send() encrypts into the outgoing buffer. Handshake
 * steps also write there, so the caller must drain it with takeOutgoing() after these calls or the
 * peer gets nothing. The first failure is kept and makes receive() and send() refuse further work.
 */
#include "stage/network/TlsClientSession.h"

#include "stage/network/TlsLibrary.h"

#include <arpa/inet.h>

#include <mutex>

namespace stage::network {

namespace {

namespace tls = tls_library;

bool isNumericHost(const std::string& host) {
    unsigned char address[16];
    return inet_pton(AF_INET, host.c_str(), address) == 1 || inet_pton(AF_INET6, host.c_str(), address) == 1;
}

// The library's first queued error, as text.
std::string libraryError() {
    const unsigned long code = tls::ERR_get_error();
    if (code == 0) return "no detail";
    char text[256] = {};
    tls::ERR_error_string_n(code, text, sizeof text);
    // Drops the errors queued behind the first: SSL_get_error also looks at this thread's queue,
    // so a leftover could make a later wait for bytes look fatal.
    tls::ERR_clear_error();
    return text;
}

}  // namespace

void TlsClientSession::startLibrary() {
    static std::once_flag started;
    std::call_once(started, [] { tls::OPENSSL_init_ssl(0, nullptr); });
}

TlsClientSession::~TlsClientSession() {
    if (_ssl != nullptr) tls::SSL_free(_ssl);  // and the memory buffers handed to it
    if (_context != nullptr) tls::SSL_CTX_free(_context);
}

bool TlsClientSession::fail(const std::string& what) {
    if (_failure.empty()) _failure = what;
    return false;
}

bool TlsClientSession::start(const std::string& host, const std::string& caFile) {
    const SSL_METHOD* method = tls::TLS_client_method();
    _context = method != nullptr ? tls::SSL_CTX_new(method) : nullptr;
    if (_context == nullptr) return fail("TLS is not available: " + libraryError());
    if (!caFile.empty()) {
        // An authority file that cannot be read trusts nobody; the handshake then fails.
        if (tls::SSL_CTX_load_verify_locations(_context, caFile.c_str(), nullptr) != 1) libraryError();
    } else if (tls::SSL_CTX_set_default_verify_paths(_context) != 1) {
        // Called only to empty the error queue; setup goes on.
        libraryError();
    }
    tls::SSL_CTX_set_verify(_context, SSL_VERIFY_PEER, nullptr);
    _ssl = tls::SSL_new(_context);
    if (_ssl == nullptr) return fail("no TLS session: " + libraryError());
    _in = tls::BIO_new(tls::BIO_s_mem());
    _out = tls::BIO_new(tls::BIO_s_mem());
    if (_in == nullptr || _out == nullptr) {
        // The session owns the buffers only after SSL_set_bio, so until then they are freed here.
        if (_in != nullptr) tls::BIO_free(_in);
        if (_out != nullptr) tls::BIO_free(_out);
        _in = _out = nullptr;
        return fail("no TLS buffers");
    }
    // An empty input buffer means "more to come", not the end.
    tls::BIO_ctrl(_in, BIO_C_SET_BUF_MEM_EOF_RETURN, -1, nullptr);
    tls::SSL_set_bio(_ssl, _in, _out);
    // Certificates list addresses apart from DNS names, and the server name extension carries only
    // host names, so a numeric host gets an address check and no extension.
    if (isNumericHost(host)) {
        if (tls::X509_VERIFY_PARAM_set1_ip_asc(tls::SSL_get0_param(_ssl), host.c_str()) != 1)
            return fail("cannot check the address " + host);
    } else {
        if (tls::SSL_set1_host(_ssl, host.c_str()) != 1) return fail("cannot check the host name " + host);
        tls::SSL_ctrl(_ssl, SSL_CTRL_SET_TLSEXT_HOSTNAME, TLSEXT_NAMETYPE_host_name, const_cast<char*>(host.c_str()));
    }
    tls::SSL_set_connect_state(_ssl);
    return advanceHandshake();
}

bool TlsClientSession::advanceHandshake() {
    const int result = tls::SSL_do_handshake(_ssl);
    if (result == 1) {
        _handshakeDone = true;
        return true;
    }
    const int error = tls::SSL_get_error(_ssl, result);
    // True here means "not failed", not "finished"; _handshakeDone tells the two apart.
    if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) return true;
    const long verify = tls::SSL_get_verify_result(_ssl);
    if (verify != X509_V_OK)
        return fail(std::string("the certificate was refused: ") + tls::X509_verify_cert_error_string(verify));
    return fail("the TLS handshake failed: " + libraryError());
}

bool TlsClientSession::receive(const unsigned char* bytes, size_t length, std::vector<unsigned char>& plaintext) {
    if (_ssl == nullptr || !_failure.empty()) return false;
    if (length > 0 && tls::BIO_write(_in, bytes, static_cast<int>(length)) != static_cast<int>(length))
        return fail("cannot buffer the peer's bytes");
    // When these bytes finish the handshake, control falls through to the read loop, since
    // application data may have arrived right behind it.
    if (!_handshakeDone && (!advanceHandshake() || !_handshakeDone)) return _failure.empty();
    unsigned char buffer[16384];
    for (;;) {
        // Reads until the library wants more: one call may have brought several records, and
        // nothing else would prompt reading the rest.
        const int n = tls::SSL_read(_ssl, buffer, sizeof buffer);
        if (n > 0) {
            plaintext.insert(plaintext.end(), buffer, buffer + n);
            continue;
        }
        const int error = tls::SSL_get_error(_ssl, n);
        // Wants more bytes, or the peer ended TLS: the connection's end follows.
        if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE || error == SSL_ERROR_ZERO_RETURN) return true;
        return fail("the TLS session failed: " + libraryError());
    }
}

bool TlsClientSession::send(const unsigned char* bytes, size_t length) {
    if (_ssl == nullptr || !_handshakeDone || !_failure.empty()) return false;
    if (length == 0) return true;
    if (tls::SSL_write(_ssl, bytes, static_cast<int>(length)) != static_cast<int>(length))
        return fail("cannot encrypt: " + libraryError());
    return true;
}

void TlsClientSession::takeOutgoing(std::vector<unsigned char>& out) {
    if (_out == nullptr) return;
    const size_t pending = tls::BIO_ctrl_pending(_out);
    if (pending == 0) return;
    const size_t start = out.size();
    out.resize(start + pending);
    // With 100 bytes in `out` and 50 pending, it grows to 150 and the read fills 100 to 149; a
    // failed read shrinks it back to 100.
    const int n = tls::BIO_read(_out, out.data() + start, static_cast<int>(pending));
    out.resize(start + static_cast<size_t>(n > 0 ? n : 0));
}

}  // namespace stage::network
