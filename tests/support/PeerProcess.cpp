#include "support/PeerProcess.h"
#include "support/TestPaths.h"

#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace stage::test {

PeerProcess::PeerProcess(const std::string& scriptName, const std::vector<std::string>& arguments) {
    int in[2], out[2];
    if (pipe(in) != 0) return;
    if (pipe(out) != 0) {
        close(in[0]);
        close(in[1]);
        return;
    }
    const std::string script = std::string(peersDir()) + "/" + scriptName;
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>("python3"));
    argv.push_back(const_cast<char*>(script.c_str()));
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        close(in[0]);
        close(in[1]);
        close(out[0]);
        close(out[1]);
        execv("/usr/bin/python3", argv.data());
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

PeerProcess::~PeerProcess() {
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
