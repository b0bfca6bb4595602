#include "stage/network/WsLingeringSockets.h"

#include "stage/foundation/Log.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace stage::network {

namespace {

using LingerClock = WsCloseTimer::Clock;

struct Lingering {
    int fd;
    WsCloseTimer timer;
};

// Never destroyed: sockets may be taken while the program exits.
struct LingerSet {
    std::mutex mutex;
    std::condition_variable changed;  // a socket closed, or the thread ended
    std::vector<Lingering> added;     // taken, not yet seen by the thread
    size_t open = 0;                  // taken and not closed yet
    bool running = false;             // the thread serves them
    bool stop = false;                // the thread closes everything and ends
    std::thread thread;
    int wake[2] = {-1, -1};  // a byte written to wake[1] ends the thread's wait
};

LingerSet& lingerSet() {
    static auto* instance = new LingerSet();
    return *instance;
}

// Under the lock.
void wakeLingerer(LingerSet& r) {
    const char byte = 1;
    if (r.wake[1] >= 0) (void)!::write(r.wake[1], &byte, 1);
}

// Reads and drops what has come. False once the peer has ended the connection (or it
// failed); a peer that sends without pause is read a bounded amount at a time.
bool dropInput(int fd) {
    unsigned char scrap[16384];
    for (int i = 0; i < 64; ++i) {
        const ssize_t n = ::recv(fd, scrap, sizeof scrap, MSG_DONTWAIT);
        if (n > 0) continue;
        if (n == 0) return false;
        if (errno == EINTR) continue;
        return errno == EAGAIN || errno == EWOULDBLOCK;
    }
    return true;
}

int lingerTimeout(LingerClock::time_point deadline, LingerClock::time_point now) {
    if (deadline <= now) return 0;
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
    return static_cast<int>(std::min<decltype(ms)>(ms, 60 * 1000));
}

void serveLingering(LingerSet& r) {
    std::vector<Lingering> sockets;
    std::vector<pollfd> polled;
    std::unique_lock<std::mutex> lock(r.mutex);
    for (;;) {
        sockets.insert(sockets.end(), r.added.begin(), r.added.end());
        r.added.clear();
        if (r.stop || sockets.empty()) {
            for (const Lingering& s : sockets) ::close(s.fd);
            r.open -= sockets.size();
            r.running = false;
            r.changed.notify_all();
            return;
        }
        lock.unlock();
        LingerClock::time_point now = LingerClock::now();
        LingerClock::time_point first = sockets.front().timer.nextLook(now);
        polled.assign(1, pollfd{r.wake[0], POLLIN, 0});
        for (const Lingering& s : sockets) {
            polled.push_back(pollfd{s.fd, POLLIN, 0});
            first = std::min(first, s.timer.nextLook(now));
        }
        bool failed = false;
        if (::poll(polled.data(), polled.size(), lingerTimeout(first, now)) < 0 && errno != EINTR) {
            stage::log("WebSocket: waiting on closed connections failed (%d); closing them", errno);
            failed = true;
        }
        if (polled[0].revents != 0) {
            char bytes[64];
            while (::read(r.wake[0], bytes, sizeof bytes) > 0) {
            }
        }
        now = LingerClock::now();
        size_t closed = 0;
        for (size_t i = sockets.size(); i-- > 0;) {
            Lingering& s = sockets[i];
            const bool readable = polled[i + 1].revents != 0;
            const bool ended = readable && !dropInput(s.fd);
            if (!ended && !failed) {
                s.timer.looked(now, WsCloseTimer::look(s.fd), true);
                const WsCloseTimer::End end = s.timer.end(now);
                if (end == WsCloseTimer::End::NONE) continue;
                if (end == WsCloseTimer::End::STALLED) {
                    stage::log("WebSocket: the peer of a closed connection took nothing of what was sent before the "
                               "close for %lld ms; dropping the connection",
                               static_cast<long long>(s.timer.stallLimit().count()));
                }
            }
            if (!ended) dropInput(s.fd);  // the time is over: what came is dropped first
            ::close(s.fd);
            s = sockets.back();
            sockets.pop_back();
            ++closed;
        }
        lock.lock();
        if (closed > 0) {
            r.open -= closed;
            r.changed.notify_all();
        }
    }
}

}  // namespace

void WsLingeringSockets::adopt(int fd, const WsCloseTimer& timer) {
    LingerSet& r = lingerSet();
    std::lock_guard<std::mutex> lock(r.mutex);
    if (r.wake[0] < 0 && ::pipe2(r.wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        r.wake[0] = r.wake[1] = -1;
        ::close(fd);
        return;
    }
    r.added.push_back(Lingering{fd, timer});
    ++r.open;
    if (r.running) {
        wakeLingerer(r);
        return;
    }
    // One that ended has returned, or is returning: it takes the lock no more.
    if (r.thread.joinable()) r.thread.join();
    try {
        r.thread = std::thread([&r] { serveLingering(r); });
        r.running = true;
    } catch (const std::system_error&) {
        r.added.pop_back();
        --r.open;
        ::close(fd);
    }
}

size_t WsLingeringSockets::count() {
    LingerSet& r = lingerSet();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.open;
}

void WsLingeringSockets::finish(std::chrono::milliseconds limit) {
    LingerSet& r = lingerSet();
    std::unique_lock<std::mutex> lock(r.mutex);
    r.changed.wait_for(lock, limit, [&] { return r.open == 0; });
    r.stop = true;
    wakeLingerer(r);
    r.changed.wait(lock, [&] { return !r.running; });
    r.stop = false;
    std::thread ended = std::move(r.thread);
    lock.unlock();
    if (ended.joinable()) ended.join();
}

}  // namespace stage::network
