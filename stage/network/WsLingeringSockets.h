#pragma once

#include "stage/network/WsCloseTimer.h"

#include <chrono>
#include <cstddef>

namespace stage::network {

// Sockets of connections that have ended on this side without the peer's close frame: what
// was queued and the close frame have been handed to the system and the sending side is
// shut, but the peer may still be taking them in, and sending. Closing such a socket with
// input unread would reset the connection, and a reset drops what the system still holds to
// send. So each lingers here, read and its bytes dropped, until the peer ends the connection
// or its close timer is over (the peer made no progress for the stall limit); only then is
// it closed. One thread serves them all,
// and only while there are some: the workers of these connections have ended.
class WsLingeringSockets {
public:
    // Worker: takes a descriptor of its own for a connected socket whose sending side is
    // shut, with the timer of its closing.
    static void adopt(int fd, const WsCloseTimer& timer);
    // Sockets taken and not closed yet.
    static size_t count();
    // Waits at most `limit` for the peers to end every socket taken; closes the others.
    // Run at the program's exit (sockets taken afterwards linger again).
    static void finish(std::chrono::milliseconds limit);
};

}  // namespace stage::network
