#pragma once

#include "stage/network/WebSocket.h"

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace stage::network {

// When a connection the program has closed gives up on its peer. What was queued before the
// close goes first, then the close frame, however slowly the peer reads: the connection is
// dropped only when the peer makes no progress for the stall limit. Progress is what the
// system sees: the peer's system announces room again only once the peer has read a
// window's worth (about 64 KB within one machine, a sixteenth of its receive buffer when
// that is bigger), so a peer reading less than that within the stall limit looks stalled.
// Until the peer's system has acknowledged everything, close frame included, progress is
// its taking more; after that, the room its system announces growing, which a peer's system
// that has our end of the connection tells only with what the peer sends. Dropping the
// connection under a peer that is still reading would reset it, and a peer that sends while
// it reads (one that sends back what it gets, say) would lose the rest. A peer that has
// read everything ends the connection or answers in time; one that does neither is dropped
// once the stall limit has passed without it reading more. The worker of a closing
// connection keeps one, and hands it on with the socket when the socket lingers
// (WsLingeringSockets).
class WsCloseTimer {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr std::chrono::milliseconds kDefaultStallLimit{WebSocket::kCloseStallSeconds * 1000};
    // How often a timer wants its socket looked at.
    static constexpr std::chrono::milliseconds kLookInterval{25};

    // What the system tells of a connected socket.
    struct Look {
        size_t unacknowledged = 0;  // bytes sent that the peer's system has not acknowledged
        uint32_t peerRoom = 0;      // the room for more the peer's system last announced
    };
    static Look look(int fd);

    // The stall limit of timers made afterwards; for tests (kDefaultStallLimit until set).
    static void setStallLimit(std::chrono::milliseconds limit);

    // The closing starts now.
    explicit WsCloseTimer(Clock::time_point now);
    // A timer that is over at `deadline`, whatever the peer does (a failed connection's
    // close time).
    static WsCloseTimer overAt(Clock::time_point deadline);

    // The system took more of what is sent.
    void progressed(Clock::time_point now);
    // What a look at the socket found; `closeFrameOut` tells that the close frame has been
    // handed to the system.
    void looked(Clock::time_point now, const Look& look, bool closeFrameOut);

    enum class End {
        NONE,     // wait on
        STALLED,  // the peer took nothing for the stall limit: some of what was sent is lost
        QUIET,    // the peer's system has everything; the peer read no more for the stall limit
    };
    End end(Clock::time_point now) const;
    std::chrono::milliseconds stallLimit() const { return _stallLimit; }
    // When the socket should be looked at next (at the latest).
    Clock::time_point nextLook(Clock::time_point now) const;

private:
    std::chrono::milliseconds _stallLimit;
    Clock::time_point _lastProgress;
    Clock::time_point _deadline;  // overAt
    bool _fixed = false;          // overAt
    bool _acknowledged = false;   // the peer's system has everything, close frame included
    bool _lookedBefore = false;
    Look _last;
};

}  // namespace stage::network
