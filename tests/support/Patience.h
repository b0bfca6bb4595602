#pragma once
// How long a test waits for another thread, a child process or a peer before it gives up.
// Only a hang should ever reach it: a sanitizer build on a loaded two-core machine can be
// many times slower than a quiet one, so the limit is far beyond any normal wait.
#include <chrono>

namespace stage::test {

constexpr std::chrono::seconds kPatience{120};
constexpr int kPatienceMs = static_cast<int>(kPatience.count() * 1000);

}  // namespace stage::test
