/*
 * Runs a Python script as a child process and talks to it in lines over two pipes. The constructor
 * blocks until the peer's first line, which should carry its port. Later output passes through one
 * buffer that the reading methods share, so a line taken by one of them is gone for the others. An
 * empty string stands for no line, be it a timeout, the end of the output or a blank line.
 */
#include "support/PeerProcess.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <ctime>
#include <cstdlib>
#include <poll.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

namespace stage::test {

PeerProcess::PeerProcess(const std::string& script, const std::vector<std::string>& args) {
    int in[2], out[2];
    if (pipe(in) != 0) return;
    if (pipe(out) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        return;
    }
    std::vector<std::string> argv = {"python3", script};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargs;
    // These pointers lead into the strings of argv, so argv must stay unchanged until execv.
    for (std::string& a : argv) cargs.push_back(a.data());
    cargs.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        ::close(in[0]);
        ::close(in[1]);
        ::close(out[0]);
        ::close(out[1]);
        execv("/usr/bin/python3", cargs.data());
        _exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    _pid = pid;
    _stdin = in[1];
    _stdout = out[0];
    std::string line = readLine(kPatienceMs);
    if (line.rfind("PORT ", 0) == 0) _port = std::atoi(line.c_str() + 5);
}

PeerProcess::~PeerProcess() {
    if (_stdin != -1) ::close(_stdin);  // the peer exits when its input closes
    if (_stdout != -1) ::close(_stdout);
    if (_pid > 0) {
        // Gives the peer about two seconds (200 waits of 10 ms) to leave by itself; after SIGKILL
        // the last waitpid blocks, so that no zombie remains.
        for (int i = 0; i < 200; ++i) {
            if (waitpid(_pid, nullptr, WNOHANG) == _pid) return;
            usleep(10000);
        }
        kill(_pid, SIGKILL);
        waitpid(_pid, nullptr, 0);
    }
}

// Bytes after the newline stay in _buffer: if one read brings "A\nB\n", this call returns "A" and
// the next returns "B" without polling. An unfinished line is kept too when the time runs out.
std::string PeerProcess::readLine(int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (_buffer.find('\n') == std::string::npos && _stdout != -1) {
        // A time of 0 still takes what the peer has printed already.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now()).count();
        pollfd pfd{_stdout, POLLIN, 0};
        const int ready = poll(&pfd, 1, static_cast<int>(left > 0 ? left : 0));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        char buf[256];
        ssize_t n = read(_stdout, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        _buffer.append(buf, static_cast<size_t>(n));
    }
    const size_t end = _buffer.find('\n');
    if (end == std::string::npos) return "";
    std::string line = _buffer.substr(0, end);
    _buffer.erase(0, end + 1);
    return line;
}

// Once the deadline has passed this returns empty even when a whole line is buffered; that line
// waits for the next read.
std::string PeerProcess::readLineBefore(std::chrono::steady_clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    return left > 0 ? readLine(static_cast<int>(left)) : std::string();
}

// The line that starts with prefix ends the list and is consumed, but not returned.
std::vector<std::string> PeerProcess::readLinesUntil(const std::string& prefix, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::vector<std::string> lines;
    for (std::string line = readLineBefore(deadline); !line.empty() && line.rfind(prefix, 0) != 0;
         line = readLineBefore(deadline)) {
        lines.push_back(line);
    }
    return lines;
}

// Lines without the prefix are dropped. With prefix "GET " and last "/b", the lines "GET /a", "LOG
// x" and "GET /b1" give "/a" and "/b1": last need only match the start of the remainder.
std::vector<std::string> PeerProcess::readLinesOf(const std::string& prefix, const std::string& last,
                                                  int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::vector<std::string> lines;
    for (std::string line = readLineBefore(deadline); !line.empty(); line = readLineBefore(deadline)) {
        if (line.rfind(prefix, 0) != 0) continue;
        lines.push_back(line.substr(prefix.size()));
        if (lines.back().rfind(last, 0) == 0) break;
    }
    return lines;
}

bool PeerProcess::writeLine(const std::string& line) {
    if (_stdin == -1) return false;
    const std::string text = line + "\n";
    // A peer that has exited must not end the test with SIGPIPE: the signal is held while
    // writing, and the one the write raised is taken back.
    sigset_t pipeSignal, previous;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    size_t written = 0;
    bool brokenPipe = false;
    while (written < text.size()) {
        const ssize_t n = write(_stdin, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            brokenPipe = n < 0 && errno == EPIPE;
            break;
        }
        written += static_cast<size_t>(n);
    }
    if (brokenPipe) {
        // The zero timeout keeps this from blocking when no SIGPIPE is pending, as when the
        // process ignores that signal.
        const timespec none{0, 0};
        sigtimedwait(&pipeSignal, nullptr, &none);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return written == text.size();
}

}  // namespace stage::test
