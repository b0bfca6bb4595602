#pragma once

namespace stage {

// The engine's one logging call: printf-style, prints "stage: <message>\n" to standard
// output (the message is cut at 16,380 characters) and forwards the line to the console.
// Any thread may call it.
void log(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// Where log lines go besides standard output (the director's console installs one).
// The line handed over ends with the newline and has no "stage: " prefix.
using LogForwarder = void (*)(const char* line);
void setLogForwarder(LogForwarder forwarder);
// The director's console: every line also goes there (the director installs it with the
// console it owns). Kept apart from the forwarder so that tests can capture lines too.
// Other threads may be logging meanwhile: it returns once no call of the one it replaced
// is still running, so that what that one reaches may go (a line logged meanwhile reaches
// the old console or the new one). Not to be called from inside a console call.
void setLogConsole(LogForwarder console);

// Silences every log line (true) or lets them through again (false, the default). For
// programs that feed the engine inputs by the thousand, such as fuzz targets, where the
// lines cost more than the work and nobody reads them.
void setLogMuted(bool muted);

}  // namespace stage
