#include "stage/foundation/StartupPhases.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace stage {

namespace {

struct PhaseMark {
    const char* name;
    long long nanoseconds;
};

constexpr int kMaxPhaseMarks = 32;
PhaseMark s_phaseMarks[kMaxPhaseMarks];
int s_phaseMarkCount = 0;
bool s_phasesWritten = false;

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
    if (!enabled() || s_phaseMarkCount == kMaxPhaseMarks) return;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    s_phaseMarks[s_phaseMarkCount++] = {phase, now.tv_sec * 1000000000LL + now.tv_nsec};
}

bool StartupPhases::write() {
    if (!enabled() || s_phasesWritten) return false;
    s_phasesWritten = true;
    std::FILE* out = std::fopen(phaseFile(), "w");
    if (!out) return false;
    for (int i = 0; i < s_phaseMarkCount; ++i) std::fprintf(out, "%s %lld\n", s_phaseMarks[i].name, s_phaseMarks[i].nanoseconds);
    return std::fclose(out) == 0;
}

}  // namespace stage
