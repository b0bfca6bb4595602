#pragma once

// Time stamps of the host's start-up phases, for the start-up benchmark. Off unless the
// environment names a file in STAGE_STARTUP_PHASES; then each `mark` keeps the phase's
// name, the monotonic clock, the page faults and the peak resident memory so far, and
// `write` puts one "name nanoseconds faults peak-KiB" line per phase into that file. The
// benchmark reads the same clock before it starts the process, so the phases add up to
// the whole run.
namespace stage {

class StartupPhases {
public:
    // `phase` must outlive the process (a string literal). Cheap when off: one load.
    static void mark(const char* phase);
    // Writes the marks taken so far; later calls write nothing.
    static bool write();
    static bool enabled();
};

}  // namespace stage
