#include "stage/network/WsClosingWorkers.h"

#include "stage/foundation/Log.h"
#include "stage/network/WebSocketConnection.h"
#include "stage/network/WsLingeringSockets.h"
#include "stage/network/WsThreadHelper.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <utility>
#include <vector>

namespace stage::network {

namespace {

struct Closing {
    std::thread worker;
    std::shared_ptr<WebSocketConnection> connection;
    bool stopped = false;  // told to stop waiting for the peer's answer
};

// Never destroyed: workers may report their end while the program exits.
struct Registry {
    std::mutex mutex;
    std::condition_variable ended;
    std::vector<Closing> closing;  // oldest first
    std::vector<WsThreadHelper*> open;  // sockets whose worker has started
    size_t maxClosing = WsClosingWorkers::kMaxClosing;
};

// Whether a closing connection still waits for its peer's answer.
bool waits(const Closing& c) { return !c.stopped && !c.connection->hasEnded(); }

// Under the registry's lock: while more than the limit may wait for their peer's answer,
// the one closing longest whose close frame is out stops waiting; when none has its frame
// out yet, the one closing longest stops once its frame is out. Nothing queued is lost.
void keepToLimit(Registry& r) {
    size_t waiting = 0;
    for (const Closing& c : r.closing) waiting += waits(c) ? 1 : 0;
    while (waiting > r.maxClosing) {
        Closing* oldest = nullptr;
        for (Closing& c : r.closing) {
            if (waits(c) && c.connection->closeFrameOut()) {
                oldest = &c;
                break;
            }
        }
        for (auto it = r.closing.begin(); !oldest && it != r.closing.end(); ++it) {
            if (waits(*it)) oldest = &*it;
        }
        if (!oldest) break;  // the others have ended meanwhile
        oldest->stopped = true;
        oldest->connection->stopWaiting();
        --waiting;
    }
}

Registry& registry() {
    static auto* instance = new Registry();
    return *instance;
}

void waitAtExit() {
    // The sockets still open close as the ones the program let go of, and are waited for
    // with them.
    std::vector<WsThreadHelper*> open;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        open.swap(r.open);
    }
    for (WsThreadHelper* helper : open) helper->closeAtExit();
    WsClosingWorkers::finish(WsClosingWorkers::kExitWait);
}

void armExitWait() {
    static std::once_flag armed;
    std::call_once(armed, [] { std::atexit(waitAtExit); });
}

}  // namespace

void WsClosingWorkers::started(WsThreadHelper* helper) {
    armExitWait();
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.open.push_back(helper);
}

void WsClosingWorkers::forget(WsThreadHelper* helper) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.open.erase(std::remove(r.open.begin(), r.open.end(), helper), r.open.end());
}

void WsClosingWorkers::adopt(std::thread worker, std::shared_ptr<WebSocketConnection> connection) {
    armExitWait();
    Registry& r = registry();
    std::vector<Closing> done;
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        for (auto it = r.closing.begin(); it != r.closing.end();) {
            if (it->connection->hasEnded()) {
                done.push_back(std::move(*it));
                it = r.closing.erase(it);
            } else {
                ++it;
            }
        }
        r.closing.push_back(Closing{std::move(worker), std::move(connection)});
        keepToLimit(r);
    }
    for (Closing& c : done) c.worker.join();  // outside the lock: each is returning
}

void WsClosingWorkers::finish(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    Registry& r = registry();
    std::unique_lock<std::mutex> lock(r.mutex);
    std::vector<Closing> closing;
    closing.swap(r.closing);
    auto allEnded = [&] {
        for (const Closing& c : closing)
            if (!c.connection->hasEnded()) return false;
        return true;
    };
    if (!r.ended.wait_for(lock, limit, allEnded)) {
        for (Closing& c : closing) {
            if (!c.connection->hasEnded()) c.connection->quit();
        }
        // A quit worker ends at once, unless it is inside a blocking call of the library
        // (a name lookup): that one is left to the end of the program.
        r.ended.wait_for(lock, kQuitWait, allEnded);
    }
    lock.unlock();
    for (Closing& c : closing) {
        if (c.connection->hasEnded()) {
            c.worker.join();
        } else {
            stage::log("WebSocket: a connection still closing is left at the end");
            c.worker.detach();
        }
    }
    // The sockets of connections that stopped waiting, within the same limit.
    const auto left = deadline - std::chrono::steady_clock::now();
    WsLingeringSockets::finish(std::max(std::chrono::milliseconds(0),
                                        std::chrono::duration_cast<std::chrono::milliseconds>(left)));
}

size_t WsClosingWorkers::count() {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    size_t n = 0;
    for (const Closing& c : r.closing) n += waits(c) ? 1 : 0;
    return n;
}

void WsClosingWorkers::setMaxClosing(size_t limit) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.maxClosing = limit;
    keepToLimit(r);
}

void WsClosingWorkers::workerEnded() {
    Registry& r = registry();
    // Under the lock, so a wait between its check and its sleep cannot miss it.
    std::lock_guard<std::mutex> lock(r.mutex);
    r.ended.notify_all();
}

void WsClosingWorkers::tlsStarted() {
    static std::once_flag armed;
    std::call_once(armed, [] { std::atexit(waitAtExit); });
}

}  // namespace stage::network
