// The game host's start-up, phase by phase: runs `stage-game --headless --frames 1` as a
// whole process several times and reports the median of each phase (process start to
// main, GL context, director and renderer, script stack and module registration, start
// script, first frame, exit) with its page faults and the peak memory at its end, then the
// whole run, CPU time, page faults and peak memory. A program that only makes the host's
// GL context (bench_context_floor) runs interleaved with it: the least a start costs with
// this machine's graphics driver, and the host's own share above it. When another
// engine's runner is given (`--compare "love"`), an empty game of it runs interleaved
// too and the ratio of the medians is reported.
//
//   bench_startup [--runs N] [--host PATH] [--game DIR] [--floor PATH] [--compare COMMAND]
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

namespace {

long long monotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000000000LL + now.tv_nsec;
}

struct RunResult {
    bool ok = false;
    long long wallNs = 0;
    double userMs = 0, systemMs = 0;
    long minorFaults = 0, majorFaults = 0;
    long peakKiB = 0;
    std::vector<std::pair<std::string, long long>> phasesNs;  // in order, durations
    // Per phase as well: page faults taken in it and the peak resident memory at its end
    // (the last phase, up to exit, has neither).
    std::vector<long> phaseFaults, phasePeakKiB;
};

// Runs argv with `extraEnv` added, output thrown away; the phases file (if any) is read
// after the process ends.
RunResult runOnce(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv,
                  const std::string& phasesFile) {
    RunResult result;
    std::vector<std::string> envStore;
    for (char** e = environ; *e; ++e) envStore.emplace_back(*e);
    for (const std::string& e : extraEnv) envStore.push_back(e);
    std::vector<char*> envp, argv;
    for (std::string& e : envStore) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> argStore(args);
    for (std::string& a : argStore) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (!phasesFile.empty()) ::unlink(phasesFile.c_str());

    const long long start = monotonicNs();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        std::fprintf(stderr, "bench_startup: cannot start %s: %s\n", argv[0], std::strerror(spawned));
        return result;
    }
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    const long long end = monotonicNs();
    result.wallNs = end - start;
    result.userMs = usage.ru_utime.tv_sec * 1e3 + usage.ru_utime.tv_usec / 1e3;
    result.systemMs = usage.ru_stime.tv_sec * 1e3 + usage.ru_stime.tv_usec / 1e3;
    result.minorFaults = usage.ru_minflt;
    result.majorFaults = usage.ru_majflt;
    result.peakKiB = usage.ru_maxrss;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "bench_startup: %s ended with status %d\n", argv[0], status);
        return result;
    }
    result.ok = true;
    if (phasesFile.empty()) return result;

    std::ifstream in(phasesFile);
    std::string line, name, previousName = "spawn";
    long long stamp = 0, previous = start;
    long faults = 0, previousFaults = 0, peakKiB = 0;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        if (!(fields >> name >> stamp)) break;
        // A host that marks time only: the memory columns stay at zero.
        if (!(fields >> faults >> peakKiB)) faults = peakKiB = 0;
        result.phasesNs.emplace_back(previousName + ".." + name, stamp - previous);
        result.phaseFaults.push_back(faults - previousFaults);
        result.phasePeakKiB.push_back(peakKiB);
        previousName = name;
        previous = stamp;
        previousFaults = faults;
    }
    // A host built before the phases were marked: only the whole run counts.
    if (result.phasesNs.empty()) return result;
    result.phasesNs.emplace_back(previousName + "..exit", end - previous);
    return result;
}

template <typename T>
double median(std::vector<T> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? static_cast<double>(values[n / 2]) : (static_cast<double>(values[n / 2 - 1]) + values[n / 2]) / 2.0;
}

std::string makeTempDir(const char* tag) {
    std::string pattern = std::string("/tmp/stage-startup-") + tag + "-XXXXXX";
    if (!::mkdtemp(pattern.data())) return {};
    return pattern;
}

// An empty game for the comparison runner: it quits once its first frame is drawn.
bool writeEmptyGame(const std::string& dir) {
    std::ofstream main(dir + "/main.lua");
    main << "local drawn = false\n"
            "function love.draw() drawn = true end\n"
            "function love.update() if drawn then love.event.quit() end end\n";
    return static_cast<bool>(main);
}

