// One stage::log call with the director's console installed, as every log line of the game
// goes: formatted, printed (standard output goes to /dev/null for the run, so the figure is
// the call's and not a terminal's) and handed to the console. Idle: the console does not
// forward (the usual case); forwarding: a client asked for the lines (debugmsg on), which
// the console thread hands out. From one thread and from four at once.
#include "stage/foundation/Log.h"
#include "stage/scene/Console.h"
#include "stage/scene/Director.h"

#include <benchmark/benchmark.h>

#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "support/QuietStdout.h"

namespace {

using namespace stage;
using test::QuietStdout;

// Runs a console command line on the director's console, as a client's would run.
void runConsoleLine(const std::string& line) {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0)
        return;
    (void)!::write(ends[0], line.data(), line.size());
    Director::getInstance()->getConsole()->parseCommand(ends[1]);
    ::close(ends[0]);
    ::close(ends[1]);
}

void logCalls(benchmark::State& state, bool forwarding) {
    static QuietStdout* quiet = nullptr;
    if (state.thread_index() == 0) {
        // The console is not started: the lines it keeps for its clients stop at its
        // bound, past which it drops them, as for clients that stopped reading.
        runConsoleLine(forwarding ? "debugmsg on\n" : "debugmsg off\n");
        quiet = new QuietStdout();
    }
    int n = 0;
    for (auto _ : state)
        stage::log("bench line %d of thread %d", ++n, state.thread_index());
    if (state.thread_index() == 0) {
        delete quiet;
        quiet = nullptr;
        runConsoleLine("debugmsg off\n");
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_LogIdleConsole(benchmark::State& state) { logCalls(state, false); }
void BM_LogForwardingConsole(benchmark::State& state) { logCalls(state, true); }
BENCHMARK(BM_LogIdleConsole)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(BM_LogForwardingConsole)->Threads(1)->Threads(4)->UseRealTime();

}  // namespace
