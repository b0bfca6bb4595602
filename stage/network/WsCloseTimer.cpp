#include "stage/network/WsCloseTimer.h"

// The kernel's own description of a TCP connection: the room the peer announces is not in
// the C library's copy, which clashes with it (so this file compiles on its own).
#include <netinet/in.h>
#include <linux/sockios.h>
#include <linux/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cstddef>

namespace stage::network {

namespace {

std::atomic<std::chrono::milliseconds::rep> s_stallLimit{WsCloseTimer::kDefaultStallLimit.count()};

}  // namespace

WsCloseTimer::Look WsCloseTimer::look(int fd) {
    Look look;
    int bytes = 0;
    if (::ioctl(fd, SIOCOUTQ, &bytes) == 0 && bytes > 0) look.unacknowledged = static_cast<size_t>(bytes);
    tcp_info info{};
    socklen_t length = sizeof info;
    // An older system tells less: no room then, and a peer that has everything is given
    // the stall limit from then on.
    if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) == 0 &&
        length >= offsetof(tcp_info, tcpi_snd_wnd) + sizeof info.tcpi_snd_wnd) {
        look.peerRoom = info.tcpi_snd_wnd;
    }
    return look;
}

void WsCloseTimer::setStallLimit(std::chrono::milliseconds limit) { s_stallLimit = limit.count(); }

WsCloseTimer::WsCloseTimer(Clock::time_point now) : _stallLimit(s_stallLimit.load()), _lastProgress(now) {}

WsCloseTimer WsCloseTimer::overAt(Clock::time_point deadline) {
    WsCloseTimer timer(deadline);
    timer._fixed = true;
    timer._deadline = deadline;
    return timer;
}

void WsCloseTimer::progressed(Clock::time_point now) { _lastProgress = now; }

void WsCloseTimer::looked(Clock::time_point now, const Look& look, bool closeFrameOut) {
    if (_fixed) return;
    if (!_acknowledged) {
        if (_lookedBefore && look.unacknowledged < _last.unacknowledged) _lastProgress = now;
        if (closeFrameOut && look.unacknowledged == 0) {
            _acknowledged = true;
            _lastProgress = now;
        }
    } else if (look.peerRoom > _last.peerRoom) {
        _lastProgress = now;  // the peer reads on
    }
    _last = look;
    _lookedBefore = true;
}

WsCloseTimer::End WsCloseTimer::end(Clock::time_point now) const {
    if (_fixed) return now >= _deadline ? End::QUIET : End::NONE;
    if (now - _lastProgress < _stallLimit) return End::NONE;
    return _acknowledged ? End::QUIET : End::STALLED;
}

WsCloseTimer::Clock::time_point WsCloseTimer::nextLook(Clock::time_point now) const {
    if (_fixed) return _deadline;
    return std::min(now + kLookInterval, _lastProgress + _stallLimit);
}

}  // namespace stage::network
