#include "support/RunLua.h"
#include "support/TestPaths.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace stage::test {

namespace {
const size_t kMaxOutput = 1 << 20;  // enough to show a failure; the rest is drained unkept

// This tree's program, or the one a twin test names in the variable (the one linked with
// the other Lua interpreter).
const char* scriptHost(const char* variable, const char* ours) {
    const char* other = std::getenv(variable);
    return other && *other ? other : ours;
}

// HOST ARGS..., to its exit.
LuaRun runHost(const char* host, const std::vector<std::string>& args) {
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
        argv.push_back(const_cast<char*>(host));
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(host, argv.data());
        _exit(127);
    }
    close(out[1]);
    // One budget for the output and the exit: a script that never stops writing or never
    // exits must not keep the test going, but a slow exit (the leak checker scanning a
    // large heap on a busy machine) is waited for.
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + kLuaRunBudget;
    auto msLeft = [&deadline] {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        return static_cast<int>(std::max<long long>(0, std::min<long long>(left, 1000)));
    };
    pollfd pfd{out[0], POLLIN, 0};
    while (Clock::now() < deadline) {
        const int r = poll(&pfd, 1, msLeft());
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) break;
        if (r == 0) continue;
        char buf[4096];
        const ssize_t n = read(out[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // the end of the output: the script has closed it, normally by exiting
        if (run.output.size() < kMaxOutput) run.output.append(buf, static_cast<size_t>(n));
    }
    close(out[0]);
    int status = 0;
    pid_t done = 0;
    while ((done = waitpid(pid, &status, WNOHANG)) == 0 && Clock::now() < deadline) usleep(2000);
    if (done == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        run.output += "\n(killed: no exit within " + std::to_string(kLuaRunBudget.count()) + " seconds)";
        return run;
    }
    if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
    return run;
}

// HOST ARGS... in a network of its own (tests/peers/silent_names.py).
LuaRun runHostWithSilentNames(const char* host, const std::vector<std::string>& args, const std::string& asked) {
    std::vector<std::string> all = {std::string(peersDir()) + "/silent_names.py", asked, host};
    all.insert(all.end(), args.begin(), args.end());
    return runHost("/usr/bin/python3", all);
}

}  // namespace

LuaRun runLuaScript(const std::string& script, const std::vector<std::string>& args,
                    const std::vector<std::string>& options) {
    std::vector<std::string> all = options;
    all.push_back(script);
    all.insert(all.end(), args.begin(), args.end());
    return runHost(scriptHost("STAGE_TEST_STAGELUA", stageluaPath()), all);
}

LuaRun runLuaScriptWithSilentNames(const std::string& script, const std::vector<std::string>& args,
                                   const std::vector<std::string>& options, const std::string& asked) {
    std::vector<std::string> all = options;
    all.push_back(script);
    all.insert(all.end(), args.begin(), args.end());
    return runHostWithSilentNames(scriptHost("STAGE_TEST_STAGELUA", stageluaPath()), all, asked);
}

LuaRun runGameHost(const std::vector<std::string>& args) {
    return runHost(scriptHost("STAGE_TEST_STAGEGAME", gameProgramPath()), args);
}

LuaRun runGameHostWithSilentNames(const std::vector<std::string>& args, const std::string& asked) {
    return runHostWithSilentNames(scriptHost("STAGE_TEST_STAGEGAME", gameProgramPath()), args, asked);
}

}  // namespace stage::test
