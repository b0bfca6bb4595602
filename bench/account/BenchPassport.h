/*
 * Runs a Python server as a child process, reads its port from the first line it prints, then
 * drains its output on a thread until destruction. The CPU clock is separate: benchmarks subtract
 * two readings taken on the same thread.
 */
#pragma once
// The account benchmarks' fake passport on 127.0.0.1 and the main thread's CPU clock.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace stage::account::bench {

// The fake passport, stopped when its input closes.
class BenchPassport {
public:
    explicit BenchPassport(const char* key) {
        int in[2], out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            ::close(in[1]);
            ::close(out[0]);
            ::execl("/usr/bin/python3", "python3", STAGE_BENCH_FAKE_PASSPORT, "--key", key, "--lifetime", "300",
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        stdin_ = in[1];
        stdout_ = out[0];
        // Zero filling keeps the text terminated, as the loop stores at most 63 bytes.
        char line[64] = {0};
        size_t used = 0;
        while (used + 1 < sizeof line && ::read(stdout_, line + used, 1) == 1 && line[used] != '\n') ++used;
        // "PORT 8080" gives 8080; anything else, end of output included, leaves 0, which callers
        // test as a failed start.
        if (std::sscanf(line, "PORT %d", &port_) != 1) port_ = 0;
        // Request lines are drained so the server never blocks on its output.
        drain_ = std::thread([fd = stdout_]() {
            char buffer[4096];
            while (::read(fd, buffer, sizeof buffer) > 0) {}
        });
    }
    ~BenchPassport() {
        if (stdin_ >= 0) ::close(stdin_);
        // Waits without a timeout, so the input must be closed first.
        if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
        // The drain's read returns 0 once the child's end of the pipe is closed.
        if (drain_.joinable()) drain_.join();
        if (stdout_ >= 0) ::close(stdout_);
    }
    int port() const { return port_; }

private:
    pid_t pid_ = -1;
    int stdin_ = -1;
    int stdout_ = -1;
    int port_ = 0;
    std::thread drain_;
};

inline double threadCpuSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    // 2 s and 500000000 ns give 2.5.
    return t.tv_sec + t.tv_nsec * 1e-9;
}

}  // namespace stage::account::bench
