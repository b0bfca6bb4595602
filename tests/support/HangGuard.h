#pragma once
// Ends the test program when the guarded code does not return in time, so that a hang
// fails the test instead of stalling the run.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>

namespace stage::test {

class HangGuard {
public:
    HangGuard(const char* what, std::chrono::seconds limit)
        : _watch([this, what, limit] {
              if (_returned.get_future().wait_for(limit) != std::future_status::ready) {
                  std::fprintf(stderr, "%s did not return\n", what);
                  std::abort();
              }
          }) {}
    ~HangGuard() {
        _returned.set_value();
        _watch.join();
    }
    HangGuard(const HangGuard&) = delete;
    HangGuard& operator=(const HangGuard&) = delete;

private:
    std::promise<void> _returned;
    std::thread _watch;
};

}  // namespace stage::test
