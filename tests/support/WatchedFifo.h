#pragma once
// A FIFO where a program keeps a file of its own, for the tests of code that must never
// open one (the open waits for the other end, for ever). While the object lives a thread
// watches it: a reader or a writer still waiting after kPatience is let go (the FIFO
// opened for writing and closed; opened for reading and what the writer writes read until
// it closes), so that a fault fails the test instead of hanging it.
#include "support/Patience.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace stage::test {

class WatchedFifo {
public:
    explicit WatchedFifo(const std::string& path) : _path(path), _made(::mkfifo(path.c_str(), 0600) == 0) {
        struct stat info;
        if (_made && ::lstat(path.c_str(), &info) == 0) _inode = info.st_ino;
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
    // A writer waited on the FIFO until the watcher let it go.
    bool heldAWriter() const { return _heldAWriter; }

private:
    void watch() {
        std::unique_lock<std::mutex> hold(_mutex);
        while (!_stop) {
            if (_wake.wait_for(hold, kPatience, [this] { return _stop.load(); })) return;
            // Only the FIFO made here: the program may have put a file of its own there since.
            struct stat info;
            if (::lstat(_path.c_str(), &info) != 0 || !S_ISFIFO(info.st_mode) || info.st_ino != _inode) continue;
            // Opening for writing without waiting succeeds only while a reader waits.
            int fd = ::open(_path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                _heldAReader = true;
                ::close(fd);
                continue;
            }
            hold.unlock();
            letAWriterGo();
            hold.lock();
        }
    }

    // Opening for reading never waits, and lets a waiting writer go; a read then finds the
    // end of the file at once only when no writer has the FIFO open. What a writer writes is
    // read, so that it is not stopped by a FIFO without a reader, until it closes it.
    void letAWriterGo() {
        const int fd = ::open(_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return;
        char buffer[8192];
        while (!_stop) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n == 0) break;
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno != EAGAIN) break;
            _heldAWriter = true;
            if (n < 0) {
                pollfd wait{fd, POLLIN, 0};
                ::poll(&wait, 1, 100);
            }
        }
        ::close(fd);
    }

    std::string _path;
    bool _made;
    ino_t _inode = 0;
    std::atomic<bool> _heldAReader{false};
    std::atomic<bool> _heldAWriter{false};
    std::mutex _mutex;
    std::condition_variable _wake;
    std::atomic<bool> _stop{false};
    std::thread _watcher;
};

}  // namespace stage::test
