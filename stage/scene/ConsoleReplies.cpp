/*
 * Keeps what each console client is sent in command order. A reply goes straight to the client's
 * outbox while no answer is due to it, and otherwise into the held queue behind the open place. So
 * openAnswer, answer and finishAnswer can fill in output later without letting the replies of
 * later commands overtake it. Finishing the front place moves it, and the finished entries behind
 * it, to the outbox for the console thread. Sessions and replies share _mutex, while log lines sit
 * under _logMutex until flushLog, which never holds both.
 */
#include "stage/scene/ConsoleReplies.h"

#include <algorithm>
#include <cstring>

#include "stage/foundation/Log.h"
#include "stage/scene/ConsoleWire.h"

namespace stage {

namespace {

// Log lines the console thread has not handed out yet; more would only overflow every
// client, so they are not forwarded.
constexpr size_t kMaxLogQueue = 512 * 1024;

}  // namespace

// Finds sessions driven by hand as well, so callers that queue bytes must check handDriven. The
// pointer is good only while the mutex is held.
ConsoleSession* ConsoleReplies::clientLocked(int client) {
    const auto found = _byNumber.find(client);
    return found != _byNumber.end() ? found->second : nullptr;
}

ConsoleSession* ConsoleReplies::add(std::unique_ptr<ConsoleSession> session) {
    std::lock_guard<std::mutex> lock(_mutex);
    // Numbered and entered in the map under one lock, so no thread can look up a half-registered
    // client.
    session->number = _nextClient++;
    _byNumber[session->number] = session.get();
    _clients.push_back(std::move(session));
    return _clients.back().get();
}

// The number map keeps a raw pointer to the session, so the caller must keep the returned object
// alive until forget has run.
std::unique_ptr<ConsoleSession> ConsoleReplies::take(ConsoleSession* session) {
    std::lock_guard<std::mutex> lock(_mutex);
    for (auto it = _clients.begin(); it != _clients.end(); ++it) {
        if (it->get() == session) {
            std::unique_ptr<ConsoleSession> gone = std::move(*it);
            _clients.erase(it);
            return gone;
        }
    }
    return nullptr;
}

void ConsoleReplies::forget(const ConsoleSession& session) {
    std::lock_guard<std::mutex> lock(_mutex);
    _byNumber.erase(session.number);
}

std::vector<std::unique_ptr<ConsoleSession>> ConsoleReplies::takeAll() {
    std::vector<std::unique_ptr<ConsoleSession>> left;
    std::lock_guard<std::mutex> lock(_mutex);
    // Only the list is emptied. The numbers stay in the map, so each session still needs forget
    // before it is destroyed.
    left.swap(_clients);
    return left;
}

ConsoleSession* ConsoleReplies::sessionFor(int fd, bool* handDriven) {
    std::lock_guard<std::mutex> lock(_mutex);
    for (const auto& client : _clients) {
        if (client->fd == fd) {
            *handDriven = false;
            return client.get();
        }
    }
    *handDriven = true;
    // Indexing creates an empty pointer for a new fd, so the null test below tells first use from
    // a later call, which gets the same session back.
    std::unique_ptr<ConsoleSession>& session = _handDriven[fd];
    if (!session) {
        session = std::make_unique<ConsoleSession>();
        session->fd = fd;
        session->handDriven = true;
        session->number = _nextClient++;
        _byNumber[session->number] = session.get();
    }
    return session.get();
}

void ConsoleReplies::dropSession(ConsoleSession& session) {
    std::lock_guard<std::mutex> lock(_mutex);
    // The number goes first, because the next erase destroys the session and leaves the caller's
    // reference dangling.
    _byNumber.erase(session.number);
    _handDriven.erase(session.fd);
}

// The lock covers only the choice of what to do; the direct send and the log call run after it is
// released.
void ConsoleReplies::reply(int client, const std::string& bytes) {
    int socket = -1;
    bool given = false;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        ConsoleSession* c = clientLocked(client);
        if (c && !c->handDriven) {
            queueLocked(*c, bytes);
            return;
        }
        if (c) {
            socket = c->fd;
        } else if (client > 0 && client < _nextClient) {
            // Gone: said once per client, however often a script sends to it.
            given = true;
            // Indexed by client number: client 5 grows the vector to 6 entries. The check against
            // _nextClient above bounds that growth.
            if (_goneTold.size() <= static_cast<size_t>(client))
                _goneTold.resize(static_cast<size_t>(client) + 1);
            if (_goneTold[static_cast<size_t>(client)])
                return;
            _goneTold[static_cast<size_t>(client)] = true;
        } else {
            // Never given: said once for all such numbers, which take no memory.
            if (_unknownTold)
                return;
            _unknownTold = true;
        }
    }
    if (socket >= 0)
        ConsoleWire::sendWithoutWaiting(socket, bytes.data(), bytes.size());
    else if (given)
        stage::log("Console: client %d has left; what was sent to it is dropped", client);
    else
        stage::log("Console: no client %d was ever connected; what is sent to such numbers is dropped",
                   client);
}

