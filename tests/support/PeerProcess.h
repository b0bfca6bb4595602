#pragma once
// Starts one of the local peers (a Python script, normally in tests/peers) on a free port
// of 127.0.0.1, reads the lines it reports, and stops it when the object goes.
#include "support/Patience.h"

#include <chrono>
#include <string>
#include <vector>

namespace stage::test {

class PeerProcess {
public:
    // `script` is the script's full path.
    PeerProcess(const std::string& script, const std::vector<std::string>& args);
    ~PeerProcess();
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    bool ok() const { return _port > 0; }
    int port() const { return _port; }
    // The next line the peer printed, without its newline; empty when none came within
    // the time (which only ends a hang: a test waits for a line it knows will come). With
    // 0, a line the peer has printed already.
    std::string readLine(int timeoutMs = kPatienceMs);
    // Every line up to the one that begins with `prefix` (not included), waiting at most
    // `timeoutMs` in all; the lines read so far when it does not come.
    std::vector<std::string> readLinesUntil(const std::string& prefix, int timeoutMs = kPatienceMs);
    // The lines that begin with `prefix` (others are skipped), each without it, up to and
    // with the first that goes on with `last`, waiting at most `timeoutMs` in all; the
    // lines read so far when it does not come. For a peer that reports several
    // connections, each under a prefix of its own.
    std::vector<std::string> readLinesOf(const std::string& prefix, const std::string& last,
                                         int timeoutMs = kPatienceMs);
    // Writes `line` and a newline to the peer's standard input; false when the peer is gone.
    bool writeLine(const std::string& line);

private:
    // The next line, waiting until `deadline` at most; empty when none came.
    std::string readLineBefore(std::chrono::steady_clock::time_point deadline);

    int _pid = -1;
    int _stdin = -1;
    int _stdout = -1;
    int _port = 0;
    std::string _buffer;
};

}  // namespace stage::test
