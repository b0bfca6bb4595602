#pragma once
// A fork of the test program that runs one function and ends, for the tests of what a
// process leaves behind when it is killed or its writes fail. The child ends with _exit:
// no exit handler and no destructor of the parent's objects runs in it.
#include <cstddef>
#include <functional>

namespace stage::test {

// Runs body in a child process and waits for it; the child's wait status (body's result
// is its exit code). -1 when no child could be made.
int runInChild(const std::function<int()>& body);

// In a child: writes that would take a file past `bytes` fail there. `killed`: the process
// dies at that write (SIGXFSZ, without a core file), as if killed in the middle of it;
// else the write fails with EFBIG, as on a full disk. SIZE_MAX lifts the limit again.
void limitFileSize(size_t bytes, bool killed);

// The signal that ended a child, or 0 when it exited.
int signalOf(int status);
// The exit code of a child, or -1 when a signal ended it.
int exitCodeOf(int status);

}  // namespace stage::test
