/*
 * Starts a Python server as a child process with its stdin and stdout on pipes, takes the port
 * from the first line it prints, and builds URLs on that port. The write end of stdin is held open
 * for the object's life, since the server runs only as long as that pipe does.
 */
#include "support/HttpPeer.h"

#include "support/TestPaths.h"

#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace stage::test {

HttpPeer::HttpPeer(const std::string& root) {
    int in[2], out[2];
    if (pipe(in) != 0) return;
    if (pipe(out) != 0) {
        close(in[0]);
        close(in[1]);
        return;
    }
    const std::string script = std::string(peersDir()) + "/http_server.py";
    const std::string rootArg = "--root=" + root;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        close(in[0]);
        close(in[1]);
        close(out[0]);
        close(out[1]);
        execl("/usr/bin/python3", "python3", script.c_str(), rootArg.c_str(), "--lifetime=120", (char*)nullptr);
        _exit(127);
    }
    close(in[0]);
    // With this copy left open, a child that died early would never give end of file here, and the
    // loop below would wait out its 30 seconds.
    close(out[1]);
    _pid = pid;
    _stdin = in[1];
    std::string line;
    pollfd pfd{out[0], POLLIN, 0};
    while (line.find('\n') == std::string::npos && poll(&pfd, 1, 30000) > 0) {
        char buf[64];
        ssize_t n = read(out[0], buf, sizeof buf);
        if (n <= 0) break;
        line.append(buf, static_cast<size_t>(n));
    }
    close(out[0]);
    if (line.rfind("PORT ", 0) == 0) _port = std::atoi(line.c_str() + 5);
}

HttpPeer::~HttpPeer() {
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

std::string HttpPeer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(_port) + path;
}

}  // namespace stage::test
