/*
 * Runs one function in a forked child, under limits that child sets on itself, and splits the raw
 * wait status into a signal or an exit code.
 */
#include "support/ChildProcess.h"

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace stage::test {

int runInChild(const std::function<int()>& body) {
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    // Only the low 8 bits of the result reach the parent: 256 would read back as 0.
    if (pid == 0) ::_exit(body());
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return status;
}

void limitFileSize(size_t bytes, bool killed) {
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    rlimit limit;
    ::getrlimit(RLIMIT_FSIZE, &limit);
    // The soft limit may not pass the hard one.
    limit.rlim_cur = bytes < limit.rlim_max ? static_cast<rlim_t>(bytes) : limit.rlim_max;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, killed ? SIG_DFL : SIG_IGN);
}

int signalOf(int status) { return WIFSIGNALED(status) ? WTERMSIG(status) : 0; }

int exitCodeOf(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

}  // namespace stage::test
