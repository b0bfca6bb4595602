/*
 * Serves the console's sockets on one thread. Each turn of the loop polls the listening socket,
 * the wake eventfd and the clients, accepts newcomers, passes input to the line reader, then moves
 * log lines and queued replies out and drops finished or stalled clients. Only this thread changes
 * the client list while it runs, so it walks the list without the lock and takes the replies'
 * mutex for the fields other threads write. A caller must win claim before start; the loop gives
 * the claim back as its last step.
 */
#include "stage/scene/ConsoleServer.h"

#include <arpa/inet.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "stage/foundation/Log.h"
#include "stage/scene/ConsoleWire.h"

namespace stage {

namespace {

// How long a stopping console lets its clients take what is due to them.
constexpr std::chrono::milliseconds kFlushLimit(250);
// Longest wait in one poll. Neither stop nor a queued reply writes to the eventfd, so this bounds
// how late the loop notices them.
constexpr int kPollMilliseconds = 16;
constexpr std::chrono::milliseconds kDefaultStallLimit = std::chrono::seconds(30);

}  // namespace

ConsoleServer::ConsoleServer(ConsoleReplies& replies, ConsoleLineReader& reader)
    : _replies(replies), _reader(reader), _stallLimitMs(kDefaultStallLimit.count()) {
    // If this fails, _wake stays negative: wake does nothing, poll ignores the entry, and the loop
    // relies on its timeout.
    _wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

ConsoleServer::~ConsoleServer() {
    // The thread must end before the eventfd closes, since the loop polls and reads it.
    stop();
    if (_wake >= 0)
        ::close(_wake);
}

bool ConsoleServer::claim() {
    // Marked started before the thread exists, so two quick calls cannot both start one.
    bool expected = false;
    return _running.compare_exchange_strong(expected, true);
}

void ConsoleServer::start(int fd) {
    // Assigning to a std::thread that is still joinable ends the program, so a finished loop has
    // to be joined first.
    if (_thread.joinable())
        _thread.join();  // a loop that ended by itself
    _listenSocket = fd;
    // Reset before the thread exists; a value left true by an earlier stop would end the new loop
    // at once.
    _endRequested = false;
    _thread = std::thread(&ConsoleServer::loop, this);
}

void ConsoleServer::stop() {
    // Makes a repeated stop harmless. The loop's own thread must not call this, as it cannot join
    // itself.
    if (_thread.joinable()) {
        _endRequested = true;
        _thread.join();
    }
}

void ConsoleServer::wake() {
    const uint64_t one = 1;
    // Adds one to the eventfd's counter, so several wakes before the next read merge into one. The
    // result can be ignored: a full counter is already readable.
    if (_wake >= 0)
        (void)!::write(_wake, &one, sizeof one);
}

int ConsoleServer::openListeningSocket(int port, bool anyAddress) {
    char service[32];
    std::snprintf(service, sizeof service, "%d", port);
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    // With a null host, AI_PASSIVE makes getaddrinfo return the wildcard address, which accepts
    // connections on every interface.
    hints.ai_flags = anyAddress ? AI_PASSIVE : 0;
    addrinfo* addresses = nullptr;
    const int error = ::getaddrinfo(anyAddress ? nullptr : "127.0.0.1", service, &hints, &addresses);
    if (error != 0) {
        std::fprintf(stderr, "net_listen error for %s: %s", service, ::gai_strerror(error));
        return -1;
    }
    int listenfd = -1;
    addrinfo* bound = nullptr;
    for (addrinfo* a = addresses; a; a = a->ai_next) {
        listenfd = ::socket(a->ai_family, a->ai_socktype, a->ai_protocol);
        if (listenfd < 0)
            continue;
        const int on = 1;
        ::setsockopt(listenfd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        if (::bind(listenfd, a->ai_addr, a->ai_addrlen) == 0) {
            bound = a;
            break;
        }
        ::close(listenfd);
        listenfd = -1;
    }
    if (!bound) {
        std::perror("net_listen:");
        ::freeaddrinfo(addresses);
        return -1;
    }
    ::listen(listenfd, 50);

    // The port the socket really has: the system's choice when asked for port 0.
    int boundPort = port;
    sockaddr_storage local{};
    socklen_t localLength = sizeof local;
    if (::getsockname(listenfd, reinterpret_cast<sockaddr*>(&local), &localLength) == 0) {
        if (local.ss_family == AF_INET)
            boundPort = ntohs(reinterpret_cast<const sockaddr_in*>(&local)->sin_port);
        else if (local.ss_family == AF_INET6)
            boundPort = ntohs(reinterpret_cast<const sockaddr_in6*>(&local)->sin6_port);
    }
    char text[INET6_ADDRSTRLEN] = "";
    // This points into the getaddrinfo list, so the list is freed only after the address has been
    // turned into text.
    const void* raw = bound->ai_family == AF_INET
                          ? static_cast<const void*>(&reinterpret_cast<sockaddr_in*>(bound->ai_addr)->sin_addr)
                          : static_cast<const void*>(&reinterpret_cast<sockaddr_in6*>(bound->ai_addr)->sin6_addr);
    if (::inet_ntop(bound->ai_family, raw, text, sizeof text))
        stage::log("Console: listening on  %s : %d", text, boundPort);
    else
        std::perror("inet_ntop");
    ::freeaddrinfo(addresses);
    return listenfd;
}

void ConsoleServer::loop() {
    // A client that goes between the poll and the accept must not leave the thread
    // waiting in accept.
    const int flags = ::fcntl(_listenSocket, F_GETFL);
    if (flags >= 0)
        ::fcntl(_listenSocket, F_SETFL, flags | O_NONBLOCK);

    std::vector<pollfd> polled;
    std::vector<ConsoleSession*> clients;
    while (!_endRequested) {
        // Slot 0 is the listening socket and slot 1 the eventfd, so clients[i] matches polled[i +
        // 2]. A client accepted this turn is in neither list and is first read next turn, though
        // sendReplies already serves it.
        polled.assign(1, pollfd{_listenSocket, POLLIN, 0});
        polled.push_back(pollfd{_wake, POLLIN, 0});
        clients.clear();
        {
            std::lock_guard<std::mutex> lock(_replies.mutex());
            for (const auto& client : _replies.clientsLocked()) {
                // Held bytes are left out because they cannot be sent yet; asking for POLLOUT on
                // their account would make poll return at once, again and again.
                const size_t pending = client->sending.size() - client->sent + client->outbox.size();
                short events = 0;
                // A socket whose peer has closed stays readable, so polling it for input would
                // spin. A backed-up client's bytes wait in the kernel, which in time slows its
                // sending.
                if (!client->readClosed && !ConsoleReplies::isBackedUpLocked(*client))
                    events |= POLLIN;
                if (pending > 0)
                    events |= POLLOUT;
                polled.push_back(pollfd{client->fd, events, 0});
                clients.push_back(client.get());
            }
        }
        if (::poll(polled.data(), polled.size(), kPollMilliseconds) < 0 && errno != EINTR)
            _replies.queueLog("Abnormal error in select()\n");
        if (polled[0].revents & POLLIN)
            acceptClients();
        if (polled[1].revents & POLLIN) {
            // Reading resets the counter to zero; otherwise the eventfd would stay readable and
            // poll would no longer wait.
            uint64_t count = 0;
            (void)!::read(_wake, &count, sizeof count);
        }
        // Only this thread removes clients, so the pointers hold until sendReplies.
        for (size_t i = 0; i < clients.size(); ++i) {
            // Hang-ups and errors arrive even when no events were asked for, and count as readable
            // so that the reader is called for them too.
            const bool readable = polled[i + 2].revents & (POLLIN | POLLHUP | POLLERR);
            // Input kept back while replies piled up runs once they have gone.
            if (readable || !clients[i]->input.empty())
                _reader.receive(*clients[i]);
        }
        // Before sendReplies, so forwarded lines leave in the same turn.
        _replies.flushLog();
        sendReplies();
    }

    flushBeforeClosing();
    std::vector<std::unique_ptr<ConsoleSession>> left = _replies.takeAll();
    for (auto& client : left)
        closeClient(std::move(client));
    ::close(_listenSocket);
    _listenSocket = -1;
    // Cleared last, so claim keeps failing until the clients and the listening socket are closed.
    _running = false;
}

// Each round collects the outboxes again, so replies queued meanwhile still go out. It ends when
// no socket has bytes left to take or the limit is reached; answers still held are not waited for.
void ConsoleServer::flushBeforeClosing() {
    const auto deadline = ConsoleSession::Clock::now() + kFlushLimit;
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(_replies.mutex());
            for (const auto& client : _replies.clientsLocked()) {
                if (!client->outbox.empty() && !client->leaving) {
                    client->sending.erase(0, client->sent);
                    client->sent = 0;
                    client->sending += client->outbox;
                    client->outbox.clear();
                }
            }
        }
        // Only this thread changes the list and the bytes being sent.
        std::vector<pollfd> taking;
        for (const auto& client : _replies.clientsLocked()) {
            if (client->leaving || client->failed || client->sent >= client->sending.size())
                continue;
            const ssize_t n = ConsoleWire::sendWithoutWaiting(client->fd, client->sending.data() + client->sent,
                                                 client->sending.size() - client->sent);
            if (n < 0) {
                client->failed = true;
                continue;
            }
            client->sent += static_cast<size_t>(n);
            // A partial send means the socket is full for now, so it joins the set to wait on.
            if (client->sent < client->sending.size())
                taking.push_back(pollfd{client->fd, POLLOUT, 0});
        }
        // Recomputed each round to shorten the last wait: with 240 of the 250 ms gone, poll gets
        // 10 ms instead of 16.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - ConsoleSession::Clock::now());
        if (taking.empty() || left.count() <= 0)
            return;
        ::poll(taking.data(), taking.size(), static_cast<int>(std::min<int64_t>(left.count(), kPollMilliseconds)));
    }
}

void ConsoleServer::acceptClients() {
    // Takes every waiting connection in one turn. It ends on accept failing, so the listening
    // socket has to be non-blocking, as loop sets it.
    for (;;) {
        const int fd = ::accept4(_listenSocket, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR)
                continue;
            return;  // none left, or none can be taken now: the next poll tells
        }
        auto client = std::make_unique<ConsoleSession>();
        client->fd = fd;
        // A default time point is the clock's epoch, which the stall checks could take for a very
        // long silence.
        client->lastReceived = client->lastSent = ConsoleSession::Clock::now();
        // Filled before add, while no other thread can reach the session, so the prompt comes
        // before any reply.
        client->outbox = ConsoleWire::withZero(ConsoleWire::kPrompt);
        _replies.add(std::move(client));
    }
}

