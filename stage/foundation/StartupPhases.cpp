/*
 * Collects start-up marks in a fixed static array and writes them out in one go, so taking a mark
 * does no file I/O. The marks and the written flag are plain statics without a lock, so calls must
 * not overlap between threads.
 */
#include "stage/foundation/StartupPhases.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include <sys/resource.h>

namespace stage {

namespace {

struct PhaseMark {
    const char* name;
    long long nanoseconds;
    long faults;    // minor and major page faults so far
    long peakKiB;   // the resident set's high-water mark so far
};

constexpr int kMaxPhaseMarks = 32;
PhaseMark s_phaseMarks[kMaxPhaseMarks];
int s_phaseMarkCount = 0;
bool s_phasesWritten = false;

// The environment is read once, on the first call; later changes to it have no effect. An empty
// value counts as unset.
const char* phaseFile() {
    static const char* const file = [] {
        const char* value = std::getenv("STAGE_STARTUP_PHASES");
        return value && *value ? value : nullptr;
    }();
    return file;
}

}  // namespace

bool StartupPhases::enabled() { return phaseFile() != nullptr; }

void StartupPhases::mark(const char* phase) {
    // Once 32 marks are held, further ones are dropped silently.
    if (!enabled() || s_phaseMarkCount == kMaxPhaseMarks) return;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    s_phaseMarks[s_phaseMarkCount++] = {phase, now.tv_sec * 1000000000LL + now.tv_nsec,
                                        usage.ru_minflt + usage.ru_majflt, usage.ru_maxrss};
}

bool StartupPhases::write() {
    if (!enabled() || s_phasesWritten) return false;
    // Set before the file is opened, so a failed open is not retried.
    s_phasesWritten = true;
    std::FILE* out = std::fopen(phaseFile(), "w");
    if (!out) return false;
    for (int i = 0; i < s_phaseMarkCount; ++i) {
        const PhaseMark& m = s_phaseMarks[i];
        std::fprintf(out, "%s %lld %ld %ld\n", m.name, m.nanoseconds, m.faults, m.peakKiB);
    }
    // Closing flushes the buffered lines, so a write error at that point also gives false.
    return std::fclose(out) == 0;
}

}  // namespace stage
