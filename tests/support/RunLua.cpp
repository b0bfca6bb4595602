#include "support/RunLua.h"
#include "support/TestPaths.h"

#include <chrono>
#include <csignal>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace stage::test {

namespace {
const size_t kMaxOutput = 1 << 20;  // enough to show a failure; the rest is drained unkept
}

LuaRun runLuaScript(const std::string& script, const std::vector<std::string>& args,
                    const std::vector<std::string>& options) {
    LuaRun run;
    int out[2];
    if (pipe(out) != 0) return run;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        dup2(out[1], 2);
        close(out[0]);
        close(out[1]);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(stage::test::stageluaPath()));
        for (const auto& o : options) argv.push_back(const_cast<char*>(o.c_str()));
        argv.push_back(const_cast<char*>(script.c_str()));
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(stage::test::stageluaPath(), argv.data());
        _exit(127);
    }
    close(out[1]);
    // Wall-clock budget: a script that never stops writing must not keep the test going.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    pollfd pfd{out[0], POLLIN, 0};
    while (std::chrono::steady_clock::now() < deadline) {
        int r = poll(&pfd, 1, 100);
        if (r < 0) break;
        if (r == 0) continue;
        char buf[4096];
        ssize_t n = read(out[0], buf, sizeof buf);
        if (n <= 0) break;
        if (run.output.size() < kMaxOutput) run.output.append(buf, static_cast<size_t>(n));
    }
    close(out[0]);
    int status = 0;
    pid_t done = 0;
    for (int i = 0; i < 1000 && (done = waitpid(pid, &status, WNOHANG)) == 0; ++i) usleep(10000);
    if (done == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        run.output += "\n(killed after 60 seconds)";
        return run;
    }
    if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
    return run;
}

}  // namespace stage::test
