#pragma once
// Starts the local game server (tests/peers/game_server.py) on a free port of 127.0.0.1
// and stops it when the object goes.
#include "support/PeerProcess.h"

#include <string>

namespace stage::test {

class GameServer {
public:
    explicit GameServer(const std::string& prefix = "")
        : _process("game_server.py", {"--prefix=" + prefix, "--lifetime=120"}) {}

    bool ok() const { return _process.port() > 0; }
    int port() const { return _process.port(); }

private:
    PeerProcess _process;
};

}  // namespace stage::test
