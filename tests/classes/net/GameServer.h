#pragma once
// Starts the local game server (tests/peers/game_server.py) on a free port of 127.0.0.1
// and stops it when the object goes.
#include <string>

namespace stage::test {

class GameServer {
public:
    explicit GameServer(const std::string& prefix = "");
    ~GameServer();
    GameServer(const GameServer&) = delete;
    GameServer& operator=(const GameServer&) = delete;

    bool ok() const { return _port > 0; }
    int port() const { return _port; }

private:
    int _pid = -1;
    int _stdin = -1;
    int _port = 0;
};

}  // namespace stage::test
