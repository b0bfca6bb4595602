#pragma once
// Standard output goes to /dev/null while it lives: for code that logs by the hundred
// thousand (every log line is printed), where the lines would only bury the test's own
// output. What was printed before it is flushed first.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace stage::test {

class QuietStdout {
public:
    QuietStdout() {
        std::fflush(stdout);
        _saved = ::dup(STDOUT_FILENO);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null >= 0) {
            ::dup2(null, STDOUT_FILENO);
            ::close(null);
        }
    }
    ~QuietStdout() {
        std::fflush(stdout);
        if (_saved >= 0) {
            ::dup2(_saved, STDOUT_FILENO);
            ::close(_saved);
        }
    }
    QuietStdout(const QuietStdout&) = delete;
    QuietStdout& operator=(const QuietStdout&) = delete;

private:
    int _saved = -1;
};

}  // namespace stage::test