void usage() {
    std::fprintf(stderr, "usage: bench_startup [--runs N] [--host PATH] [--game DIR] [--floor PATH] [--compare COMMAND]\n");
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 20;
    std::string host = STAGE_GAME_HOST, floor = STAGE_CONTEXT_FLOOR, game, compare;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--runs" && hasValue) {
            runs = std::atoi(argv[++i]);
        } else if (arg == "--host" && hasValue) {
            host = argv[++i];
        } else if (arg == "--game" && hasValue) {
            game = argv[++i];
        } else if (arg == "--floor" && hasValue) {
            floor = argv[++i];
        } else if (arg == "--compare" && hasValue) {
            compare = argv[++i];
        } else {
            usage();
            return 2;
        }
    }
    if (runs < 1) {
        usage();
        return 2;
    }

    const std::string work = makeTempDir("host");
    if (work.empty()) {
        std::fprintf(stderr, "bench_startup: cannot make a scratch folder\n");
        return 1;
    }
    const std::string phasesFile = work + "/phases";
    std::vector<std::string> hostArgs = {host, "--headless", "--frames", "1", "--writable", work + "/writable"};
    if (!game.empty()) hostArgs.insert(hostArgs.end(), {"--game", game});
    const std::vector<std::string> hostEnv = {"STAGE_STARTUP_PHASES=" + phasesFile};

    std::string emptyGame;
    std::vector<std::string> compareArgs;
    if (!compare.empty()) {
        emptyGame = makeTempDir("empty");
        if (emptyGame.empty() || !writeEmptyGame(emptyGame)) {
            std::fprintf(stderr, "bench_startup: cannot write the empty game\n");
            return 1;
        }
        compareArgs = {compare, emptyGame};
    }

    std::vector<std::string> floorArgs;
    if (!floor.empty()) floorArgs = {floor};

    // One run of each first, not counted: the files are in the page cache afterwards.
    runOnce(hostArgs, hostEnv, phasesFile);
    if (!floorArgs.empty()) runOnce(floorArgs, {}, "");
    // The other engine draws offscreen too, as our host does with --headless.
    const std::vector<std::string> compareEnv = {"SDL_VIDEODRIVER=offscreen"};
    if (!compareArgs.empty()) runOnce(compareArgs, compareEnv, "");

    std::vector<std::string> phaseOrder;
    std::map<std::string, std::vector<long long>> phases;
    std::map<std::string, std::vector<long>> phaseFaults, phasePeaks;
    std::vector<long long> wall, floorWall, compareWall;
    long floorPeakKiB = 0;
    std::vector<double> user, system;
    std::vector<long> faults;
    long peakKiB = 0;
    for (int run = 0; run < runs; ++run) {
        RunResult r = runOnce(hostArgs, hostEnv, phasesFile);
        if (!r.ok) return 1;
        wall.push_back(r.wallNs);
        user.push_back(r.userMs);
        system.push_back(r.systemMs);
        faults.push_back(r.minorFaults + r.majorFaults);
        peakKiB = std::max(peakKiB, r.peakKiB);
        for (size_t i = 0; i < r.phasesNs.size(); ++i) {
            const std::string& name = r.phasesNs[i].first;
            if (!phases.count(name)) phaseOrder.push_back(name);
            phases[name].push_back(r.phasesNs[i].second);
            if (i < r.phaseFaults.size()) {
                phaseFaults[name].push_back(r.phaseFaults[i]);
                phasePeaks[name].push_back(r.phasePeakKiB[i]);
            }
        }
        if (!floorArgs.empty()) {
            RunResult f = runOnce(floorArgs, {}, "");
            if (!f.ok) return 1;
            floorWall.push_back(f.wallNs);
            floorPeakKiB = std::max(floorPeakKiB, f.peakKiB);
        }
        if (!compareArgs.empty()) {
            RunResult c = runOnce(compareArgs, compareEnv, "");
            if (!c.ok) return 1;
            compareWall.push_back(c.wallNs);
        }
    }

    double sumOfPhases = 0;
    for (const std::string& name : phaseOrder) {
        const double ms = median(phases[name]) / 1e6;
        sumOfPhases += ms;
        if (phaseFaults.count(name))
            std::printf("startup phase=%s median_ms=%.2f page_faults=%.0f peak_mib_at_end=%.1f\n", name.c_str(), ms,
                        median(phaseFaults[name]), median(phasePeaks[name]) / 1024.0);
        else
            std::printf("startup phase=%s median_ms=%.2f\n", name.c_str(), ms);
    }
    const double wallMs = median(wall) / 1e6;
    std::printf("startup runs=%d wall_median_ms=%.2f phases_sum_ms=%.2f user_ms=%.1f sys_ms=%.1f page_faults=%.0f "
                "peak_mib=%.1f\n",
                runs, wallMs, sumOfPhases, median(user), median(system), median(faults), peakKiB / 1024.0);
    if (!floorWall.empty()) {
        const double floorMs = median(floorWall) / 1e6;
        std::printf("startup floor wall_median_ms=%.2f peak_mib=%.1f above_floor_ms=%.2f above_floor_mib=%.1f\n",
                    floorMs, floorPeakKiB / 1024.0, wallMs - floorMs, (peakKiB - floorPeakKiB) / 1024.0);
    }
    if (!compareWall.empty()) {
        const double otherMs = median(compareWall) / 1e6;
        std::printf("startup compare=%s wall_median_ms=%.2f ratio=%.3f\n", compare.c_str(), otherMs, wallMs / otherMs);
    }
    std::error_code ignored;
    std::filesystem::remove_all(work, ignored);
    if (!emptyGame.empty()) std::filesystem::remove_all(emptyGame, ignored);
    return 0;
}
