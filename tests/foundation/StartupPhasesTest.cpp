/*
 * Marks two startup phases around a large memory touch, writes them to a file named by an
 * environment variable, and parses that file back. Each line holds a name, a time, a fault count
 * and a peak in KiB, separated by whitespace.
 */
#include "stage/foundation/StartupPhases.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/mman.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace stage {
namespace {

struct WrittenPhase {
    std::string name;
    long long nanoseconds = 0;
    long faults = 0;
    long peakKiB = 0;
};

// The file is named once per process (at the first question), so this suite is the only
// one that marks phases.
TEST(StartupPhasesTest, MarksCarryTheClockTheFaultsAndThePeakMemory) {
    test::TempDir dir;
    const std::string file = dir.path() + "/phases";
    // Must come before the first call to StartupPhases, which reads the name once.
    ASSERT_EQ(setenv("STAGE_STARTUP_PHASES", file.c_str(), 1), 0);
    ASSERT_TRUE(StartupPhases::enabled());

    StartupPhases::mark("before");
    // 16 MiB touched page by page between the marks.
    const size_t bytes = size_t{16} << 20;
    void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(block, MAP_FAILED);
    // Fresh anonymous pages get memory on first write, so this raises both the fault count and the
    // resident size.
    std::memset(block, 1, bytes);
    StartupPhases::mark("after");
    munmap(block, bytes);
    ASSERT_TRUE(StartupPhases::write());
    EXPECT_FALSE(StartupPhases::write()) << "written once";

    std::ifstream in(file);
    std::vector<WrittenPhase> phases;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        WrittenPhase phase;
        ASSERT_TRUE(fields >> phase.name >> phase.nanoseconds >> phase.faults >> phase.peakKiB) << line;
        phases.push_back(phase);
    }
    ASSERT_EQ(phases.size(), 2u);
    EXPECT_EQ(phases[0].name, "before");
    EXPECT_EQ(phases[1].name, "after");
    EXPECT_GE(phases[1].nanoseconds, phases[0].nanoseconds);
    EXPECT_GT(phases[1].faults, phases[0].faults);
    // The peak is a high-water mark, so an earlier peak can hide part of the growth; 8 MiB leaves
    // room for that.
    EXPECT_GE(phases[1].peakKiB - phases[0].peakKiB, 8 * 1024) << "most of the 16 MiB was resident at once";
}

}  // namespace
}  // namespace stage