void ConsoleReplies::queueLocked(ConsoleSession& client, const std::string& bytes) {
    if (client.leaving)
        return;
    if (client.held.empty()) {
        client.outbox += bytes;
        return;
    }
    // Behind an answer still due, in a place of their own.
    if (!client.held.back().done)
        client.held.push_back(ConsoleSession::Held{std::string(), true});
    // The last entry is done by now, so successive replies share it: with an answer open, "x" adds
    // an entry and "y" makes it "xy".
    client.held.back().bytes += bytes;
    client.heldBytes += bytes.size();
}

size_t ConsoleReplies::pendingLocked(const ConsoleSession& client) {
    // Uses the published sendingLeft, since sending and sent belong to the console thread and this
    // may run on another.
    return client.sendingLeft + client.outbox.size() + client.heldBytes;
}

ConsoleReplies::Answer ConsoleReplies::openAnswer(int client) {
    Answer answer;
    answer.client = client;
    // A socket driven by hand keeps no place: its main-thread answers go nowhere.
    std::lock_guard<std::mutex> lock(_mutex);
    ConsoleSession* c = clientLocked(client);
    if (c && !c->handDriven && !c->leaving) {
        c->held.push_back(ConsoleSession::Held{std::string(), false});
        // Reply entries use up places too. With firstPlace 3 and two entries already held, the new
        // one is the third and gets place 5.
        answer.place = c->firstPlace + c->held.size() - 1;
        answer.kept = true;
    }
    return answer;
}

ConsoleSession::Held* ConsoleReplies::heldLocked(const Answer& answer, ConsoleSession** owner) {
    if (!answer.kept)
        return nullptr;
    ConsoleSession* client = clientLocked(answer.client);
    // A place below firstPlace has already gone out; testing that first also keeps the unsigned
    // subtraction from wrapping. With firstPlace 4, place 6 is index 2.
    if (!client || client->leaving || client->overflowed || answer.place < client->firstPlace ||
        answer.place - client->firstPlace >= client->held.size())
        return nullptr;
    *owner = client;
    return &client->held[answer.place - client->firstPlace];
}

void ConsoleReplies::answer(const Answer& answer, const std::string& bytes) {
    std::lock_guard<std::mutex> lock(_mutex);
    ConsoleSession* client = nullptr;
    ConsoleSession::Held* held = heldLocked(answer, &client);
    if (!held)
        return;
    // The bytes stay in the held place, even at the front of the queue, until finishAnswer
    // releases them.
    held->bytes += bytes;
    client->heldBytes += bytes.size();
    // Answers it does not take are not kept without bound: the console drops it.
    if (pendingLocked(*client) > kMaxPendingOutput)
        client->overflowed = true;
}

