#pragma once
// Starts the local HTTP server (tests/peers/http_server.py) on a free port of 127.0.0.1,
// serving the files of `root` at /files/, and stops it when the object goes.
#include <string>

namespace stage::test {

class HttpPeer {
public:
    explicit HttpPeer(const std::string& root = ".");
    ~HttpPeer();
    HttpPeer(const HttpPeer&) = delete;
    HttpPeer& operator=(const HttpPeer&) = delete;

    bool ok() const { return _port > 0; }
    int port() const { return _port; }
    // "http://127.0.0.1:<port>" + path
    std::string url(const std::string& path) const;

private:
    int _pid = -1;
    int _stdin = -1;
    int _port = 0;
};

}  // namespace stage::test
