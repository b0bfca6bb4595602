#pragma once
// A FIFO where a program keeps a file of its own, for the tests of code that must never
// open one for reading (the open waits for a writer, for ever). While the object lives a
// thread watches it: a reader still waiting after kPatience is let go (the FIFO opened
// for writing and closed), so that a fault fails the test instead of hanging it.
#include "support/Patience.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace stage::test {

class WatchedFifo {
public:
    explicit WatchedFifo(const std::string& path) : _path(path), _made(::mkfifo(path.c_str(), 0600) == 0) {
        if (_made) _watcher = std::thread([this] { watch(); });
    }
    ~WatchedFifo() {
        {
            std::lock_guard<std::mutex> hold(_mutex);
            _stop = true;
        }
        _wake.notify_all();
        if (_watcher.joinable()) _watcher.join();
    }
    WatchedFifo(const WatchedFifo&) = delete;
    WatchedFifo& operator=(const WatchedFifo&) = delete;

    bool made() const { return _made; }
    // A reader waited on the FIFO until the watcher let it go.
    bool heldAReader() const { return _heldAReader; }

private:
    void watch() {
        std::unique_lock<std::mutex> hold(_mutex);
        while (!_stop) {
            if (_wake.wait_for(hold, kPatience, [this] { return _stop; })) return;
            // Opening for writing without waiting succeeds only while a reader waits.
            const int fd = ::open(_path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                _heldAReader = true;
                ::close(fd);
            }
        }
    }

    std::string _path;
    bool _made;
    std::atomic<bool> _heldAReader{false};
    std::mutex _mutex;
    std::condition_variable _wake;
    bool _stop = false;
    std::thread _watcher;
};

}  // namespace stage::test
