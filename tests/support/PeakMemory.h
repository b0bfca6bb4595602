#pragma once
// Measures how far the process's resident memory rises above where it stood when the probe
// was made: the kernel's high-water mark is reset then (when it allows that) and read back
// later. For tests that bound what hostile input can make the process hold.
#include <cstdio>
#include <cstring>

// ThreadSanitizer maps several bytes of shadow for every byte the program touches, so the
// rise under it says nothing of what the program holds: there the probe reports none, and
// the other trees check the bounds.
#if defined(__SANITIZE_THREAD__)
#define STAGE_PEAK_MEMORY_UNMEASURED 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define STAGE_PEAK_MEMORY_UNMEASURED 1
#endif
#endif

namespace stage::test {

class PeakMemory {
public:
    PeakMemory() {
        if (std::FILE* file = std::fopen("/proc/self/clear_refs", "w")) {
            std::fputs("5", file);  // resets the peak to the current size
            std::fclose(file);
        }
        _start = statusKiB("VmRSS:");
    }

    // Peak resident size since the probe was made, above the size then, in bytes.
    long long riseBytes() const {
#if defined(STAGE_PEAK_MEMORY_UNMEASURED)
        return 0;
#else
        const long long peak = statusKiB("VmHWM:");
        return peak > _start ? (peak - _start) * 1024 : 0;
#endif
    }

    static constexpr long long kMiB = 1024 * 1024;

private:
    static long long statusKiB(const char* field) {
        long long value = 0;
        if (std::FILE* file = std::fopen("/proc/self/status", "r")) {
            char line[256];
            while (std::fgets(line, sizeof line, file)) {
                if (std::strncmp(line, field, std::strlen(field)) == 0) {
                    std::sscanf(line + std::strlen(field), "%lld", &value);
                    break;
                }
            }
            std::fclose(file);
        }
        return value;
    }

    long long _start = 0;
};

}  // namespace stage::test
