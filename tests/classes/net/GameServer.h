#pragma once
// Starts the local game server (tests/peers/game_server.py) on a free port of 127.0.0.1
// and stops it when the object goes.
#include "support/PeerProcess.h"

#include <string>

namespace stage::test {

class GameServer {
public:
    explicit GameServer(const std::string& prefix = "");

    bool ok() const { return _peer.ok(); }
    int port() const { return _peer.port(); }

private:
    PeerProcess _peer;
};

}  // namespace stage::test
