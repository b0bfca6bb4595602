#include "GameServer.h"
#include "support/TestPaths.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace stage::test {

GameServer::GameServer(const std::string& prefix) {
    int in[2], out[2];
    if (pipe(in) != 0) return;
    if (pipe(out) != 0) {
        close(in[0]);
        close(in[1]);
        return;
    }
    std::string script = std::string(stage::test::peersDir()) + "/game_server.py";
    std::string prefixArg = "--prefix=" + prefix;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        close(in[0]);
        close(in[1]);
        close(out[0]);
        close(out[1]);
        execl("/usr/bin/python3", "python3", script.c_str(), prefixArg.c_str(), "--lifetime=120", (char*)nullptr);
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    _pid = pid;
    _stdin = in[1];
    // First line: "PORT <n>", within a bounded wait.
    std::string line;
    pollfd pfd{out[0], POLLIN, 0};
    while (line.find('\n') == std::string::npos && poll(&pfd, 1, 60000) > 0) {
        char buf[64];
        ssize_t n = read(out[0], buf, sizeof buf);
        if (n <= 0) break;
        line.append(buf, static_cast<size_t>(n));
    }
    close(out[0]);
    if (line.rfind("PORT ", 0) == 0) _port = std::atoi(line.c_str() + 5);
}

GameServer::~GameServer() {
    if (_stdin != -1) close(_stdin);  // the server exits when its input closes
    if (_pid > 0) {
        for (int i = 0; i < 200; ++i) {
            if (waitpid(_pid, nullptr, WNOHANG) == _pid) return;
            usleep(10000);
        }
        kill(_pid, SIGKILL);
        waitpid(_pid, nullptr, 0);
    }
}

}  // namespace stage::test
