#pragma once

#include <cstddef>
#include <string>
#include <vector>

typedef struct ssl_ctx_st SSL_CTX;
typedef struct ssl_st SSL;
typedef struct bio_st BIO;

namespace stage::network {

// The client side of TLS over bytes that something else carries: ciphertext goes in and
// out through memory, plaintext to and from the caller. The peer's certificate must chain
// to a trusted authority and name the host (its address, for a numeric host).
class TlsClientSession {
public:
    // Main thread, before a worker makes the first session: the library's global set-up
    // (which also arms its own teardown at the program's exit). Later calls cost nothing.
    static void startLibrary();

    TlsClientSession() = default;
    ~TlsClientSession();
    TlsClientSession(const TlsClientSession&) = delete;
    TlsClientSession& operator=(const TlsClientSession&) = delete;

    // Starts the handshake with `host`, trusting the PEM file `caFile` (empty: the system's
    // authorities). False, with failure() set, when TLS cannot be set up.
    bool start(const std::string& host, const std::string& caFile);

    // Ciphertext from the peer; the plaintext it completes is appended to `plaintext`.
    // False, with failure() set, when the handshake or the session fails.
    bool receive(const unsigned char* bytes, size_t length, std::vector<unsigned char>& plaintext);
    // Plaintext for the peer, once the handshake is done. False when the session fails.
    bool send(const unsigned char* bytes, size_t length);
    // Moves the ciphertext waiting to go out to the end of `out`.
    void takeOutgoing(std::vector<unsigned char>& out);

    bool handshakeDone() const { return _handshakeDone; }
    const std::string& failure() const { return _failure; }

private:
    bool fail(const std::string& what);
    bool advanceHandshake();

    SSL_CTX* _context = nullptr;
    SSL* _ssl = nullptr;
    BIO* _in = nullptr;   // owned by _ssl
    BIO* _out = nullptr;  // owned by _ssl
    bool _handshakeDone = false;
    std::string _failure;
};

}  // namespace stage::network
