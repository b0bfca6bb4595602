/*
 * Passes the server script's path, prefix and lifetime options to the peer.
 */
#include "GameServer.h"
#include "support/TestPaths.h"

namespace stage::test {

GameServer::GameServer(const std::string& prefix)
    : _peer(std::string(peersDir()) + "/game_server.py", {"--prefix=" + prefix, "--lifetime=900"}) {}

}  // namespace stage::test
