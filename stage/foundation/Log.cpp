#include "stage/foundation/Log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

namespace stage {

namespace {
constexpr int kMaxLogLength = 16 * 1024;
std::atomic<LogForwarder> g_forwarder{nullptr};
std::atomic<LogForwarder> g_console{nullptr};
std::atomic<bool> g_muted{false};

// The calls of the console under way, so that its replacement can wait for them. They are
// counted in two halves: a call counts itself in the half the turn names, and a
// replacement turns to the other half and waits for the old one to empty, so calls that
// keep coming meanwhile cannot hold it up. A call that finds the turn changed under it
// counts itself again, in the new half.
std::atomic<unsigned> g_consoleTurn{0};
std::atomic<int> g_consoleCalls[2];
std::mutex g_consoleReplacing;  // one replacement at a time

// A call of the console: counted from before the console is read until it has returned.
class ConsoleCall {
public:
    ConsoleCall() {
        for (;;) {
            const unsigned turn = g_consoleTurn.load();
            _half = turn & 1u;
            g_consoleCalls[_half].fetch_add(1);
            if (g_consoleTurn.load() == turn) return;
            g_consoleCalls[_half].fetch_sub(1);
        }
    }
    ~ConsoleCall() { g_consoleCalls[_half].fetch_sub(1); }
    ConsoleCall(const ConsoleCall&) = delete;
    ConsoleCall& operator=(const ConsoleCall&) = delete;

private:
    unsigned _half = 0;
};
}  // namespace

void setLogForwarder(LogForwarder forwarder) { g_forwarder.store(forwarder); }

void setLogConsole(LogForwarder console) {
    std::lock_guard<std::mutex> lock(g_consoleReplacing);
    g_console.store(console);
    // Calls that begin from here on read the new console; those counted in the old half
    // may still be in the old one.
    const unsigned old = g_consoleTurn.fetch_add(1) & 1u;
    while (g_consoleCalls[old].load() != 0) std::this_thread::yield();
}

void setLogMuted(bool muted) { g_muted.store(muted); }

void log(const char* format, ...) {
    if (g_muted.load(std::memory_order_relaxed)) return;
    char buf[kMaxLogLength];
    va_list args;
    va_start(args, format);
    int n = vsnprintf(buf, kMaxLogLength - 3, format, args);
    va_end(args);
    size_t len = n < 0 ? 0 : std::strlen(buf);
    buf[len] = '\n';
    buf[len + 1] = '\0';

    std::fprintf(stdout, "stage: %s", buf);
    std::fflush(stdout);

    if (LogForwarder forward = g_forwarder.load()) forward(buf);
    const ConsoleCall call;
    if (LogForwarder console = g_console.load()) console(buf);
}

}  // namespace stage
