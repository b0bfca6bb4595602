#pragma once
// Starts the local HTTP server (tests/peers/http_server.py) on a free port of 127.0.0.1,
// serving the files of `root` at /files/, and stops it when the object goes (its lifetime
// is only a backstop, far beyond any test on a loaded machine).
#include "support/PeerProcess.h"
#include "support/TestPaths.h"

#include <string>

namespace stage::test {

class HttpPeer {
public:
    explicit HttpPeer(const std::string& root = ".")
        : _process(std::string(peersDir()) + "/http_server.py", {"--root=" + root, "--lifetime=900"}) {}

    bool ok() const { return _process.ok(); }
    int port() const { return _process.port(); }
    // "http://127.0.0.1:<port>" + path
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port()) + path;
    }
    // The next line the server reported (the /late/ requests'); empty when none came in time.
    std::string readLine() { return _process.readLine(); }

private:
    PeerProcess _process;
};

}  // namespace stage::test
