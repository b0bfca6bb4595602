#pragma once
// Starts a local test server (a Python program in tests/peers/) that prints "PORT <n>" on
// its first output line and exits when its standard input closes; stops it when the object
// goes (a kill after two seconds if it lingers).
#include <string>
#include <vector>

namespace stage::test {

class PeerProcess {
public:
    PeerProcess(const std::string& scriptName, const std::vector<std::string>& arguments);
    ~PeerProcess();
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    int port() const { return _port; }

private:
    int _pid = -1;
    int _stdin = -1;
    int _port = 0;
};

}  // namespace stage::test