void ConsoleReplies::finishAnswer(const Answer& answer) {
    std::lock_guard<std::mutex> lock(_mutex);
    ConsoleSession* client = nullptr;
    ConsoleSession::Held* held = heldLocked(answer, &client);
    if (!held)
        return;
    // The extra byte is the string's terminating zero, which is sent along with the prompt.
    const size_t promptBytes = std::strlen(ConsoleWire::kPrompt) + 1;
    held->bytes.append(ConsoleWire::kPrompt, promptBytes);
    client->heldBytes += promptBytes;
    held->done = true;
    // Releases finished entries from the front only. If place 4 is open and 5 and 6 are done,
    // finishing 4 sends all three and firstPlace becomes 7; finishing 6 before 4 moves nothing.
    while (!client->held.empty() && client->held.front().done) {
        client->heldBytes -= client->held.front().bytes.size();
        client->outbox += client->held.front().bytes;
        client->held.pop_front();
        ++client->firstPlace;
    }
}

bool ConsoleReplies::isBackedUp(const ConsoleSession& client) {
    std::lock_guard<std::mutex> lock(_mutex);
    return isBackedUpLocked(client);
}

bool ConsoleReplies::isBackedUpLocked(const ConsoleSession& client) {
    // Reads sending and sent directly, which is exact but allowed only on the thread that owns
    // them. Held bytes count, so a long unfinished answer also holds back input.
    const size_t pending = client.sending.size() - client.sent + client.outbox.size() + client.heldBytes;
    return pending >= kReplyBacklog || client.queuedJobs >= kMaxQueuedJobs;
}

bool ConsoleReplies::isOverReplyBacklog(int client) {
    std::lock_guard<std::mutex> lock(_mutex);
    const ConsoleSession* c = clientLocked(client);
    return c && pendingLocked(*c) >= kReplyBacklog;
}

bool ConsoleReplies::isLeaving(const ConsoleSession& client) {
    std::lock_guard<std::mutex> lock(_mutex);
    return client.leaving;
}

bool ConsoleReplies::mayRunInput(const ConsoleSession& client) {
    std::lock_guard<std::mutex> lock(_mutex);
    // Calls the Locked variant because _mutex is not recursive.
    return !client.leaving && !isBackedUpLocked(client);
}

void ConsoleReplies::markLeaving(int client) {
    std::lock_guard<std::mutex> lock(_mutex);
    if (ConsoleSession* c = clientLocked(client))
        c->leaving = true;
}

// The subtraction stops at zero: with 3 jobs counted, -5 leaves 0 instead of wrapping to a huge
// count that would block the client's input.
void ConsoleReplies::countJobs(int client, long pieces) {
    std::lock_guard<std::mutex> lock(_mutex);
    ConsoleSession* c = clientLocked(client);
    if (!c)
        return;
    if (pieces >= 0)
        c->queuedJobs += static_cast<size_t>(pieces);
    else
        c->queuedJobs -= std::min(c->queuedJobs, static_cast<size_t>(-pieces));
}

void ConsoleReplies::queueLog(const char* line) {
    if (!_forwardLog || !line)
        return;
    std::string copy(line);  // made before the lock: other loggers wait only for the append
    std::lock_guard<std::mutex> lock(_logMutex);
    // A line that does not fit is dropped whole, though a shorter one may still fit: at 524280
    // bytes queued, 10 more exceed the 524288 limit and 5 do not.
    if (_logBytes + copy.size() > kMaxLogQueue)
        return;
    _logBytes += copy.size();
    _log.push_back(std::move(copy));
}

void ConsoleReplies::flushLog() {
    std::vector<std::string> lines;
    {
        std::lock_guard<std::mutex> lock(_logMutex);
        lines.swap(_log);
        _logBytes = 0;
    }
    if (lines.empty())
        return;
    // Lines go directly to the outbox, so they can appear ahead of a held answer. With no clients
    // they are discarded, and sessions driven by hand get none.
    std::lock_guard<std::mutex> lock(_mutex);
    for (const auto& client : _clients)
        if (!client->leaving)
            for (const std::string& line : lines)
                client->outbox += line;
}

}  // namespace stage