void ConsoleServer::removeClient(ConsoleSession* client) {
    std::unique_ptr<ConsoleSession> gone = _replies.take(client);
    if (gone)
        closeClient(std::move(gone));
}

void ConsoleServer::closeClient(std::unique_ptr<ConsoleSession> client) {
    // The upload first: once the socket closes, the peer may look at the file.
    if (client->upload) {
        std::fclose(client->upload);
        // Cleared because the session's destructor closes any upload still set, and this file must
        // not be closed twice.
        client->upload = nullptr;
    }
    // The number goes before the session is destroyed at the end of this function, so no other
    // thread can look up a dead pointer.
    _replies.forget(*client);
    ::close(client->fd);
}

void ConsoleServer::sendReplies() {
    const auto now = ConsoleSession::Clock::now();
    const std::chrono::milliseconds stallLimit(_stallLimitMs.load());
    // Clients to drop are collected here, since removing one during the walk would invalidate the
    // iteration.
    std::vector<ConsoleSession*> gone;
    // Only this thread changes the list, so it can be walked without the lock.
    for (const auto& owned : _replies.clientsLocked()) {
        ConsoleSession& client = *owned;
        bool answersDue = false;
        bool overflowed = false;
        {
            std::lock_guard<std::mutex> lock(_replies.mutex());
            answersDue = !client.held.empty();
            overflowed = client.overflowed;
            // Checked before the outbox is moved, so replies still queued there are discarded when
            // a client leaves.
            if (client.leaving) {
                gone.push_back(&client);
                continue;
            }
            if (!client.outbox.empty()) {
                // Drops the part already sent before adding more: 100 bytes with 60 sent and 30
                // queued become 70 with sent at 0. The send itself can then run without the lock.
                client.sending.erase(0, client.sent);
                client.sent = 0;
                client.sending += client.outbox;
                client.outbox.clear();
            }
        }
        if (client.failed) {
            gone.push_back(&client);
            continue;
        }
        if (client.sent < client.sending.size()) {
            const ssize_t n = ConsoleWire::sendWithoutWaiting(client.fd, client.sending.data() + client.sent,
                                                 client.sending.size() - client.sent);
            if (n < 0) {
                gone.push_back(&client);
                continue;
            }
            client.sent += static_cast<size_t>(n);
            if (n > 0)
                client.lastSent = now;
        }
        const size_t waiting = client.sending.size() - client.sent;
        // With nothing to send the clock is kept current, so the stall time counts only from when
        // bytes begin to wait.
        if (waiting == 0) {
            client.sending.clear();
            client.sent = 0;
            client.lastSent = now;
        }
        bool backedUp = false;
        {
            std::lock_guard<std::mutex> lock(_replies.mutex());
            // Published under the lock for pendingLocked, which other threads use to judge the
            // backlog.
            client.sendingLeft = waiting;
            backedUp = ConsoleReplies::isBackedUpLocked(client);
        }
        // Commands kept back behind unsent replies or main-thread work are not the
        // client's stall.
        if (backedUp)
            client.lastReceived = now;
        const bool unfinished = !client.input.empty() || client.stage != ConsoleSession::Stage::Command;
        // Any progress renews lastSent, so a slow reader is not dropped for time alone. At the
        // default limit, one that takes nothing for over 30 seconds is, and so is one with more
        // than 1 MiB waiting.
        if (overflowed || waiting > ConsoleReplies::kMaxPendingOutput || (waiting > 0 && now - client.lastSent > stallLimit)) {
            stage::log("Console: dropped client %d, it stopped reading (%zu bytes waiting)",
                       client.number, waiting);
            gone.push_back(&client);
        } else if (unfinished && now - client.lastReceived > stallLimit) {
            stage::log("Console: dropped client %d, it left %s unfinished for %lld ms", client.number,
                       client.stage == ConsoleSession::Stage::Command ? "a command line" : "an upload",
                       static_cast<long long>(stallLimit.count()));
            gone.push_back(&client);
        } else if (client.readClosed && waiting == 0 && !unfinished && !answersDue) {
            gone.push_back(&client);  // it closed its side and has had every reply
        }
    }
    // Each pointer is dead after its call, because removeClient destroys the session.
    for (ConsoleSession* client : gone)
        removeClient(client);
}

}  // namespace stage
