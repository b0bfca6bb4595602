#include "stage/foundation/Log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace stage {

namespace {
constexpr int kMaxLogLength = 16 * 1024;
std::atomic<LogForwarder> g_forwarder{nullptr};
std::atomic<LogForwarder> g_console{nullptr};
std::atomic<bool> g_muted{false};
}  // namespace

void setLogForwarder(LogForwarder forwarder) { g_forwarder.store(forwarder); }
void setLogConsole(LogForwarder console) { g_console.store(console); }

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
    if (LogForwarder console = g_console.load()) console(buf);
}

}  // namespace stage
